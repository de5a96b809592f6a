// Images whose header points outside the file, truncated or badly
// enciphered images, and download segments that do not fit one buffer:
// each is refused and nothing outside the image is read or served.
#include "FirmWareManager.h"
#include "FirmwareOneTrunk.h"
#include "fw_test_support.h"

#include <QtTest>

using namespace fwtest;

namespace {

// Default sections 1, 2, 3, 4 and three segments: the download entry is
// the third, the segments start at 1664 and the image is 101,504 bytes.
constexpr int kDownloadEntry = 512 + 2 * 288;
// kSlots (1216) is where the download entry's segment slots begin, 128 bytes into the entry. Each
// slot is 8 bytes: a 32-bit offset, then a 32-bit length. So kSlots + 16 and kSlots + 20 are the
// offset and length of segment 2.
constexpr int kSlots = kDownloadEntry + 128;
// 1664 + 99840 = 101504, which is the last byte boundary any segment may reach.
constexpr int kImageSize = 1664 + 3 * 33280;

// The payload fills exactly three segment payloads, so all three segments are full. A different
// segmentPayload changes each segment to that size plus 512.
QByteArray threeSegments(bool encipher = false, quint32 segmentPayload = 32768)
{
    FwImageOptions o;
    o.encipher = encipher;
    o.segment_payload = segmentPayload;
    return buildImage(pattern(3 * int(segmentPayload), 41), o);
}

// After a refusal no segment may be served.
void verifyNothingServed(FirmwareOneTrunk& fw)
{
    // The 16-byte out buffer is smaller than a segment, so the get_segment call relies on the
    // refusal happening before anything is copied.
    unsigned int length = 0;
    char out[16];
    QCOMPARE(fw.get_segment_count(SECTION_DOWNLOAD), 0u);
    QCOMPARE(fw.segment_length(SECTION_DOWNLOAD, 0, length), -1);
    QCOMPARE(fw.get_segment(SECTION_DOWNLOAD, 0, out), -1);
}

} // namespace

class TestImageFaults : public QObject
{
    Q_OBJECT

private slots:
    void headerPointsOutside_data();
    void headerPointsOutside();
    void segmentEndingAtTheEndIsAccepted();
    void checksumStartOutside();
    void truncated_data();
    void truncated();
    void encipheredBodyOfPartialBlock_data();
    void encipheredBodyOfPartialBlock();
    void failedLoadForgetsThePreviousImage();
    void invalidLaterSectionForgetsTheDownloadSection();
    void downloadSegmentsFit_data();
    void downloadSegmentsFit();
    void segmentLongerThanTheBufferIsNotCopied();
    void managerWithoutImage();
};

void TestImageFaults::headerPointsOutside_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<quint32>("value");
    // Each row patches one header or entry field. load_FW still accepts the file, and analyzeFW
    // must refuse it.
    QTest::newRow("table offset past the end") << 0x10 << quint32(kImageSize);
    // 101504 − 1152 + 1 puts the table's last byte one past the end of the file.
    QTest::newRow("table runs past the end") << 0x10 << quint32(kImageSize - 4 * 288 + 1);
    QTest::newRow("section count past the end") << 0x14 << 400u;
    // 0xFFFFFFFF × 288 does not fit in 32 bits, so the table size itself wraps.
    QTest::newRow("section count huge") << 0x14 << 0xFFFFFFFFu;
    // 21 is one above the 20-segment limit.
    QTest::newRow("segment count 21") << kDownloadEntry + 4 << 21u;
    QTest::newRow("segment count huge") << kDownloadEntry + 4 << 0xFFFFFFFFu;
    // Entry 0 is the type-1 section, so the segment limit applies to every section, not only the
    // download one.
    QTest::newRow("segment count 21 in another section") << 512 + 4 << 21u;
    QTest::newRow("segment offset past the end") << kSlots + 16 << quint32(kImageSize);
    // Segment 2 starts at 68224, so a length of 33281 ends at 101505, one byte past the file.
    QTest::newRow("segment one byte too long") << kSlots + 20 << 33281u;
    QTest::newRow("segment length wraps") << kSlots + 20 << 0xFFFFFFFFu;
    // 0xFFFFF000 + 33280 wraps to 29184, which lies inside the file. The refusal must not rest on
    // the wrapped end.
    QTest::newRow("segment offset wraps") << kSlots + 16 << 0xFFFFF000u;
}

