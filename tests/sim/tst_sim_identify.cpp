// The drive's description file and the data it turns into: IDENTIFY DEVICE
// words the client decodes, the SMART pages, the sample drive files.
#include "sim_fixture.h"

#include "drive_description.h"
#include "identify_builder.h"
#include "smart_pages.h"

#include <QtTest>

using namespace simdrive;
using namespace simtest;

namespace {

uint16_t word(const Sector& s, unsigned w)
{
    // IDENTIFY words are little-endian: word w is byte 2w (low) and byte 2w+1 (high), so word 101
    // comes from bytes 202 and 203.
    return static_cast<uint16_t>(s[2 * w] | s[2 * w + 1] << 8);
}

// An ATA string as a reader gets it: swap each byte pair.
std::string ataString(const Sector& s, unsigned firstByte, unsigned length)
{
    std::string text;
    // `i ^ 1` swaps each byte pair: character 0 comes from `firstByte + 1` and character 1 from
    // `firstByte`, so `length` is meant to be even.
    for (unsigned i = 0; i < length; ++i)
        text += static_cast<char>(s[firstByte + (i ^ 1)]);
    return text;
}

Sector identifyOf(const std::string& text, bool* ok)
{
    DriveDescription d;
    std::string error;
    *ok = parseDriveDescription(text, &d, &error);
    if (!*ok)
        qWarning("%s", error.c_str());
    // Security state for the IDENTIFY words comes from an `AtaSecurity` built on the parsed
    // settings, not straight from the description fields.
    AtaSecurity security(d.security);
    IdentifyState state;
    state.smartEnabled = d.smartEnabled;
    state.securityEnabled = security.enabled();
    state.securityWord128 = security.identifyWord128();
    state.masterIdentifier = security.masterIdentifier();
    return buildIdentify(d, state);
}

} // namespace

class SimIdentify : public QObject
{
    Q_OBJECT

private slots:
    void textFields();
    void words_data();
    void words();
    void integrityWord();
    void badDescriptions_data();
    void badDescriptions();
    void smartPages();
    void sampleDrives_data();
    void sampleDrives();
};

void SimIdentify::textFields()
{
    bool ok = false;
    const Sector s = identifyOf(kBaseDrive, &ok);
    QVERIFY(ok);
    // The offsets are the standard IDENTIFY positions: the serial number at word 10 (byte 20, 20
    // characters), firmware at word 23 (byte 46, 8 characters) and model at word 27 (byte 54, 40
    // characters), each padded with spaces.
    QCOMPARE(ataString(s, 20, 20), std::string("VLT0160T000001      "));
    QCOMPARE(ataString(s, 46, 8), std::string("VT0.9.1 "));
    QCOMPARE(ataString(s, 54, 40), std::string("VELTA SSD 16G") + std::string(27, ' '));
    // the product marker is stored as is, without the pair swap
    QCOMPARE(std::string(reinterpret_cast<const char*>(&s[480]), 14), std::string("VELTA-TESTBED1"));
    // Byte 258 is the low byte of word 129, the word the `vendor_byte` rows in `words_data` check.
    QCOMPARE(int(s[258]), 0x56);

    // A two-character marker fills bytes 480 and 481, and the rest of the 14-byte field through
    // byte 493 is zero, not spaces.
    const Sector shortMarker = identifyOf(std::string(kBaseDrive) + "product_marker = VX\n", &ok);
    QVERIFY(ok);
    QCOMPARE(int(shortMarker[480]), int('V'));
    QCOMPARE(int(shortMarker[481]), int('X'));
    for (int i = 482; i < 494; ++i)
        QCOMPARE(int(shortMarker[size_t(i)]), 0);
}

