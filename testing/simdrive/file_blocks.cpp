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
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileBlocks::open(const std::string& path, uint64_t blocks, std::string* error)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0
        || (static_cast<uint64_t>(st.st_size) != blocks * kBlock
            && ::ftruncate(fd, static_cast<off_t>(blocks * kBlock)) != 0)) {
        *error = path + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    blocks_ = blocks;
    return true;
}

bool FileBlocks::read(uint64_t block, uint64_t count, uint8_t* out) const
{
    if (fd_ < 0 || block > blocks_ || count > blocks_ - block)
        return false;
    const size_t length = count * kBlock;
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd_, out + done, length - done, static_cast<off_t>(block * kBlock + done));
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    std::memset(out + done, 0, length - done);
    return true;
}

bool FileBlocks::write(uint64_t block, uint64_t count, const uint8_t* in)
{
    if (fd_ < 0 || block > blocks_ || count > blocks_ - block)
        return false;
    const size_t length = count * kBlock;
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd_, in + done, length - done, static_cast<off_t>(block * kBlock + done));
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool FileBlocks::zeroAll()
{
    return fd_ >= 0 && ::ftruncate(fd_, 0) == 0 && ::ftruncate(fd_, static_cast<off_t>(blocks_ * kBlock)) == 0;
}

} // namespace simdrive