void TestImageFaults::headerPointsOutside()
{
    QFETCH(int, offset);
    QFETCH(quint32, value);
    QByteArray image = threeSegments();
    putLe32(image, offset, value);
    QTemporaryDir dir;
    FirmwareOneTrunk fw;
    // load_FW reads the bytes without judging the header; only analyzeFW walks the table.
    QCOMPARE(fw.load_FW(writeFile(dir, "bad.sfb", image).toStdString()), 0);
    QCOMPARE(fw.analyzeFW(), -1);
    verifyNothingServed(fw);
}

void TestImageFaults::segmentEndingAtTheEndIsAccepted()
{
    QByteArray image = threeSegments();
    // The last segment starts 16 bytes later and is 16 bytes shorter.
    putLe32(image, kSlots + 16, 1664 + 2 * 33280 + 16);
    putLe32(image, kSlots + 20, 33280 - 16);
    QTemporaryDir dir;
    FirmwareOneTrunk fw;
    QCOMPARE(fw.load_FW(writeFile(dir, "edge.sfb", image).toStdString()), 0);
    QCOMPARE(fw.analyzeFW(), 0);
    QByteArray out(33280 - 16, '\0');
    QCOMPARE(fw.get_segment(SECTION_DOWNLOAD, 2, out.data()), 0);
    // The served segment is the file's last 33264 bytes, unchanged.
    QCOMPARE(out, image.right(33280 - 16));
}

void TestImageFaults::checksumStartOutside()
{
    QTemporaryDir dir;
    // Both starts lie past the end: size + 1, and a start within 4 bytes of 2^32. The checksum is
    // set to 0, which a sum over nothing would match, so -1 shows that these starts are refused
    // outright. A start equal to the size is accepted, as the image model tests show.
    for (quint32 start : {quint32(kImageSize + 1), 0xFFFFFFFCu}) {
        QByteArray image = threeSegments();
        putLe32(image, 0x18, start);
        putLe32(image, 0x08, 0);
        FirmwareOneTrunk fw;
        QCOMPARE(fw.load_FW(writeFile(dir, "sum.sfb", image).toStdString()), 0);
        QCOMPARE(fw.check_legal(), -1);
    }
}

// Cut a valid image short: either the load or the analysis refuses it.
void TestImageFaults::truncated_data()
{
    QTest::addColumn<bool>("enciphered");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("load");
    // Plain images load at any size from 512 bytes, and analysis then catches the cut. An
    // enciphered image also needs its body after byte 512 to be a nonzero whole number of 16-byte
    // blocks. 101488 − 512 = 100976 and 1664 − 512 = 1152 are whole blocks, so those load. Cutting
    // one byte, or leaving no body at all, fails the load.
    QTest::newRow("header only") << false << 512 << 0;
    QTest::newRow("inside the section table") << false << 1000 << 0;
    QTest::newRow("section table only") << false << 1664 << 0;
    QTest::newRow("inside segment 0") << false << 1664 + 100 << 0;
    QTest::newRow("one byte short") << false << kImageSize - 1 << 0;
    QTest::newRow("one block short") << false << kImageSize - 16 << 0;
    QTest::newRow("enciphered, one block short") << true << kImageSize - 16 << 0;
    QTest::newRow("enciphered, section table only") << true << 1664 << 0;
    QTest::newRow("enciphered, one byte short") << true << kImageSize - 1 << -1;
    QTest::newRow("enciphered, header only") << true << 512 << -1;
    // Under 512 bytes, even a plain image fails to load.
    QTest::newRow("inside the header") << false << 300 << -1;
}

void TestImageFaults::truncated()
{
    QFETCH(bool, enciphered);
    QFETCH(int, size);
    QFETCH(int, load);
    QTemporaryDir dir;
    FirmwareOneTrunk fw;
    QCOMPARE(fw.load_FW(writeFile(dir, "cut.sfb", threeSegments(enciphered).left(size)).toStdString()), load);
    // After a failed load, analysis also fails instead of walking whatever the buffer holds.
    QCOMPARE(fw.analyzeFW(), -1);
    verifyNothingServed(fw);
}

