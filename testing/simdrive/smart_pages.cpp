/*
 * Builds the two 512-byte SMART sectors a simulated drive returns, one of attribute values and one
 * of thresholds, and decides whether any attribute has reached its threshold. Both builders write
 * the same revision word and place entries in 12-byte slots from byte 2. Slot k holds the k-th
 * vector entry, so an attribute and its threshold share a slot when both vectors list ids in the
 * same order. Each builder calls setSectorChecksum last, because it sums every byte written before
 * it.
 */
#include "smart_pages.h"

namespace simdrive {

namespace {
constexpr uint16_t kRevision = 0x0010;
constexpr size_t kSlots = 30;
constexpr size_t kSlotSize = 12;
} // namespace

void setSectorChecksum(Sector* sector)
{
    // uint8_t arithmetic wraps modulo 256: a sum of 0x05 gives byte 511 = 0xFB, and 0x05 + 0xFB =
    // 0x100 wraps to 0. A sum of 0 gives 0x100, which the cast turns into 0.
    uint8_t sum = 0;
    for (size_t i = 0; i < 511; ++i)
        sum = static_cast<uint8_t>(sum + (*sector)[i]);
    (*sector)[511] = static_cast<uint8_t>(0x100 - sum);
}

Sector buildSmartDataPage(const std::vector<SmartAttribute>& attributes)
{
    Sector page{};
    page[0] = kRevision & 0xFF;
    page[1] = kRevision >> 8;
    // Entries past the 30th are dropped. Slot 29 ends at byte 2 + 12 * 30 - 1 = 361, just below
    // the field at 362.
    for (size_t k = 0; k < attributes.size() && k < kSlots; ++k) {
        const SmartAttribute& a = attributes[k];
        uint8_t* slot = &page[2 + kSlotSize * k];
        slot[0] = a.id;
        slot[1] = a.flags & 0xFF;
        slot[2] = a.flags >> 8;
        slot[3] = a.current;
        slot[4] = a.worst;
        // raw is stored little-endian in six bytes, and any bits above the 48th are discarded.
        for (int b = 0; b < 6; ++b)
            slot[5 + b] = static_cast<uint8_t>(a.raw >> (8 * b));
        slot[11] = a.vendor;
    }
    page[362] = 0x00; // off-line data collection: never started
    page[367] = 0x7B; // off-line capabilities
    page[368] = 0x03; // SMART capabilities: saves data over power cycles
    page[370] = 0x01; // error logging supported
    page[372] = 2;    // short self-test minutes
    page[373] = 10;   // extended self-test minutes
    setSectorChecksum(&page);
    return page;
}

Sector buildSmartThresholdPage(const std::vector<SmartThreshold>& thresholds)
{
    Sector page{};
    page[0] = kRevision & 0xFF;
    page[1] = kRevision >> 8;
    for (size_t k = 0; k < thresholds.size() && k < kSlots; ++k) {
        page[2 + kSlotSize * k] = thresholds[k].id;
        page[3 + kSlotSize * k] = thresholds[k].threshold;
    }
    setSectorChecksum(&page);
    return page;
}

bool smartThresholdExceeded(const std::vector<SmartAttribute>& attributes,
                            const std::vector<SmartThreshold>& thresholds)
{
    for (const SmartThreshold& t : thresholds) {
        // A zero threshold never trips, and neither does a threshold whose id has no attribute.
        // The first attribute at or below its threshold returns true.
        if (t.threshold == 0)
            continue;
        for (const SmartAttribute& a : attributes) {
            if (a.id == t.id && a.current <= t.threshold)
                return true;
        }
    }
    return false;
}

} // namespace simdrive
