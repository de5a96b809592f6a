#pragma once

#include "file_blocks.h"

#include <cstdint>
#include <string>

namespace simdrive {

// The General Purpose Logging pages that READ LOG EXT and WRITE LOG EXT
// reach: the log directory (address 00h, read only, built on demand), the
// host-specific logs 80h-9Fh and the vendor-specific logs A0h-DFh, each with
// 16 pages, kept in a file.
class LogPages
{
public:
    static constexpr uint32_t kPagesPerLog = 16;

    bool open(const std::string& path, std::string* error);
    // False where the drive aborts: unknown log, pages past its end, or a
    // write to a log that cannot be written.
    bool read(uint8_t address, uint32_t firstPage, uint32_t count, uint8_t* out) const;
    bool write(uint8_t address, uint32_t firstPage, uint32_t count, const uint8_t* in);

    static uint32_t pagesOf(uint8_t address);

private:
    static bool writable(uint8_t address);
    static bool inRange(uint8_t address, uint32_t firstPage, uint32_t count);
    void readDirectory(uint8_t* out) const;

    FileBlocks m_file;
};

} // namespace simdrive