// An enciphered body must be whole 16-byte blocks; a plain one need not.
void TestImageFaults::encipheredBodyOfPartialBlock_data()
{
    QTest::addColumn<bool>("enciphered");
    QTest::addColumn<int>("extra");
    QTest::addColumn<int>("load");
    // Trailing bytes past the last segment do not matter as long as the enciphered body stays
    // whole blocks: +16 loads and still yields three segments.
    QTest::newRow("enciphered + 1") << true << 1 << -1;
    QTest::newRow("enciphered + 15") << true << 15 << -1;
    QTest::newRow("enciphered + 16") << true << 16 << 0;
    QTest::newRow("plain + 5") << false << 5 << 0;
}

void TestImageFaults::encipheredBodyOfPartialBlock()
{
    QFETCH(bool, enciphered);
    QFETCH(int, extra);
    QFETCH(int, load);
    QTemporaryDir dir;
    FirmwareOneTrunk fw;
    const QByteArray image = threeSegments(enciphered) + QByteArray(extra, char(0xA5));
    QCOMPARE(fw.load_FW(writeFile(dir, "odd.sfb", image).toStdString()), load);
    if (load == 0)
        QCOMPARE(fw.get_segment_count(SECTION_DOWNLOAD), 3u);
    else
        verifyNothingServed(fw);
}

// A failed load leaves no segments of the image loaded before it.
void TestImageFaults::failedLoadForgetsThePreviousImage()
{
    QTemporaryDir dir;
    const QString good = writeFile(dir, "good.sfb", threeSegments());
    const QByteArray odd = threeSegments(true) + QByteArray(7, '\0');
    // The three bad inputs are: one byte under the 512-byte minimum, an enciphered body 7 bytes
    // past whole blocks, and a missing file.
    const QString paths[] = {writeFile(dir, "short.sfb", QByteArray(511, '\0')), writeFile(dir, "odd.sfb", odd),
                             dir.filePath("missing.sfb")};
    for (const QString& bad : paths) {
        FirmwareOneTrunk fw;
        // A fresh object for each path, loaded with a good image first, so that a failure visibly
        // clears state that was really there.
        QCOMPARE(fw.load_FW(good.toStdString()), 0);
        QCOMPARE(fw.get_segment_count(SECTION_DOWNLOAD), 3u);
        QCOMPARE(fw.load_FW(bad.toStdString()), -1);
        verifyNothingServed(fw);
        // The checksum check fails too, so a failed load leaves nothing that passes as legal.
        QCOMPARE(fw.check_legal(), -1);
    }
}

// A download section seen before an invalid entry is not served either.
void TestImageFaults::invalidLaterSectionForgetsTheDownloadSection()
{
    QByteArray image = threeSegments();
    // Entry 3's type becomes 9 after the download entry, entry 2, has already been read. The whole
    // analysis then fails and drops that entry as well.
    putLe32(image, 512 + 3 * 288, 9);
    QTemporaryDir dir;
    FirmwareOneTrunk fw;
    QCOMPARE(fw.load_FW(writeFile(dir, "late.sfb", image).toStdString()), 0);
    QCOMPARE(fw.analyzeFW(), -1);
    verifyNothingServed(fw);
}

// Up to two patches of a three-segment image with the given segment payload.
void TestImageFaults::downloadSegmentsFit_data()
{
    QTest::addColumn<int>("payload");
    QTest::addColumn<int>("offset1");
    QTest::addColumn<quint32>("value1");
    QTest::addColumn<int>("offset2");
    QTest::addColumn<quint32>("value2");
    QTest::addColumn<int>("result");
    QTest::addColumn<quint32>("bufferLength");
    // Per the rows, three 33280-byte segments or a shorter segment 0 pass and report a buffer of
    // 33280. A segment longer than segment 1, equal segments of another size, and fewer than two
    // segments are all refused. Each refusal expects length 0, its starting value here.
    QTest::newRow("three full segments") << 32768 << -1 << 0u << -1 << 0u << 0 << 33280u;
    QTest::newRow("shorter segment 0") << 32768 << kSlots + 4 << 1000u << -1 << 0u << 0 << 33280u;
    QTest::newRow("segment 0 longer than segment 1") << 32768 << kSlots + 4 << 33296u << -1 << 0u << -1 << 0u;
    // The offset moves back 16 bytes so segment 2 still ends at 101504: it stays inside the file,
    // and only its length is at fault.
    QTest::newRow("segment 2 longer than segment 1")
        << 32768 << kSlots + 16 << quint32(kImageSize - 33296) << kSlots + 20 << 33296u << -1 << 0u;
    QTest::newRow("segments of 33,264 bytes") << 32752 << -1 << 0u << -1 << 0u << -1 << 0u;
    // One payload goes out per segment: 16 bytes of each would be lost.
    QTest::newRow("segments of 33,296 bytes") << 32784 << -1 << 0u << -1 << 0u << -1 << 0u;
    QTest::newRow("only one segment") << 32768 << kDownloadEntry + 4 << 1u << -1 << 0u << -1 << 0u;
    QTest::newRow("no segments") << 32768 << kDownloadEntry + 4 << 0u << -1 << 0u << -1 << 0u;
}

