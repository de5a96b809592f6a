#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace simdrive {

using Sector = std::array<uint8_t, 512>;

constexpr uint8_t kAtaStatusGood = 0x50;  // DRDY | DSC
constexpr uint8_t kAtaStatusError = 0x51; // DRDY | DSC | ERR
constexpr uint8_t kAtaErrorAbort = 0x04;
constexpr uint8_t kAtaErrorIdNotFound = 0x10;
constexpr uint8_t kAtaErrorUncorrectable = 0x40;

// The ATA registers as a host loads them. A 48-bit host writes each of
// Features, Count and the three LBA registers twice; the first ("HOB") values
// are the upper halves. 28-bit commands read only the current values and take
// LBA bits 27:24 from the low nibble of the Device register.
struct AtaTaskfile {
    uint8_t feature = 0;
    uint8_t featureHob = 0;
    uint8_t count = 0;
    uint8_t countHob = 0;
    uint8_t lbaLow = 0;
    uint8_t lbaMid = 0;
    uint8_t lbaHigh = 0;
    uint8_t lbaLowHob = 0;
    uint8_t lbaMidHob = 0;
    uint8_t lbaHighHob = 0;
    uint8_t device = 0;
    uint8_t command = 0;

    uint32_t lba28() const
    {
        return uint32_t(lbaLow) | uint32_t(lbaMid) << 8 | uint32_t(lbaHigh) << 16 | uint32_t(device & 0x0F) << 24;
    }
    uint64_t lba48() const
    {
        return uint64_t(lbaLow) | uint64_t(lbaMid) << 8 | uint64_t(lbaHigh) << 16 | uint64_t(lbaLowHob) << 24
            | uint64_t(lbaMidHob) << 32 | uint64_t(lbaHighHob) << 40;
    }
    // Sector counts of the read and write commands: 0 stands for the largest count.
    uint32_t sectors28() const { return count == 0 ? 256u : count; }
    uint32_t sectors48() const
    {
        const uint32_t n = uint32_t(countHob) << 8 | count;
        return n == 0 ? 65536u : n;
    }
};

// How a command ended: the Status and Error registers, the registers the
// device leaves behind, and how many bytes of the data phase it moved.
struct AtaOutcome {
    uint8_t status = kAtaStatusGood;
    uint8_t error = 0;
    AtaTaskfile registers;
    size_t transferred = 0;

    bool failed() const { return (status & 0x01) != 0; }
};

inline AtaOutcome ataSuccess(const AtaTaskfile& in, size_t transferred = 0)
{
    AtaOutcome out;
    out.registers = in;
    out.transferred = transferred;
    return out;
}

inline AtaOutcome ataError(const AtaTaskfile& in, uint8_t error)
{
    AtaOutcome out;
    out.status = kAtaStatusError;
    out.error = error;
    out.registers = in;
    return out;
}

} // namespace simdrive
