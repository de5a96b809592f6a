#include "CmdUpdateApi.h"

#include "protocol_lookup.h"
#include "result_codes.h"

#include <cstring>

namespace {

const unsigned char kDownloadMicrocode = 0x92;
const uint32_t kPieceTimeout = 10;
const unsigned int kSegmentHeader = 512;
const unsigned int kSegmentPayload = 32768;
const unsigned int kSegmentBlocks = 64;

} // namespace

CmdUpdateApi::CmdUpdateApi(const std::string& devName)
    : m_devName(devName)
    , m_handle(open_disk_handle(devName.c_str(), 1))
{
}

CmdUpdateApi::~CmdUpdateApi()
{
    if (m_handle >= 0)
        close_disk_handle(m_handle);
}

int CmdUpdateApi::SendCmd(char* data, unsigned int length, unsigned long long blockOffset, unsigned int blockCount,
                          int protocolType)
{
    PPROTOCOL_FUNC_S protocol = lookup_protocol(protocolType);
    if (m_handle < 0 || !protocol)
        return FIRMWARE_DOWNLOAD_FAILED;
    PROTOCOL_CMD_S cmd;
    memset(&cmd, 0, sizeof(cmd));
    cmd.handle = m_handle;
    cmd.u.send_cmd.type = SEND_CMD_PROTOCOL;
    SCSI_ATA_PROTOCOL_S& ata = cmd.u.send_cmd.sc.scsi_ata;
    ata.lba = blockOffset << 8;
    ata.protocol = PIO_DATA_OUT;
    ata.bit = ATA_COMMAND_48_BIT;
    ata.t_length = T_LENGTH_NO_DATA;
    ata.sectors = blockCount;
    ata.features = DLFW_DOWNLOAD_ACTIVATE;
    ata.device = 0;
    ata.ata_command = kDownloadMicrocode;
    cmd.data_to = DATA_TO_DEV;
    cmd.buffer = data;
    cmd.buffer_len = length;
    cmd.timeout = kPieceTimeout;
    return protocol->send_cmd(&cmd) == PROTOCOL_OK ? FIRMWARE_OK : FIRMWARE_DOWNLOAD_FAILED;
}

int CmdUpdateApi::DownloadUpgradeFw(char* data, int length)
{
    if (length < 0)
        return FIRMWARE_DOWNLOAD_FAILED;
    // The image download keeps the LBA field to 32 bits.
    const unsigned long long offset = (static_cast<unsigned long long>(kSegmentBlocks) * m_downloadCount) & 0xFFFFFFu;
    const int result = SendCmd(data, static_cast<unsigned int>(length), offset, kSegmentBlocks, SELECT_SCSI_ATA_TYPE);
    ++m_downloadCount;
    return result;
}

int CmdUpdateApi::DownloadUnencrypt(char* segment, int length)
{
    (void)length;
    return DownloadUpgradeFw(segment + kSegmentHeader, static_cast<int>(kSegmentPayload));
}