void SimIdentify::words_data()
{
    // `extra` is appended to the base description. `mask` picks the bits of `word` that must equal
    // `expected`.
    QTest::addColumn<QString>("extra");
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("expected");

    // The default capacity is 0x02000000 sectors: word 100 is 0, word 101 is 0x0200, and because
    // the value fits in 28 bits, word 61 is 0x0200 as well.
    QTest::newRow("sectors, words 100-101") << "" << 100 << 0xFFFF << 0x0000;
    QTest::newRow("sectors, word 101") << "" << 101 << 0xFFFF << 0x0200;
    QTest::newRow("28-bit capacity, word 61") << "" << 61 << 0xFFFF << 0x0200;
    // 0x123456789A splits into word 100 = 0x789A, word 101 = 0x3456 and word 102 = 0x0012. The
    // 28-bit words 60-61 are capped at 0x0FFFFFFF, which puts 0x0FFF in word 61.
    QTest::newRow("48-bit capacity, word 100") << "sectors = 0x123456789A\n" << 100 << 0xFFFF << 0x789A;
    QTest::newRow("48-bit capacity, word 102") << "sectors = 0x123456789A\n" << 102 << 0xFFFF << 0x0012;
    QTest::newRow("48-bit capacity caps words 60-61") << "sectors = 0x123456789A\n" << 61 << 0xFFFF << 0x0FFF;
    // Mask 0x000E isolates bits 3:1: 0x0006 has bits 1 and 2 set, while a Gen1 drive has only bit
    // 1 (0x0002).
    QTest::newRow("Gen3 speed in word 77 bits 3:1") << "" << 77 << 0x000E << 0x0006;
    QTest::newRow("Gen1 speed in word 77 bits 3:1") << "sata_speed = 1\n" << 77 << 0x000E << 0x0002;
    QTest::newRow("Gen1 drive lists only Gen1 in word 76") << "sata_speed = 1\n" << 76 << 0x000E << 0x0002;
    QTest::newRow("TRIM supported, word 169 bit 0") << "" << 169 << 0x0001 << 1;
    QTest::newRow("no TRIM") << "trim = no\n" << 169 << 0x0001 << 0;
    QTest::newRow("vendor byte, word 129") << "vendor_byte = 0xC3\n" << 129 << 0xFFFF << 0x00C3;
    QTest::newRow("security supported, word 82 bit 1") << "" << 82 << 0x0002 << 2;
    QTest::newRow("no security feature, word 82") << "security_supported = no\n" << 82 << 0x0002 << 0;
    QTest::newRow("no security feature, word 128") << "security_supported = no\n" << 128 << 0xFFFF << 0;
    QTest::newRow("security disabled, word 128") << "" << 128 << 0xFFFF << 0x0001;
    QTest::newRow("security disabled, word 85 bit 1") << "" << 85 << 0x0002 << 0;
    QTest::newRow("security enabled, word 85 bit 1") << "security_enabled = yes\npassword = abc\n" << 85 << 0x0002 << 2;
    QTest::newRow("locked, word 128") << "security_enabled = yes\npassword = abc\nsecurity_locked = yes\n"
                                      << 128 << 0xFFFF << 0x0007;
    QTest::newRow("frozen, word 128") << "security_frozen = yes\n" << 128 << 0xFFFF << 0x0009;
    QTest::newRow("enabled at maximum level, word 128")
        << "security_enabled = yes\npassword = abc\nsecurity_level = maximum\n"
        << 128 << 0xFFFF << 0x0103;
    // Word 89 counts in 2-minute units: 2 minutes gives 1, and 30 minutes gives 15.
    QTest::newRow("erase time 2 minutes, word 89") << "" << 89 << 0xFFFF << 1;
    QTest::newRow("erase time 30 minutes, word 89") << "erase_minutes = 30\n" << 89 << 0xFFFF << 15;
    QTest::newRow("SMART enabled, word 85 bit 0") << "" << 85 << 0x0001 << 1;
    QTest::newRow("SMART disabled, word 85 bit 0") << "smart_enabled = no\n" << 85 << 0x0001 << 0;
    QTest::newRow("48-bit feature set, word 83 bit 10") << "" << 83 << 0x0400 << 0x0400;
    QTest::newRow("general purpose logging, word 84 bit 5") << "" << 84 << 0x0020 << 0x0020;
    QTest::newRow("DOWNLOAD MICROCODE with offsets, word 119 bit 4") << "" << 119 << 0x0010 << 0x0010;
    QTest::newRow("non-rotating medium, word 217") << "" << 217 << 0xFFFF << 1;
}