void TestImageFaults::downloadSegmentsFit()
{
    QFETCH(int, payload);
    QFETCH(int, offset1);
    QFETCH(quint32, value1);
    QFETCH(int, offset2);
    QFETCH(quint32, value2);
    QFETCH(int, result);
    QFETCH(quint32, bufferLength);
    QByteArray image = threeSegments(false, quint32(payload));
    if (offset1 >= 0)
        putLe32(image, offset1, value1);
    if (offset2 >= 0)
        putLe32(image, offset2, value2);
    QTemporaryDir dir;
    FirmwareOneTrunk fw;
    FirmWareManager manager(&fw);
    QCOMPARE(manager.load_FW(writeFile(dir, "fit.sfb", image).toStdString()), 0);
    // Analysis accepts every row, so each refusal comes from check_download_segments alone.
    QCOMPARE(manager.analyzeFW(), 0);
    unsigned int length = 0;
    QCOMPARE(manager.check_download_segments(length), result);
    QCOMPARE(length, bufferLength);
}

void TestImageFaults::segmentLongerThanTheBufferIsNotCopied()
{
    QTemporaryDir dir;
    FirmwareOneTrunk fw;
    FirmWareManager manager(&fw);
    QCOMPARE(manager.load_FW(writeFile(dir, "s.sfb", threeSegments()).toStdString()), 0);
    // The 16 bytes beyond one segment are a guard, filled with 0x3C to show any overrun.
    QByteArray out(33280 + 16, char(0x3C));
    // A buffer length of 33279 is one below the segment's 33280, so the call is refused and not
    // one byte of out changes.
    QCOMPARE(manager.get_segment(SECTION_DOWNLOAD, 1, out.data(), 33279), -1);
    QCOMPARE(out, QByteArray(33280 + 16, char(0x3C)));
    QCOMPARE(manager.get_segment(SECTION_DOWNLOAD, 1, out.data(), 33280), 0);
    // The exact length succeeds and the guard stays intact, so exactly 33280 bytes are written.
    QCOMPARE(out.right(16), QByteArray(16, char(0x3C)));
}

void TestImageFaults::managerWithoutImage()
{
    // Without an image, every call fails: -1 for int results, 0xFFFFFFFF for counts and addresses,
    // and an empty product name. check_download_segments leaves length at 5. The image itself
    // answers a wrong section type with 0 instead.
    FirmWareManager manager(nullptr);
    unsigned int length = 5;
    char out[4];
    QCOMPARE(manager.load_FW(), -1);
    QCOMPARE(manager.load_FW(std::string("x.sfb")), -1);
    QCOMPARE(manager.analyzeFW(), -1);
    QCOMPARE(manager.check_legal(), -1);
    QCOMPARE(manager.get_segment_count(SECTION_DOWNLOAD), 0xFFFFFFFFu);
    QCOMPARE(manager.get_download_addr(SECTION_DOWNLOAD), 0xFFFFFFFFu);
    QCOMPARE(manager.get_exe_addr(SECTION_DOWNLOAD), 0xFFFFFFFFu);
    QCOMPARE(manager.get_segment(SECTION_DOWNLOAD, 0, out), -1);
    QCOMPARE(manager.segment_length(SECTION_DOWNLOAD, 0, length), -1);
    QCOMPARE(manager.fw_type("x.sfb"), -1);
    QCOMPARE(manager.product_name(1), std::string());
    QCOMPARE(manager.check_download_segments(length), -1);
    QCOMPARE(length, 5u);
}

QTEST_GUILESS_MAIN(TestImageFaults)
#include "tst_image_faults.moc"
