/*
 * Sends firmware pieces to one open disk as DOWNLOAD MICROCODE pass-through commands. SendCmd
 * builds and issues one command. DownloadUpgradeFw places each piece 64 blocks after the previous
 * one, using a counter kept per object. DownloadUnencrypt skips a segment's header and hands its
 * payload to DownloadUpgradeFw.
 */
#include "CmdUpdateApi.h"

#include "command_record.h"
#include "protocol_lookup.h"
#include "result_codes.h"

namespace {

const unsigned char kDownloadMicrocode = 0x92;
const uint32_t kPieceTimeout = 10;
const unsigned int kSegmentHeader = 512;
const unsigned int kSegmentPayload = 32768;
// 64 blocks of 512 bytes equal the 32,768-byte payload.
const unsigned int kSegmentBlocks = 64;

} // namespace

CmdUpdateApi::CmdUpdateApi(const std::string& devName)
    : m_devName(devName)
    , m_disk(devName.c_str())
{
}

int CmdUpdateApi::SendCmd(char* data, unsigned int length, unsigned long long blockOffset, unsigned int blockCount,
                          int protocolType)
{
    PPROTOCOL_FUNC_S protocol = lookup_protocol(protocolType);
    // Fails without sending anything when the disk did not open or the protocol type has no entry.
    if (!m_disk.isOpen() || !protocol)
        return FIRMWARE_DOWNLOAD_FAILED;
    PROTOCOL_CMD_S cmd = CommandRecord(m_disk.fd())
                             .command(kDownloadMicrocode)
                             .features(DLFW_DOWNLOAD_ACTIVATE)
                             .lba(blockOffset << 8)
                             .count(blockCount)
                             .extended()
                             .protocol(PIO_DATA_OUT)
                             .dataOut(data, length)
                             .timeoutSeconds(kPieceTimeout)
                             .passThrough();
    return protocol->send_cmd(&cmd) == PROTOCOL_OK ? FIRMWARE_OK : FIRMWARE_DOWNLOAD_FAILED;
}

int CmdUpdateApi::DownloadUpgradeFw(char* data, int length)
{
    if (length < 0)
        return FIRMWARE_DOWNLOAD_FAILED;
    // The image download keeps the LBA field to 32 bits.
    const unsigned long long offset = (static_cast<unsigned long long>(kSegmentBlocks) * m_downloadCount) & 0xFFFFFFu;
    const int result = SendCmd(data, static_cast<unsigned int>(length), offset, kSegmentBlocks, SELECT_SCSI_ATA_TYPE);
    // The counter advances even when the send fails, so the next call goes to the next offset.
    ++m_downloadCount;
    return result;
}

int CmdUpdateApi::DownloadUnencrypt(char* segment, int length)
{
    (void)length;
    // The segment must hold at least 512 + 32,768 bytes, because the payload length sent is fixed
    // and is not taken from length.
    return DownloadUpgradeFw(segment + kSegmentHeader, static_cast<int>(kSegmentPayload));
}
