/*
 * Encodes little-endian integers byte by byte, whatever the host order, and frames payloads into
 * packages. writePackage writes the 12-byte header (total length, lm_CRC32 of the payload from 0,
 * last-request flag) and then the payload. readPackageHeader decodes the same three words at the
 * same offsets.
 */
#include "netpackage.h"

#include "lmcrc32.h"

#include <cstring>

uint32_t readLe32(const unsigned char* bytes)
{
    // Bytes 78 56 34 12 give 0x12345678.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

uint16_t readLe16(const unsigned char* bytes)
{
    return uint16_t(bytes[0] | bytes[1] << 8);
}

void writeLe32(unsigned char* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

void writeLe16(unsigned char* bytes, uint16_t value)
{
    bytes[0] = static_cast<unsigned char>(value);
    bytes[1] = static_cast<unsigned char>(value >> 8);
}

PackageHeader readPackageHeader(const unsigned char* bytes)
{
    PackageHeader header;
    header.totalLength = readLe32(bytes);
    header.checksum = readLe32(bytes + 4);
    header.lastRequest = readLe32(bytes + 8);
    return header;
}

size_t writePackage(unsigned char* out, size_t outCapacity, const void* payload, size_t payloadLength,
                    uint32_t lastRequest)
{
    // Because || tests the payload limit first, the sum payloadLength + 12 is formed only for at
    // most 65,536 bytes and cannot wrap.
    if (payloadLength > kMaxPackagePayload || outCapacity < payloadLength + kPackageHeaderSize)
        return 0;
    const size_t total = payloadLength + kPackageHeaderSize;
    writeLe32(out, static_cast<uint32_t>(total));
    // The checksum covers only the payload, not the header.
    writeLe32(out + 4, lm_CRC32(0, payload, payloadLength));
    writeLe32(out + 8, lastRequest);
    // An empty payload gives a package that is only the 12-byte header, with total length 12.
    if (payloadLength > 0)
        std::memcpy(out + kPackageHeaderSize, payload, payloadLength);
    return total;
}
