#pragma once

#include <cstdint>

// Byte layout of a structured firmware image (".sfb"). All numbers are
// little-endian; all offsets count from the first byte of the image.
namespace fwlayout {

// Header, never enciphered.
constexpr uint32_t HEADER_SIZE = 512;
constexpr uint32_t CHECKSUM = 0x08;
constexpr uint32_t SECTION_TABLE_OFFSET = 0x10;
constexpr uint32_t SECTION_COUNT = 0x14;
constexpr uint32_t CHECKSUM_START = 0x18;
constexpr uint32_t LIMIT = 0x1C;
constexpr uint32_t PRODUCT_CODE = 0x22;
constexpr uint32_t CIPHER_FLAG = 0x25;
constexpr uint8_t CIPHER_FLAG_ENCIPHERED = 1;
constexpr uint32_t MIN_SECTION_COUNT = 4;

// Section table entry.
constexpr uint32_t SECTION_ENTRY_SIZE = 288;
constexpr uint32_t ENTRY_TYPE = 0;
constexpr uint32_t ENTRY_SEGMENT_COUNT = 4;
constexpr uint32_t ENTRY_DOWNLOAD_ADDR = 8;
constexpr uint32_t ENTRY_EXE_ADDR = 12;
constexpr uint32_t ENTRY_SEGMENT_TABLE = 128;
constexpr uint32_t SEGMENT_SLOTS = 20;
constexpr uint32_t SEGMENT_SLOT_SIZE = 8; // offset, then length

// A download segment: a header that is never sent, then the payload sent.
constexpr uint32_t SEGMENT_HEADER_SIZE = 512;
constexpr uint32_t SEGMENT_PAYLOAD_SIZE = 32768;

inline uint32_t read_le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint16_t read_le16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline void write_le32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Wrapping sum of the little-endian words in [start, size); a trailing
// partial word is not counted.
inline uint32_t word_sum(const unsigned char* image, uint32_t size, uint32_t start)
{
    uint32_t sum = 0;
    if (start > size)
        return 0;
    const uint32_t words = (size - start) / 4;
    for (uint32_t i = 0; i < words; ++i)
        sum += read_le32(image + start + 4 * i);
    return sum;
}

} // namespace fwlayout
