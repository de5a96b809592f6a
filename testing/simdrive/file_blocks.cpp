/*
 * Stores 512-byte blocks in one file through positioned reads and writes, so calls share no file
 * offset. open sizes the file before anything else; read and write reject ranges past that block
 * count; zeroAll truncates to zero and back to the same size, so every block then reads as zeros.
 */
#include "file_blocks.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace simdrive {

namespace {
constexpr uint64_t kBlock = 512;
}

FileBlocks::~FileBlocks()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileBlocks::open(const std::string& path, uint64_t blocks, std::string* error)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    struct stat st {};
    // The file is resized only when its size differs, so reopening a file of the right size keeps
    // its data; on failure the previously open file stays in use.
    if (fd < 0 || ::fstat(fd, &st) != 0
        || (static_cast<uint64_t>(st.st_size) != blocks * kBlock
            && ::ftruncate(fd, static_cast<off_t>(blocks * kBlock)) != 0)) {
        *error = path + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    m_blocks = blocks;
    return true;
}

bool FileBlocks::read(uint64_t block, uint64_t count, uint8_t* out) const
{
    // Comparing count with m_blocks - block avoids wrap-around: with 100 blocks, block 98 and
    // count 3 fail because 3 > 2.
    if (m_fd < 0 || block > m_blocks || count > m_blocks - block)
        return false;
    const size_t length = count * kBlock;
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(m_fd, out + done, length - done, static_cast<off_t>(block * kBlock + done));
        if (n < 0)
            return false;
        // A zero-byte pread means end of file; the rest of the buffer is then zeroed below.
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    std::memset(out + done, 0, length - done);
    return true;
}

bool FileBlocks::write(uint64_t block, uint64_t count, const uint8_t* in)
{
    if (m_fd < 0 || block > m_blocks || count > m_blocks - block)
        return false;
    const size_t length = count * kBlock;
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(m_fd, in + done, length - done, static_cast<off_t>(block * kBlock + done));
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool FileBlocks::zeroAll()
{
    return m_fd >= 0 && ::ftruncate(m_fd, 0) == 0 && ::ftruncate(m_fd, static_cast<off_t>(m_blocks * kBlock)) == 0;
}

} // namespace simdrive
