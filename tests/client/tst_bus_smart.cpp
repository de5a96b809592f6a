// SMART attribute and threshold pages read through the real service from
// simulated drives and decoded into maps.
#include "diskinterface.h"
#include "drive_description.h"
#include "machine.h"
#include "protocoltype.h"

#include <QtTest>

namespace {

// Worst is set equal to current, and flags are always 0x0032; attributePageDecoded reads these
// flags back as reserved0 0x32 and reserved1 0x00, low byte first. Raw and vendor default to 0.
simdrive::SmartAttribute attribute(uint8_t id, uint8_t current, uint64_t raw = 0, uint8_t vendor = 0)
{
    simdrive::SmartAttribute a;
    a.id = id;
    a.flags = 0x0032;
    a.current = current;
    a.worst = current;
    a.raw = raw;
    a.vendor = vendor;
    return a;
}

simdrive::SmartThreshold threshold(uint8_t id, uint8_t value)
{
    simdrive::SmartThreshold t;
    t.id = id;
    t.threshold = value;
    return t;
}

// A page as drives are not supposed to send it: a repeated id, an empty
// slot between items, ids on both sides of 0x80.
simdrive::DriveDescription oddPages()
{
    simdrive::DriveDescription d;
    d.model = "VELTA SSD 512G";
    d.serial = "VLTODDPAGES0001";
    d.firmware = "VT1.0.0";
    d.sectors = 1000215216;
    // Id 9 comes twice (current 100, then 50) and an id-0 item sits between real ones. The 0xC2
    // item carries raw 0x123456 and vendor 0x77, which come back in attributePageDecoded as raw
    // bytes 56 34 12 00 00 00 77.
    d.attributes = {attribute(9, 100, 1520), attribute(0, 77), attribute(5, 98), attribute(0xC2, 60, 0x123456, 0x77),
                    attribute(9, 50)};
    // Id 5 comes twice (10, then 99); thresholdPageDecoded expects 10, so the first one is kept.
    // Id 0xC2 with threshold 0 still gets its own entry.
    d.thresholds = {threshold(5, 10), threshold(0xC2, 0), threshold(5, 99)};
    return d;
}

// Appends each key in the map's iteration order, so comparing with a byte literal checks both
// which ids are present and the order they come in.
template <typename Map>
QByteArray keysOf(const Map& map)
{
    QByteArray keys;
    for (const auto& entry : map)
        keys.append(entry.first);
    return keys;
}

} // namespace

class BusSmartTest : public QObject
{
    Q_OBJECT

    testing::Machine m_machine;
    DiskInterface* m_disks = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_machine.addDrive("sda", oddPages()), qPrintable(m_machine.error()));
        // The reject line here is the case the failedReads row "READ DATA rejected" covers: the
        // attribute read fails but the threshold read still returns 0.
        QVERIFY2(m_machine.addDrive("sdb",
                                    testing::driveText("model = VELTA SSD 256G\nserial = VLTNOREAD0001\n"
                                                       "firmware = VT1.0.0\nvendor_byte = 0x52\n"
                                                       "attr = 202,0x0031,5,5,5\nthreshold = 202,5\n"
                                                       "reject = ata:B0/D0\n")),
                 qPrintable(m_machine.error()));
        // This reject line makes both page reads fail, as the "ENABLE OPERATIONS rejected" row
        // expects.
        QVERIFY2(m_machine.addDrive("sdc",
                                    testing::driveText("model = VELTA SSD 128G\nserial = VLTNOSMART001\n"
                                                       "firmware = VT1.0.0\nvendor_byte = 0x52\n"
                                                       "attr = 202,0x0031,5,5,5\nthreshold = 202,5\n"
                                                       "reject = ata:B0/D8\n")),
                 qPrintable(m_machine.error()));
        QVERIFY2(m_machine.start(), qPrintable(m_machine.error()));
        m_machine.useAsSystemBus();
        m_disks = DiskInterface::GetInstance();
    }

    void cleanupTestCase() { m_machine.stop(); }

    void attributePageDecoded()
    {
        SmartD0Map d0;
        QCOMPARE(m_disks->getSmartD0("/dev/sda", d0, SELECT_SCSI_ATA_TYPE), 0);
        // Unsigned order, no id 0, the first of the two id-9 items.
        QCOMPARE(keysOf(d0), QByteArray("\x05\x09\xC2"));
        QCOMPARE(int(d0.at(9).current), 100);
        // The maps are keyed by char, so ids above 0x7F must be cast to char to be found.
        const SMART_D0_DATA_ITEM& c2 = d0.at(char(0xC2));
        QCOMPARE(int(c2.reserved0), 0x32);
        QCOMPARE(int(c2.reserved1), 0x00);
        QCOMPARE(int(c2.current), 60);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(c2.raw), 7), QByteArray("\x56\x34\x12\0\0\0\x77", 7));
    }

    void thresholdPageDecoded()
    {
        SmartD1Map d1;
        QCOMPARE(m_disks->getSmartD1("/dev/sda", d1, SELECT_SCSI_ATA_TYPE), 0);
        QCOMPARE(keysOf(d1), QByteArray("\x05\xC2"));
        QCOMPARE(int(d1.at(5).thresh), 10);
        QCOMPARE(int(d1.at(char(0xC2)).thresh), 0);
    }

    // A failed read returns -1 and leaves the caller's map as it was.
    void failedReads_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("d0Result");
        QTest::addColumn<int>("d1Result");
        QTest::newRow("READ DATA rejected") << "/dev/sdb" << 0 << -1 << 0;
        QTest::newRow("ENABLE OPERATIONS rejected") << "/dev/sdc" << 0 << -1 << -1;
        // Protocol 1 fails even on sda, whose pages decode fine under SELECT_SCSI_ATA_TYPE in the
        // tests above.
        QTest::newRow("plain SCSI protocol") << "/dev/sda" << 1 << -1 << -1;
        QTest::newRow("no such disk") << "/dev/sdp" << 0 << -1 << -1;
    }

    void failedReads()
    {
        QFETCH(QString, device);
        QFETCH(int, protocol);
        QFETCH(int, d0Result);
        QFETCH(int, d1Result);
        // The map is filled beforehand with one entry (id 1, current 42), so a failed read can be
        // seen to leave it untouched.
        SMART_D0_DATA_ITEM before = {};
        before.id = 1;
        before.current = 42;
        SmartD0Map d0{{char(1), before}};
        QCOMPARE(m_disks->getSmartD0(device, d0, protocol), d0Result);
        if (d0Result != 0) {
            QCOMPARE(int(d0.size()), 1);
            QCOMPARE(int(d0.at(1).current), 42);
        }
        SmartD1Map d1;
        QCOMPARE(m_disks->getSmartD1(device, d1, protocol), d1Result);
        // d1 starts empty, so it stays empty exactly when the read fails; on sdb the threshold
        // read succeeds and fills it.
        QCOMPARE(d1.empty(), d1Result != 0);
    }
};

QTEST_GUILESS_MAIN(BusSmartTest)
#include "tst_bus_smart.moc"
