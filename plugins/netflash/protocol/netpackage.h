#pragma once

#include <cstddef>
#include <cstdint>

// One package on the update-server connection, in both directions:
//   offset 0  total length in bytes, header included (payload length + 12)
//   offset 4  lm_CRC32 with start value 0 over the payload
//   offset 8  last-request flag (1 on an inquiry and on a final chunk request)
//   offset 12 payload
// All numbers are little-endian.
const unsigned int kPackageHeaderSize = 12;
// Largest payload that is sent.
const unsigned int kMaxPackagePayload = 65536;
// Largest total length that is accepted on receipt.
const unsigned int kMaxReceivedPackage = 65536;
// Size of each package buffer of a connection.
const unsigned int kPackageBufferSize = kMaxPackagePayload + kPackageHeaderSize;

struct PackageHeader {
    uint32_t totalLength = 0;
    uint32_t checksum = 0;
    uint32_t lastRequest = 0;
};

uint32_t readLe32(const unsigned char* bytes);
uint16_t readLe16(const unsigned char* bytes);
void writeLe32(unsigned char* bytes, uint32_t value);
void writeLe16(unsigned char* bytes, uint16_t value);

// Reads the 12 header bytes at `bytes`.
PackageHeader readPackageHeader(const unsigned char* bytes);

// Writes header and payload into `out`, which holds outCapacity bytes, and
// returns the package length; 0 when the payload is longer than
// kMaxPackagePayload or the package does not fit.
size_t writePackage(unsigned char* out, size_t outCapacity, const void* payload, size_t payloadLength,
                    uint32_t lastRequest);
