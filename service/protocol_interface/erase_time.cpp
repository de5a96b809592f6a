/*
 * Turns the erase-time word of IDENTIFY data (word 89, little-endian at byte 178) into minutes,
 * and turns minutes into a bounded erase-unit timeout. Zero, which is also returned for null or
 * short data, selects the default timeout.
 */
#include "erase_time.h"

namespace {

const size_t kEraseTimeByte = 2 * 89;
const uint16_t kExtendedFormat = 0x8000;
const uint16_t kExtendedUnits = 0x7FFF;
const uint16_t kNormalUnits = 0x00FF;
const uint64_t kMinutesPerUnit = 2;

} // namespace

uint32_t erase_estimate_minutes(const unsigned char* identify, size_t length)
{
    if (identify == nullptr || length < kEraseTimeByte + 2)
        return 0;
    const uint16_t word = uint16_t(identify[kEraseTimeByte] | identify[kEraseTimeByte + 1] << 8);
    // Bit 15 selects 15 bits of units, otherwise 8 bits: 0x8005 gives 10 minutes and 0x001E gives
    // 60.
    const uint16_t units = (word & kExtendedFormat) ? (word & kExtendedUnits) : (word & kNormalUnits);
    return uint32_t(units * kMinutesPerUnit);
}

uint32_t erase_unit_timeout_seconds(uint32_t estimate_minutes)
{
    if (estimate_minutes == 0)
        return ERASE_UNIT_DEFAULT_TIMEOUT_SECONDS;
    // The timeout is twice the estimate plus one minute, so 60 minutes gives 7260 seconds before
    // clamping.
    const uint64_t seconds = uint64_t(estimate_minutes) * 60 * 2 + 60;
    if (seconds < ERASE_UNIT_MIN_TIMEOUT_SECONDS)
        return ERASE_UNIT_MIN_TIMEOUT_SECONDS;
    if (seconds > ERASE_UNIT_MAX_TIMEOUT_SECONDS)
        return ERASE_UNIT_MAX_TIMEOUT_SECONDS;
    return uint32_t(seconds);
}
