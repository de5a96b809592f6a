/*
 * Builds the 512-byte data sector of an ATA security command, sends a command through a protocol's
 * send_cmd as 48-bit pass-through, and reads the security-enabled bit from an IDENTIFY sector. A
 * block from ata_security_block goes out as PIO data; a null block sends a non-data command.
 */
#include "ata_security.h"

#include <cstring>

namespace {
const int kBlockSize = 512;
const int kPasswordOffset = 2;
const int kSecurityStatusByte = 256; // low byte of word 128
} // namespace

QByteArray ata_security_block(const QByteArray &password_utf8)
{
    // A too-long password gives an empty block; a shorter one is zero-padded.
    if (password_utf8.size() > ATA_SECURITY_PASSWORD_BYTES)
        return QByteArray();
    QByteArray block(kBlockSize, '\0');
    memcpy(block.data() + kPasswordOffset, password_utf8.constData(), static_cast<size_t>(password_utf8.size()));
    return block;
}

int ata_security_command(PPROTOCOL_FUNC_S protocol, int handle, unsigned char command, QByteArray *block,
                         uint32_t count, uint32_t timeout)
{
    PROTOCOL_CMD_S cmd;
    memset(&cmd, 0, sizeof(cmd));
    cmd.handle = handle;
    cmd.timeout = timeout;
    cmd.u.send_cmd.type = SEND_CMD_PROTOCOL;
    SCSI_ATA_PROTOCOL_S &ata = cmd.u.send_cmd.sc.scsi_ata;
    ata.ata_command = command;
    ata.bit = ATA_COMMAND_48_BIT;
    ata.sectors = count;
    ata.t_length = T_LENGTH_NO_DATA;
    if (block) {
        ata.protocol = PIO_DATA_OUT;
        cmd.data_to = DATA_TO_DEV;
        cmd.buffer = block->data();
        cmd.buffer_len = static_cast<uint32_t>(block->size());
    } else {
        ata.protocol = NON_DATA;
        cmd.data_to = DATA_NONE;
    }
    return protocol->send_cmd(&cmd);
}

bool ata_security_enabled(const QByteArray &identify)
{
    // Bit 1 of word 128; a sector of 256 bytes or fewer counts as not enabled.
    return identify.size() > kSecurityStatusByte && (identify.at(kSecurityStatusByte) & 0x02) != 0;
}
