#pragma once

#include <string>

extern const std::string gBinSuffix;   // ".bin": raw firmware, sent in 64 KiB pieces
extern const std::string gSfbinSuffix; // ".sfb": structured image, sent segment by segment

// Drives one firmware upgrade of one disk: picks the download path by the
// firmware file's suffix and sends the file to the drive.
class UpdateFW
{
public:
    void setDevName(const std::string& devName);
    void setFwPath(const std::string& fwPath);
    void setptltype(int protocolType);

    // FIRMWARE_OK on success; FIRMWARE_DOWNLOAD_FAILED for an unknown suffix
    // or any failure of an image download; the result of DownloadR410Bin for
    // a raw file.
    int Upgrade(const std::string& devName);
    // FIRMWARE_OK, FIRMWARE_DOWNLOAD_FAILED for an empty path,
    // FIRMWARE_FILE_UNREADABLE (also when the file gives fewer bytes than it
    // had when the download began) or FIRMWARE_PIECE_FAILED.
    int DownloadR410Bin(const char* fwPath, int protocolType);

private:
    int DownloadImage(const std::string& devName);

    std::string m_devName;
    std::string m_fwPath;
    int m_protocolType = 0;
};
