#pragma once

#include "ata_taskfile.h"

#include <cstddef>
#include <cstdint>

namespace simdrive {

// PROTOCOL field values of ATA PASS-THROUGH (T10 SAT) that this drive accepts.
enum SatProtocol : uint8_t {
    kSatNonData = 3,
    kSatPioDataIn = 4,
    kSatPioDataOut = 5,
    kSatDma = 6,
    kSatUdmaDataIn = 10,
    kSatUdmaDataOut = 11,
};

// The fields of an ATA PASS-THROUGH(16) command block.
struct AtaPassThrough {
    uint8_t multipleCount = 0;   // byte 1 bits 7:5
    uint8_t protocol = 0;        // byte 1 bits 4:1
    bool extend = false;         // byte 1 bit 0
    uint8_t offline = 0;         // byte 2 bits 7:6
    bool checkCondition = false; // byte 2 bit 5, CK_COND
    bool transferType = false;   // byte 2 bit 4, T_TYPE
    bool directionIn = false;    // byte 2 bit 3, T_DIR
    bool byteBlock = false;      // byte 2 bit 2, BYTE_BLOCK
    uint8_t transferLength = 0;  // byte 2 bits 1:0, T_LENGTH
    AtaTaskfile taskfile;
    uint8_t control = 0;
};

constexpr uint8_t kOpAtaPassThrough16 = 0x85;

// Reads the fields of an ATA PASS-THROUGH(16) block. Without EXTEND the
// upper register halves (bytes 3, 5, 7, 9, 11) are not sent to the device.
bool decodeAtaPassThrough16(const uint8_t* cdb, size_t length, AtaPassThrough* out);

enum class PhaseDirection { None, In, Out, Unsupported };
// The data phase a PROTOCOL value stands for (DMA follows T_DIR).
PhaseDirection protocolDirection(const AtaPassThrough& pt);

// SCSI READ(10)/(16) and WRITE(10)/(16) (SBC).
struct ScsiReadWrite {
    bool write = false;
    uint64_t lba = 0;
    uint32_t blocks = 0;
};
bool decodeScsiReadWrite(const uint8_t* cdb, size_t length, ScsiReadWrite* out);

} // namespace simdrive
