// Decoding of SMART attribute and threshold pages into maps keyed by id.
#include "smartdata.h"

#include <QtTest>

namespace {

// A page of the given size with items {id, fill} at slots 0, 1, ...; each
// item's other 11 bytes carry fill, so items can be told apart.
QByteArray page(int size, const QVector<QPair<int, int>>& items)
{
    // Item k starts at byte 2 + 12k, so 30 items end at byte 361 and a 362-byte page holds exactly
    // 30. The buffer is first sized to fit every item, then cut to size, which lets a row truncate
    // items.
    QByteArray bytes(qMax(size, 2 + 12 * items.size()), '\0');
    bytes[0] = 0x10;
    for (int k = 0; k < items.size(); ++k) {
        bytes[2 + 12 * k] = char(items[k].first);
        for (int b = 1; b < 12; ++b)
            bytes[2 + 12 * k + b] = char(items[k].second);
    }
    bytes.resize(size);
    return bytes;
}

// Each item's fill equals its id, so ids(1, 30) yields ids 1 to 30 filled likewise.
QVector<QPair<int, int>> ids(int first, int count)
{
    QVector<QPair<int, int>> items;
    for (int id = first; id < first + count; ++id)
        items.append({id, id});
    return items;
}

// Keys come out in the map's iteration order, so the expected bytes check order as well as
// content.
template <typename Map>
QByteArray keysOf(const Map& map)
{
    QByteArray keys;
    for (const auto& entry : map)
        keys.append(entry.first);
    return keys;
}

} // namespace

class SmartDecodeTest : public QObject
{
    Q_OBJECT

private slots:
    void keysOfPages_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("keys");

        QByteArray oneToThirty;
        for (int id = 1; id <= 30; ++id)
            oneToThirty.append(char(id));
        QTest::newRow("362 bytes, 30 ids") << page(362, ids(1, 30)) << oneToThirty;
        QTest::newRow("full sector") << page(512, ids(1, 30)) << oneToThirty;
        QTest::newRow("empty slots skipped")
            << page(512, {{3, 9}, {0, 7}, {4, 9}, {0, 0}, {5, 9}}) << QByteArray("\x03\x04\x05");
        // One item needs 2 + 12 = 14 bytes, so 13 holds none. In the next row, 30 bytes hold the
        // items at 2 and 14 but cut the one starting at 26.
        QTest::newRow("13 bytes: no whole item") << page(13, {{7, 1}}) << QByteArray();
        QTest::newRow("14 bytes: one item") << page(14, {{7, 1}}) << QByteArray("\x07");
        QTest::newRow("item cut by the end") << page(30, {{7, 1}, {8, 1}, {9, 1}}) << QByteArray("\x07\x08");
        // Ids above 0x7F sort after 0x7F, as unsigned bytes.
        QTest::newRow("unsigned order") << page(512, {{0xC2, 1}, {0x05, 1}, {0xCA, 1}, {0x80, 1}, {0x7F, 1}})
                                        << QByteArray("\x05\x7F\x80\xC2\xCA");
        QTest::newRow("empty reply") << QByteArray() << QByteArray();
        QTest::newRow("revision only") << page(2, {}) << QByteArray();
    }

    // Both map kinds must pick the same slots from one page.
    void keysOfPages()
    {
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, keys);
        SmartD0Map d0;
        decodeSmartPage(page, d0);
        QCOMPARE(keysOf(d0), keys);
        SmartD1Map d1;
        decodeSmartPage(page, d1);
        QCOMPARE(keysOf(d1), keys);
    }

    // Bytes past the 30 items (offline data, checksum) are never items, even
    // when a 31st slot there would look like one.
    void nothingReadPastTheItemArea()
    {
        // Byte 362 is the first past the 30 items; id 0xEE with a nonzero next byte sits where a
        // 31st slot would start.
        QByteArray bytes = page(512, ids(1, 30));
        bytes[362] = char(0xEE);
        bytes[363] = 0x01;
        SmartD0Map d0;
        decodeSmartPage(bytes, d0);
        QCOMPARE(int(d0.size()), 30);
        QVERIFY(d0.find(char(0xEE)) == d0.end());
    }

    void repeatedIdKeepsTheFirst()
    {
        SmartD0Map d0;
        // The fill covers every byte after the id, so current reads 0x11 only if the first id 9
        // was kept.
        decodeSmartPage(page(512, {{9, 0x11}, {5, 0x22}, {9, 0x33}}), d0);
        QCOMPARE(int(d0.size()), 2);
        QCOMPARE(int(d0.at(9).current), 0x11);
    }

    void entryAlreadyInTheMapStays()
    {
        SmartD1Map d1;
        SMART_D1_DATA_ITEM before = {};
        before.id = 5;
        before.thresh = 99;
        d1[5] = before;
        // Id 6 is added, but the thresh of 99 already stored under 5 is not overwritten.
        decodeSmartPage(page(512, {{5, 0x22}, {6, 0x23}}), d1);
        QCOMPARE(int(d1.size()), 2);
        QCOMPARE(int(d1.at(5).thresh), 99);
        QCOMPARE(int(d1.at(6).thresh), 0x23);
    }

    void itemBytesLandInTheirFields()
    {
        QByteArray bytes(512, '\0');
        // As traced by the checks below, the bytes are: id, byte 1, byte 2, current, worst, then 7
        // raw bytes.
        const char attribute[12] = {char(0xCA), 0x31, 0x02, 96, 95, 4, 0, 0, 0, 0, 0x01, 0x77};
        // Slot 4 starts at byte 50.
        memcpy(bytes.data() + 2 + 12 * 4, attribute, 12);
        SmartD0Map d0;
        decodeSmartPage(bytes, d0);
        const SMART_D0_DATA_ITEM& item = d0.at(char(0xCA));
        QCOMPARE(int(item.id), 0xCA);
        QCOMPARE(int(item.reserved0), 0x31);
        QCOMPARE(int(item.reserved1), 0x02);
        QCOMPARE(int(item.current), 96);
        QCOMPARE(int(item.worst), 95);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(item.raw), 7), QByteArray("\x04\0\0\0\0\x01\x77", 7));

        SmartD1Map d1;
        decodeSmartPage(bytes, d1);
        // The threshold map reads byte 1, the same byte the attribute map keeps as reserved0.
        QCOMPARE(int(d1.at(char(0xCA)).thresh), 0x31);
    }
};

QTEST_GUILESS_MAIN(SmartDecodeTest)
#include "tst_smart_decode.moc"
