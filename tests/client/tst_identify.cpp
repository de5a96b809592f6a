// DiskInfo filled from IDENTIFY data, and the two free helpers.
#include "diskinfo.h"
#include "identify_sector.h"

#include <QtTest>

using testing::IdentifySector;

// std::string is registered so textFields_data can use it as a column type.
Q_DECLARE_METATYPE(std::string)

namespace {

// Text lengths are in words: the serial gets 10 words, so it comes back as 20 characters, 16 of
// text and 4 spaces. Byte 154 holds the speed above bit 0 (3 << 1 reads back as 3), and bit 0 of
// byte 338 is the trim flag.
IdentifySector typicalDrive()
{
    IdentifySector s;
    s.text(10, 10, "VLT5120A00001234").text(23, 4, "VT1.2.0").text(27, 20, "VELTA SSD 512G");
    s.byte(258, 'R').raw(480, "VELTA-SATA3-01");
    s.byte(338, 0x01).byte(154, 3 << 1).sectors(1000215216);
    return s;
}

} // namespace

class IdentifyTest : public QObject
{
    Q_OBJECT

private slots:
    void typicalDriveFillsEveryField()
    {
        DiskInfo info;
        info.name = "/dev/sda";
        // initFromIdentify returns 0 on success and leaves name, which the sector does not carry,
        // as it was.
        QCOMPARE(info.initFromIdentify(typicalDrive().bytes()), 0);
        QCOMPARE(info.name, std::string("/dev/sda"));
        // Text fields keep their padding spaces; nothing trims them.
        QCOMPARE(info.sn, std::string("VLT5120A00001234    "));
        QCOMPARE(info.fwVersion, std::string("VT1.2.0 "));
        QCOMPARE(info.modelNumber, std::string("VELTA SSD 512G") + std::string(26, ' '));
        QCOMPARE(int(info.vendorType), int('R'));
        QCOMPARE(info.ssdFlag, std::string("VELTA-SATA3-01"));
        QCOMPARE(info.trimSupport, true);
        QCOMPARE(info.speed, 3);
        QCOMPARE(info.sectorCount, uint64_t(1000215216));
    }

    // Bits the fields do not own must not leak into them.
    void neighbouringBitsAreMasked()
    {
        IdentifySector s = typicalDrive();
        // Bit 0 and bits 4 to 7 of byte 154 are set around a speed of 2, and byte 338 has every
        // bit but bit 0 set, so trim must read false.
        s.byte(154, 0xF0 | (2 << 1) | 0x01).byte(338, 0xFE).byte(258, 0xD2);
        // A distinct value in each byte shows that all eight sector-count bytes are read, in
        // order.
        s.sectors(0x0102030405060708ull);
        DiskInfo info;
        QCOMPARE(info.initFromIdentify(s.bytes()), 0);
        QCOMPARE(info.speed, 2);
        QCOMPARE(info.trimSupport, false);
        QCOMPARE(int(info.vendorType), 0xD2);
        QCOMPARE(info.sectorCount, uint64_t(0x0102030405060708ull));
    }

    void textFields_data()
    {
        QTest::addColumn<QByteArray>("sector");
        QTest::addColumn<std::string>("model");
        QTest::addColumn<std::string>("marker");

        // Blank padding survives as 40 spaces, while a zero-filled field reads as empty and text
        // stops at the first NUL.
        QTest::newRow("all blanks stay blanks")
            << IdentifySector().text(27, 20, "").bytes() << std::string(40, ' ') << std::string();
        QTest::newRow("all zero is empty")
            << IdentifySector().text(27, 20, "", '\0').bytes() << std::string() << std::string();
        QTest::newRow("cut at the first NUL")
            << IdentifySector().text(27, 20, QByteArray("AB\0CD", 5), '\0').raw(480, QByteArray("VELTA\0X", 7)).bytes()
            << std::string("AB") << std::string("VELTA");
        // The marker field has no terminator of its own: 14 bytes, then the
        // next field, which must not be read.
        QTest::newRow("marker fills its 14 bytes")
            << IdentifySector().raw(480, "ABCDEFGHIJKLMNOPQ").bytes() << std::string() << std::string("ABCDEFGHIJKLMN");
    }

    void textFields()
    {
        QFETCH(QByteArray, sector);
        QFETCH(std::string, model);
        QFETCH(std::string, marker);
        DiskInfo info;
        QCOMPARE(info.initFromIdentify(sector), 0);
        QCOMPARE(info.modelNumber, model);
        QCOMPARE(info.ssdFlag, marker);
    }

    // Exactly 512 bytes is the least that decodes; the shorter lengths return -1.
    void replyLengths_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("result");
        QTest::newRow("empty") << 0 << -1;
        QTest::newRow("511 bytes") << 511 << -1;
        QTest::newRow("512 bytes") << 512 << 0;
        QTest::newRow("600 bytes") << 600 << 0;
    }

    // A short reply leaves the record as it was; a long one is read to byte 511.
    void replyLengths()
    {
        QFETCH(int, length);
        QFETCH(int, result);
        QByteArray reply = typicalDrive().bytes();
        reply.resize(length);
        // Bytes beyond 512 become 'Z', so a field read from there would not match the expected
        // values.
        if (length > 512)
            reply.replace(512, length - 512, QByteArray(length - 512, 'Z'));
        DiskInfo info;
        info.name = "/dev/sdb";
        // These preset values show whether a failing call overwrote anything.
        info.sn = "previous";
        info.sectorCount = 7;
        QCOMPARE(info.initFromIdentify(reply), result);
        if (result == 0) {
            QCOMPARE(info.sn, std::string("VLT5120A00001234    "));
            QCOMPARE(info.sectorCount, uint64_t(1000215216));
        } else {
            QCOMPARE(info.sn, std::string("previous"));
            QCOMPARE(info.sectorCount, uint64_t(7));
        }
        QCOMPARE(info.name, std::string("/dev/sdb"));
    }

    void reversalSwapsWordBytes()
    {
        char text[] = "EVTLASX";
        // The first 6 bytes are swapped in pairs: EV, TL and AS become VE, LT and SA.
        reversal_str(text, 6);
        QCOMPARE(QByteArray(text), QByteArray("VELTSAX")); // bytes past the length stay
    }

    // Besides 1 to 3, the rows check 0, 4 and -1, and each of these reads unknown.
    void speedTexts_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "unknown";
        QTest::newRow("1") << 1 << "Gen1(1.5GB/s)";
        QTest::newRow("2") << 2 << "Gen2(3.0GB/s)";
        QTest::newRow("3") << 3 << "Gen3(6.0GB/s)";
        QTest::newRow("4") << 4 << "unknown";
        QTest::newRow("-1") << -1 << "unknown";
    }

    void speedTexts()
    {
        QFETCH(int, speed);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(getSpeed(speed)), text);
    }
};

QTEST_GUILESS_MAIN(IdentifyTest)
#include "tst_identify.moc"