void SimIdentify::words()
{
    QFETCH(QString, extra);
    QFETCH(int, word);
    QFETCH(int, mask);
    QFETCH(int, expected);
    bool ok = false;
    const Sector s = identifyOf(std::string(kBaseDrive) + extra.toStdString(), &ok);
    QVERIFY(ok);
    QCOMPARE(::word(s, unsigned(word)) & mask, expected);
}

void SimIdentify::integrityWord()
{
    bool ok = false;
    // The frozen variant changes word 128 from its default, so the checksum must be computed over
    // the altered words.
    const Sector s = identifyOf(std::string(kBaseDrive) + "security_frozen = yes\n", &ok);
    QVERIFY(ok);
    QCOMPARE(int(s[510]), 0xA5);
    unsigned sum = 0;
    for (uint8_t b : s)
        sum += b;
    // Byte 510 holds 0xA5, and all 512 bytes must sum to 0 mod 256, which makes byte 511 the
    // checksum.
    QCOMPARE(sum % 256, 0u);
}

void SimIdentify::badDescriptions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fault");

    const QString base = QString::fromLatin1(kBaseDrive); // 14 lines
    QTest::newRow("model of 41 characters") << base + "model = " + QString(41, 'M') + "\n"
                                            << "line 15";
    QTest::newRow("product marker of 15 bytes") << base + "product_marker = VELTA-TESTBED12\n"
                                                << "line 15";
    QTest::newRow("unknown key") << base + "colour = red\n"
                                 << "line 15";
    QTest::newRow("line without a value") << base + "trim\n"
                                          << "line 15";
    QTest::newRow("number with junk") << base + "sectors = 12x\n"
                                      << "line 15";
    QTest::newRow("zero sectors") << base + "sectors = 0\n"
                                  << "line 15";
    QTest::newRow("vendor byte above 255") << base + "vendor_byte = 256\n"
                                           << "line 15";
    QTest::newRow("attribute id 0") << base + "attr = 0,0,100,100,0\n"
                                    << "line 15";
    // 0x1000000000000 is 2^48, one more than the largest 48-bit raw value.
    QTest::newRow("attribute raw value over 48 bits") << base + "attr = 9,0,100,100,0x1000000000000\n"
                                                      << "line 15";
    QTest::newRow("password of 33 bytes") << base + "password = " + QString(33, 'p') + "\n"
                                          << "line 15";
    QTest::newRow("injection of an unknown kind") << base + "reject = sata:EC\n"
                                                  << "line 15";
    QTest::newRow("reversed sector range") << base + "bad_sectors = 10-5\n"
                                           << "line 15";
    QTest::newRow("FD page longer than a sector") << base + "fd_page = " + QString(509 * 2, 'a') + "\n"
                                                  << "line 15";
    QTest::newRow("attribute listed twice") << base + "attr = 5,0,1,1,1\n"
                                            << "each id once";
    QTest::newRow("security enabled without a password") << base + "security_enabled = yes\n"
                                                         << "without a password";
    QTest::newRow("locked but not enabled") << base + "security_locked = yes\n"
                                            << "locked but not enabled";
    QTest::newRow("no serial") << "model = X\nfirmware = 1\nsectors = 100\n"
                               << "required";
}

// On failure the description passed in must keep its earlier contents. `model` is preset and must
// still read "untouched" afterwards.
void SimIdentify::badDescriptions()
{
    QFETCH(QString, text);
    QFETCH(QString, fault);
    DriveDescription d;
    d.model = "untouched";
    std::string error;
    QVERIFY(!parseDriveDescription(text.toStdString(), &d, &error));
    QVERIFY2(QString::fromStdString(error).contains(fault), error.c_str());
    QCOMPARE(d.model, std::string("untouched"));
}

