#pragma once

#include "ata_taskfile.h"

#include <cstdint>
#include <vector>

namespace simdrive {

constexpr uint8_t kSenseRecoveredError = 0x01;
constexpr uint8_t kSenseMediumError = 0x03;
constexpr uint8_t kSenseIllegalRequest = 0x05;
constexpr uint8_t kSenseAbortedCommand = 0x0B;

struct SenseCode {
    uint8_t key = 0;
    uint8_t asc = 0;
    uint8_t ascq = 0;
};

// Sense key and additional sense code for an ATA error, as the Linux ATA
// translation reports them (ABRT -> ABORTED COMMAND, UNC -> MEDIUM ERROR
// 11h/04h, IDNF -> ILLEGAL REQUEST 21h/00h).
SenseCode senseForAtaError(uint8_t error);

// Descriptor-format sense data (response code 72h) with one ATA Status
// Return descriptor (09h) carrying the registers the command ended with.
// `extended` marks a 48-bit pass-through: the upper register halves are
// then filled and the descriptor's EXTEND bit is set.
std::vector<uint8_t> ataStatusSense(SenseCode code, const AtaOutcome& outcome, bool extended);

// Fixed-format sense data (response code 70h); with `informationValid` the
// INFORMATION field carries `information` (the failing LBA of a read).
std::vector<uint8_t> fixedSense(SenseCode code, bool informationValid = false, uint32_t information = 0);

// ILLEGAL REQUEST / INVALID FIELD IN CDB pointing at CDB byte `fieldByte`.
std::vector<uint8_t> invalidFieldSense(uint16_t fieldByte);

} // namespace simdrive
