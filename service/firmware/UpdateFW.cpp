#include "UpdateFW.h"

#include "CmdUpdateApi.h"
#include "FirmWareManager.h"
#include "result_codes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

const std::string gBinSuffix = ".bin";
const std::string gSfbinSuffix = ".sfb";

namespace {

const size_t kBinPiece = 65536;
const unsigned long long kBinPieceBlocks = kBinPiece / 512;
// A piece's block offset travels in LBA bits 8 to 23: a drive cannot place
// anything at 65,536 blocks (32 MiB) or beyond.
const unsigned long long kBinMaxBlocks = 65536;

bool hasSuffix(const std::string& path, const std::string& suffix)
{
    return path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Sends exactly the size measured before the download began, in 64 KiB
// pieces. A read that comes back short before that size means the file shrank
// under the download (or could not be read): the firmware cannot be sent in
// whole, so nothing more goes out and the download fails. Bytes that a
// growing file gains are not read.
int sendRawPieces(CmdUpdateApi& api, FILE* file, unsigned long long size, int protocolType)
{
    std::vector<char> buffer(kBinPiece);
    unsigned long long sent = 0;
    unsigned long long blockOffset = 0;
    while (sent < size) {
        const size_t wanted = static_cast<size_t>(std::min<unsigned long long>(kBinPiece, size - sent));
        std::fill(buffer.begin(), buffer.end(), 0);
        if (fread(buffer.data(), 1, wanted, file) != wanted)
            return FIRMWARE_FILE_UNREADABLE;
        // A last piece that ends inside a block goes out as whole blocks with
        // zero padding: a drive takes only whole blocks, and a rounded-down
        // count would drop the firmware's final bytes.
        const unsigned int blocks = static_cast<unsigned int>((wanted + 511) / 512);
        if (api.SendCmd(buffer.data(), blocks * 512, blockOffset, blocks, protocolType) != FIRMWARE_OK)
            return FIRMWARE_PIECE_FAILED;
        sent += wanted;
        blockOffset += kBinPieceBlocks;
    }
    return FIRMWARE_OK;
}

} // namespace

void UpdateFW::setDevName(const std::string& devName)
{
    m_devName = devName;
}

void UpdateFW::setFwPath(const std::string& fwPath)
{
    m_fwPath = fwPath;
}

void UpdateFW::setptltype(int protocolType)
{
    m_protocolType = protocolType;
}

int UpdateFW::Upgrade(const std::string& devName)
{
    if (hasSuffix(m_fwPath, gBinSuffix))
        return DownloadR410Bin(m_fwPath.c_str(), m_protocolType);
    if (hasSuffix(m_fwPath, gSfbinSuffix))
        return DownloadImage(devName);
    return FIRMWARE_DOWNLOAD_FAILED;
}

// Sends the download section of a structured image, one segment's payload per
// piece. An image that did not load, or whose segments do not fit the buffer
// sized by segment 1, is refused before anything reaches the drive.
int UpdateFW::DownloadImage(const std::string& devName)
{
    CmdUpdateApi api(devName);
    FirmWareManager* manager = FirmWareManager::Instance();
    if (manager->load_FW(m_fwPath) != 0)
        return FIRMWARE_DOWNLOAD_FAILED;
    unsigned int length = 0;
    if (manager->check_download_segments(length) != 0)
        return FIRMWARE_DOWNLOAD_FAILED;
    const uint32_t count = manager->get_segment_count(SECTION_DOWNLOAD);
    std::vector<char> buffer(length);
    for (uint32_t i = 0; i < count; ++i) {
        std::fill(buffer.begin(), buffer.end(), 0);
        if (manager->get_segment(SECTION_DOWNLOAD, i, buffer.data(), length) != 0)
            return FIRMWARE_DOWNLOAD_FAILED;
        if (api.DownloadUnencrypt(buffer.data(), static_cast<int>(length)) != FIRMWARE_OK)
            return FIRMWARE_DOWNLOAD_FAILED;
    }
    return FIRMWARE_OK;
}

int UpdateFW::DownloadR410Bin(const char* fwPath, int protocolType)
{
    CmdUpdateApi api(m_devName);
    if (fwPath == nullptr || fwPath[0] == '\0')
        return FIRMWARE_DOWNLOAD_FAILED;
    FILE* file = fopen(fwPath, "rb");
    if (!file)
        return FIRMWARE_FILE_UNREADABLE;
    // Only a regular file that the drive can place in whole is sent; a larger
    // one would wrap its offsets and overwrite its own beginning, and an empty
    // one holds no firmware to write.
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0
        || static_cast<unsigned long long>(status.st_size) > kBinMaxBlocks * 512) {
        fclose(file);
        return FIRMWARE_FILE_UNREADABLE;
    }
    const int result = sendRawPieces(api, file, static_cast<unsigned long long>(status.st_size), protocolType);
    fclose(file);
    return result;
}