void SimIdentify::smartPages()
{
    SmartAttribute a;
    a.id = 202;
    a.flags = 0x0032;
    a.current = 11;
    a.worst = 9;
    a.raw = 0x0000A1B2C3D4ull;
    a.vendor = 0x5E;
    const Sector data = buildSmartDataPage({SmartAttribute{}, a});
    // item 0 stays empty; item 1 at byte 14
    QCOMPARE(int(data[2]), 0);
    // The 12-byte attribute entry holds, in order: the id, the flags little-endian (0x0032 as 32
    // 00), the current and worst values, the raw value as 6 little-endian bytes (0x0000A1B2C3D4 as
    // D4 C3 B2 A1 00 00), and the vendor byte. Entries start at byte 2, so entry 1 lies at 2 + 12
    // = 14.
    const uint8_t expected[12] = {202, 0x32, 0x00, 11, 9, 0xD4, 0xC3, 0xB2, 0xA1, 0x00, 0x00, 0x5E};
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&data[14]), 12),
             QByteArray(reinterpret_cast<const char*>(expected), 12));
    // The threshold page lists each entry as an id followed by its threshold, starting at byte 2.
    const Sector thresholds = buildSmartThresholdPage({{202, 10}});
    QCOMPARE(int(thresholds[2]), 202);
    QCOMPARE(int(thresholds[3]), 10);
    // Both pages must begin with 0x10 and sum to 0 mod 256 over all 512 bytes.
    for (const Sector* page : {&data, &thresholds}) {
        QCOMPARE(int((*page)[0]), 0x10);
        unsigned sum = 0;
        for (uint8_t b : *page)
            sum += b;
        QCOMPARE(sum % 256, 0u);
    }
    // The threshold counts as exceeded when current is at or below it: 11 against 10 is not, and
    // 10 against 10 is. A threshold of 0 is not exceeded by current 10.
    QVERIFY(!smartThresholdExceeded({a}, {{202, 10}}));
    a.current = 10;
    QVERIFY(smartThresholdExceeded({a}, {{202, 10}}));
    QVERIFY(!smartThresholdExceeded({a}, {{202, 0}}));
}

void SimIdentify::sampleDrives_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<int>("word128");
    // `word128` is compared with the value `AtaSecurity` reports, and `attr202` with the current
    // value of attribute 202 in the file.
    QTest::addColumn<int>("attr202");

    QTest::newRow("healthy") << "healthy.drive"
                             << "VELTA-SATA3-01" << 0x0001 << 96;
    QTest::newRow("worn") << "worn-above-threshold.drive"
                          << "VELTA-SATA3-01" << 0x0001 << 11;
    QTest::newRow("frozen") << "frozen.drive"
                            << "VELTA-SATA2-07" << 0x0009 << 100;
}

void SimIdentify::sampleDrives()
{
    QFETCH(QString, file);
    QFETCH(QString, marker);
    QFETCH(int, word128);
    QFETCH(int, attr202);
    DriveDescription d;
    std::string error;
    QVERIFY2(loadDriveDescription(std::string(SIMDRIVE_DRIVES_DIR "/") + file.toStdString(), &d, &error),
             error.c_str());
    QCOMPARE(QString::fromStdString(d.productMarker), marker);
    QCOMPARE(int(AtaSecurity(d.security).identifyWord128()), word128);
    // The -1 stays only if the file has no attribute 202, which then fails the comparison.
    int current = -1;
    for (const SmartAttribute& a : d.attributes) {
        if (a.id == 202)
            current = a.current;
    }
    QCOMPARE(current, attr202);
}

QTEST_GUILESS_MAIN(SimIdentify)
#include "tst_sim_identify.moc"
