/*
 * Maps GPL log addresses to 16-page regions of one block file, log n starting at block n*16, so
 * the file spans 256*16 blocks though only 80h-DFh are stored. Address 00h is generated from
 * pagesOf, never read from the file.
 */
#include "log_pages.h"

#include <cstring>

namespace simdrive {

bool LogPages::open(const std::string& path, std::string* error)
{
    return m_file.open(path, 256 * kPagesPerLog, error);
}

bool LogPages::writable(uint8_t address)
{
    return address >= 0x80 && address <= 0xDF;
}

uint32_t LogPages::pagesOf(uint8_t address)
{
    if (address == 0x00)
        return 1;
    return writable(address) ? kPagesPerLog : 0;
}

bool LogPages::inRange(uint8_t address, uint32_t firstPage, uint32_t count)
{
    const uint32_t pages = pagesOf(address);
    // Empty ranges and ranges past the log fail: first page 14 with count 3 fails since 3 > 2;
    // logs with 0 pages always fail.
    return count > 0 && firstPage < pages && count <= pages - firstPage;
}

// Word 0 is the logging version, word n the number of pages of log n.
void LogPages::readDirectory(uint8_t* out) const
{
    std::memset(out, 0, 512);
    out[0] = 0x01;
    for (unsigned address = 1; address < 256; ++address)
        out[2 * address] = static_cast<uint8_t>(pagesOf(static_cast<uint8_t>(address)));
}

bool LogPages::read(uint8_t address, uint32_t firstPage, uint32_t count, uint8_t* out) const
{
    if (!inRange(address, firstPage, count))
        return false;
    if (address == 0x00) {
        readDirectory(out);
        return true;
    }
    return m_file.read(uint64_t(address) * kPagesPerLog + firstPage, count, out);
}

bool LogPages::write(uint8_t address, uint32_t firstPage, uint32_t count, const uint8_t* in)
{
    if (!writable(address) || !inRange(address, firstPage, count))
        return false;
    return m_file.write(uint64_t(address) * kPagesPerLog + firstPage, count, in);
}

} // namespace simdrive
