#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace simdrive {

// A file used as an array of 512-byte blocks. Reads past the end of the file
// give zeros, like the unwritten parts of a sparse file.
class FileBlocks
{
public:
    FileBlocks() = default;
    ~FileBlocks();
    FileBlocks(const FileBlocks&) = delete;
    FileBlocks& operator=(const FileBlocks&) = delete;

    // Opens (creating it when missing) and sets the file to exactly `blocks` blocks.
    bool open(const std::string& path, uint64_t blocks, std::string* error);
    bool read(uint64_t block, uint64_t count, uint8_t* out) const;
    bool write(uint64_t block, uint64_t count, const uint8_t* in);
    // Makes every block read back as zeros.
    bool zeroAll();
    uint64_t blocks() const { return m_blocks; }

private:
    int m_fd = -1;
    uint64_t m_blocks = 0;
};

} // namespace simdrive
