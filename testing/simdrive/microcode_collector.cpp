#include "microcode_collector.h"

#include <fcntl.h>
#include <unistd.h>

namespace simdrive {

namespace {
constexpr uint8_t kDownloadWhole = 0x07;
constexpr uint8_t kDownloadOffsetsActivate = 0x03;
constexpr uint8_t kDownloadOffsetsDefer = 0x0E;
constexpr uint8_t kActivate = 0x0F;
constexpr uint64_t kBlock = 512;
} // namespace

MicrocodeCollector::MicrocodeCollector(std::string path, uint64_t maxBytes)
    : path_(std::move(path))
    , maxBytes_(maxBytes)
{
}

bool MicrocodeCollector::receive(uint8_t subcommand, uint32_t blockOffset, uint32_t blockCount, const uint8_t* data)
{
    switch (subcommand) {
    case kDownloadOffsetsActivate:
    case kDownloadOffsetsDefer:
        return receiveWithOffset(blockOffset, blockCount, data);
    case kDownloadWhole:
        if (blockCount == 0 || blockCount * kBlock > maxBytes_ || !writeAt(0, data, blockCount * kBlock, true))
            return false;
        receivedBytes_ = blockCount * kBlock;
        pieces_ = 1;
        nextBlock_ = 0;
        activated_ = true;
        return true;
    case kActivate:
        if (receivedBytes_ == 0)
            return false;
        activated_ = true;
        return true;
    default:
        return false;
    }
}

bool MicrocodeCollector::receiveWithOffset(uint32_t blockOffset, uint32_t blockCount, const uint8_t* data)
{
    const bool restart = blockOffset == 0;
    if (blockCount == 0 || (!restart && blockOffset != nextBlock_))
        return false;
    const uint64_t end = (uint64_t(blockOffset) + blockCount) * kBlock;
    if (end > maxBytes_)
        return false;
    if (!writeAt(uint64_t(blockOffset) * kBlock, data, blockCount * kBlock, restart))
        return false;
    if (restart)
        pieces_ = 0;
    ++pieces_;
    receivedBytes_ = end;
    nextBlock_ = blockOffset + blockCount;
    activated_ = false;
    return true;
}

bool MicrocodeCollector::writeAt(uint64_t byteOffset, const uint8_t* data, size_t length, bool restart)
{
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | (restart ? O_TRUNC : 0), 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd, data + done, length - done, static_cast<off_t>(byteOffset + done));
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return done == length;
}

} // namespace simdrive
