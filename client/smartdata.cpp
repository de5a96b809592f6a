/*
 * Decodes raw SMART pages into maps keyed by id. One template walks the 12-byte slots after the
 * 2-byte revision and copies each slot with a non-zero id. The two overloads choose the attribute
 * or threshold layout.
 */
#include "smartdata.h"

#include <cstring>

namespace {

const int kPageHeader = 2;
const int kItemSize = 12;
const int kItemArea = kPageHeader + 30 * kItemSize; // 362 bytes: revision and 30 items

template <typename Item, typename Map>
void decodeItems(const QByteArray& page, Map& out)
{
    // A short page stops at its last whole slot. A 100-byte page reads slots at offsets 2 to 86,
    // which is eight items.
    const int end = qMin(page.size(), kItemArea);
    for (int offset = kPageHeader; offset + kItemSize <= end; offset += kItemSize) {
        const char id = page.at(offset);
        if (id == 0)
            continue;
        Item item;
        memcpy(&item, page.constData() + offset, sizeof(item));
        out.emplace(id, item); // keeps an entry already present
    }
}

} // namespace

void decodeSmartPage(const QByteArray& page, SmartD0Map& out)
{
    decodeItems<SMART_D0_DATA_ITEM>(page, out);
}

void decodeSmartPage(const QByteArray& page, SmartD1Map& out)
{
    decodeItems<SMART_D1_DATA_ITEM>(page, out);
}
