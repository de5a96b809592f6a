// libFuzzer target: the client's decoding of the SMART pages the service
// returns, of any length, and the life decision made from them. Each map
// entry must be the first item with its id among the whole items of the
// first 362 bytes; an entry already present is kept.
#include "lifecheck.h"
#include "smartdata.h"

#include "fuzz_check.h"
#include "quiet_qt.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const int kItemArea = 362;

// The offset of the first whole item with this id, or -1.
int firstItem(const QByteArray& page, unsigned char id)
{
    const int end = page.size() < kItemArea ? page.size() : kItemArea;
    for (int offset = 2; offset + 12 <= end; offset += 12) {
        if (static_cast<unsigned char>(page.at(offset)) == id)
            return offset;
    }
    return -1;
}

template <typename Map>
void checkMap(const Map& map, const QByteArray& page, int presetId)
{
    FUZZ_CHECK(map.size() <= 30 + (presetId >= 0 ? 1 : 0));
    for (const auto& entry : map) {
        const unsigned char id = static_cast<unsigned char>(entry.first);
        FUZZ_CHECK(id == static_cast<unsigned char>(entry.second.id));
        if (int(id) == presetId)
            continue;
        FUZZ_CHECK(id != 0);
        const int offset = firstItem(page, id);
        FUZZ_CHECK(offset >= 0);
        FUZZ_CHECK(memcmp(&entry.second, page.constData() + offset, 12) == 0);
    }
    // Every id of a whole item is in the map.
    const int end = page.size() < kItemArea ? page.size() : kItemArea;
    for (int offset = 2; offset + 12 <= end; offset += 12) {
        const char id = page.at(offset);
        if (id != 0)
            FUZZ_CHECK(map.count(id) == 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    quietQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const QByteArray page(reinterpret_cast<const char*>(data), int(size));

    SmartD0Map d0;
    decodeSmartPage(page, d0);
    checkMap(d0, page, -1);
    SmartD1Map d1;
    decodeSmartPage(page, d1);
    checkMap(d1, page, -1);

    // A page decoded into a map that already holds the life attribute keeps it.
    SmartD0Map preset;
    SMART_D0_DATA_ITEM kept = {};
    kept.id = LIFE_ATTRIBUTE_ID;
    kept.current = 0x77;
    preset.emplace(static_cast<char>(LIFE_ATTRIBUTE_ID), kept);
    decodeSmartPage(page, preset);
    FUZZ_CHECK(preset.at(static_cast<char>(LIFE_ATTRIBUTE_ID)).current == 0x77);
    checkMap(preset, page, LIFE_ATTRIBUTE_ID);

    // The life decision, with the page as both attributes and thresholds.
    const auto attribute = d0.find(static_cast<char>(LIFE_ATTRIBUTE_ID));
    const auto threshold = d1.find(static_cast<char>(LIFE_ATTRIBUTE_ID));
    if (attribute != d0.end() && threshold != d1.end()) {
        const uint64_t raw = smartRawValue(attribute->second);
        FUZZ_CHECK(raw < (uint64_t(1) << 56));
        const bool abnormal = lifeAbnormal(attribute->second, threshold->second);
        FUZZ_CHECK(abnormal == ((attribute->second.reserved0 & 1) != 0 && raw <= threshold->second.thresh));
    }
    return 0;
}
