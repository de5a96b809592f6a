#pragma once

#include "disk_handle.h"

#include <cstdint>
#include <string>

// One open disk for the length of one firmware download. Every piece goes out
// as DOWNLOAD MICROCODE (0x92) subcommand 3 in the 48-bit ATA pass-through
// form; the block offset of a piece travels in LBA bits 8 and up.
class CmdUpdateApi
{
public:
    explicit CmdUpdateApi(const std::string& devName);
    CmdUpdateApi(const CmdUpdateApi&) = delete;
    CmdUpdateApi& operator=(const CmdUpdateApi&) = delete;

    // 64 blocks of data at block offset 64 x the pieces sent so far, through
    // the SCSI/ATA protocol. FIRMWARE_OK, or FIRMWARE_DOWNLOAD_FAILED.
    int DownloadUpgradeFw(char* data, int length);
    // Sends the 32,768-byte payload that follows a segment's 512-byte header.
    int DownloadUnencrypt(char* segment, int length);
    // One piece through the protocol of the given type.
    int SendCmd(char* data, unsigned int length, unsigned long long blockOffset, unsigned int blockCount,
                int protocolType);

private:
    std::string m_devName;
    uint32_t m_downloadCount = 0;
    DiskHandle m_disk;
};
