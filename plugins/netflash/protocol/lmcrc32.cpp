/*
 * Builds the byte-wise CRC table at compile time and exposes it as a plain array; lm_CRC32 folds
 * each byte through it. There is no inversion at the start or end, so calls chain: the result over
 * one block is the start value for the next, and it equals one call over both blocks.
 */
#include "lmcrc32.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> makeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        // Eight shift-and-reduce steps per entry: entry 128 shifts down to 1 after seven steps,
        // and the eighth step gives 0xEDB88320.
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = makeTable();

} // namespace

// Each macro row expands to eight consecutive entries, and the 32 rows fill all 256.
const uint32_t CRCTable[256] = {
#define MORVIK_CRC_ROW(i) \
    kTable[i], kTable[i + 1], kTable[i + 2], kTable[i + 3], kTable[i + 4], kTable[i + 5], kTable[i + 6], kTable[i + 7]
    MORVIK_CRC_ROW(0),   MORVIK_CRC_ROW(8),   MORVIK_CRC_ROW(16),  MORVIK_CRC_ROW(24),  MORVIK_CRC_ROW(32),
    MORVIK_CRC_ROW(40),  MORVIK_CRC_ROW(48),  MORVIK_CRC_ROW(56),  MORVIK_CRC_ROW(64),  MORVIK_CRC_ROW(72),
    MORVIK_CRC_ROW(80),  MORVIK_CRC_ROW(88),  MORVIK_CRC_ROW(96),  MORVIK_CRC_ROW(104), MORVIK_CRC_ROW(112),
    MORVIK_CRC_ROW(120), MORVIK_CRC_ROW(128), MORVIK_CRC_ROW(136), MORVIK_CRC_ROW(144), MORVIK_CRC_ROW(152),
    MORVIK_CRC_ROW(160), MORVIK_CRC_ROW(168), MORVIK_CRC_ROW(176), MORVIK_CRC_ROW(184), MORVIK_CRC_ROW(192),
    MORVIK_CRC_ROW(200), MORVIK_CRC_ROW(208), MORVIK_CRC_ROW(216), MORVIK_CRC_ROW(224), MORVIK_CRC_ROW(232),
    MORVIK_CRC_ROW(240), MORVIK_CRC_ROW(248),
#undef MORVIK_CRC_ROW
};

uint32_t lm_CRC32(uint32_t start, const void* data, size_t length)
{
    uint32_t crc = start;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < length; ++i)
        crc = CRCTable[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    return crc;
}
