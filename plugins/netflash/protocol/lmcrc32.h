#pragma once

#include <cstddef>
#include <cstdint>

// Checksum of the update-server packages: the reflected CRC-32 of the
// polynomial 0xEDB88320, started from the caller's value and without a final
// inversion. lm_CRC32(0, data, n) is therefore the bitwise complement of
// zlib's crc32(0xFFFFFFFF, data, n); over "abc" it is 0xCA6598D0.
extern const uint32_t CRCTable[256];

uint32_t lm_CRC32(uint32_t start, const void* data, size_t length);
