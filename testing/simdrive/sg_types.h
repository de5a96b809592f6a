#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace simdrive {

enum class SgDirection { None, ToDevice, FromDevice, ToFromDevice };

constexpr uint8_t kScsiGood = 0x00;
constexpr uint8_t kScsiCheckCondition = 0x02;
constexpr uint16_t kDidOk = 0x00;
constexpr uint16_t kDidTimeOut = 0x03;
constexpr uint16_t kDriverSense = 0x08;

// One SG_IO request as the drive sees it. `data` is the host's data buffer
// (null and 0 when the request moves no data).
struct SgRequest {
    const uint8_t* cdb = nullptr;
    size_t cdbLength = 0;
    SgDirection direction = SgDirection::None;
    uint8_t* data = nullptr;
    size_t dataLength = 0;
    uint32_t timeoutMs = 0;
};

// What SG_IO reports back for a request.
struct SgReply {
    uint8_t status = kScsiGood;
    uint8_t maskedStatus = 0;
    uint8_t msgStatus = 0;
    uint16_t hostStatus = kDidOk;
    uint16_t driverStatus = 0;
    std::vector<uint8_t> sense; // the caller copies at most mx_sb_len bytes
    int32_t resid = 0;
    uint32_t durationMs = 0;
    // Non-zero: the request must be completed only after this many
    // milliseconds (a command that runs into its timeout).
    uint32_t delayMs = 0;
    // The answer is held back until the test releases it
    // (SimDrive::holdNextAnswer); the bridge parks it with parkHeldAnswer.
    bool held = false;
};

// The data phase as a command handler sees it.
struct DataBuffer {
    uint8_t* bytes = nullptr;
    size_t length = 0;
};

// What a command handler tells the SG_IO layer.
struct CommandResult {
    uint8_t status = kScsiGood;
    std::vector<uint8_t> sense;
    size_t transferred = 0;
    uint8_t ataStatus = 0; // ATA registers when the command reached the ATA device
    uint8_t ataError = 0;
};

} // namespace simdrive
