/*
 * Writes firmware pieces into a file at their byte offsets and tracks received bytes, piece count
 * and activation. receive dispatches on the subcommand; offset pieces go through
 * receiveWithOffset, which enforces contiguous order, and each write opens, writes and closes the
 * file in writeAt, truncating it when a download restarts.
 */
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
    : m_path(std::move(path))
    , m_maxBytes(maxBytes)
{
}

bool MicrocodeCollector::receive(uint8_t subcommand, uint32_t blockOffset, uint32_t blockCount, const uint8_t* data)
{
    switch (subcommand) {
    case kDownloadOffsetsActivate:
    case kDownloadOffsetsDefer:
        return receiveWithOffset(blockOffset, blockCount, data);
    case kDownloadWhole:
        if (blockCount == 0 || blockCount * kBlock > m_maxBytes || !writeAt(0, data, blockCount * kBlock, true))
            return false;
        // A whole image replaces earlier pieces: 4 blocks give 2048 bytes, one piece, activated at
        // once.
        m_receivedBytes = blockCount * kBlock;
        m_pieces = 1;
        m_nextBlock = 0;
        m_activated = true;
        return true;
    case kActivate:
        // Activation needs something received first.
        if (m_receivedBytes == 0)
            return false;
        m_activated = true;
        return true;
    default:
        return false;
    }
}

bool MicrocodeCollector::receiveWithOffset(uint32_t blockOffset, uint32_t blockCount, const uint8_t* data)
{
    const bool restart = blockOffset == 0;
    // Offset 0 always starts a new download; any other offset must equal m_nextBlock: after 8 and
    // 8 blocks from 0, only 16 is accepted.
    if (blockCount == 0 || (!restart && blockOffset != m_nextBlock))
        return false;
    const uint64_t end = (uint64_t(blockOffset) + blockCount) * kBlock;
    if (end > m_maxBytes)
        return false;
    if (!writeAt(uint64_t(blockOffset) * kBlock, data, blockCount * kBlock, restart))
        return false;
    if (restart)
        m_pieces = 0;
    ++m_pieces;
    // m_receivedBytes is the end of the last piece, so a short last piece counts exactly;
    // activation is cleared until 0Fh or 07h sets it.
    m_receivedBytes = end;
    m_nextBlock = blockOffset + blockCount;
    m_activated = false;
    return true;
}

bool MicrocodeCollector::writeAt(uint64_t byteOffset, const uint8_t* data, size_t length, bool restart)
{
    // O_TRUNC only on restart, so later pieces keep the bytes already written.
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | (restart ? O_TRUNC : 0), 0644);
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
