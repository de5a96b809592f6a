/*
 * Builds the 512-byte security data block, sends one ATA security command through the protocol's
 * send_cmd as a 48-bit pass-through, and tests the security-enabled bit of IDENTIFY data. The
 * block from ata_security_block is what ata_security_command sends as PIO data out.
 */
#include "ata_security.h"

#include "command_record.h"

#include <cstring>

namespace {
const int kBlockSize = 512;
const int kPasswordOffset = 2;
const int kSecurityStatusByte = 256; // low byte of word 128
} // namespace

QByteArray ata_security_block(const QByteArray& password_utf8)
{
    if (password_utf8.size() > ATA_SECURITY_PASSWORD_BYTES)
        return QByteArray();
    QByteArray block(kBlockSize, '\0');
    // Bytes 0-1 and everything past the password stay zero, so a 5-byte password fills bytes 2-6
    // and leaves 7-511 zero.
    memcpy(block.data() + kPasswordOffset, password_utf8.constData(), static_cast<size_t>(password_utf8.size()));
    return block;
}

int ata_security_command(PPROTOCOL_FUNC_S protocol, int handle, unsigned char command, QByteArray* block,
                         uint32_t count, uint32_t timeout)
{
    CommandRecord record(handle);
    record.command(command).extended().count(count).timeoutSeconds(timeout);
    if (block)
        record.protocol(PIO_DATA_OUT).dataOut(block->data(), static_cast<uint32_t>(block->size()));
    else
        record.protocol(NON_DATA);
    PROTOCOL_CMD_S cmd = record.passThrough();
    return protocol->send_cmd(&cmd);
}

bool ata_security_enabled(const QByteArray& identify)
{
    // The size check comes before at(), so data of 256 bytes or fewer reads as disabled.
    return identify.size() > kSecurityStatusByte && (identify.at(kSecurityStatusByte) & 0x02) != 0;
}
