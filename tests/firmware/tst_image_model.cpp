// Loading, analysing and serving a structured firmware image.
#include "CmdEncryptionDecryption.h"
#include "FirmWareManager.h"
#include "FirmwareOneTrunk.h"
#include "fw_test_support.h"

#include <QtTest>

using namespace fwtest;

namespace {

// Sections 1, 3, 2, 4 and a 40,000-byte payload: two download segments.
constexpr int kTable = 512;
// With sections 1, 3, 2, 4, the download entry (type 3) is the second, at 800.
constexpr int kDownloadEntry = 512 + 288;
constexpr int kFirstSegment = 512 + 4 * 288; // 1664
constexpr int kSegment = 512 + 32768;        // 33280
// 1664 + 2 × 33280 = 68224.
constexpr int kImageSize = kFirstSegment + 2 * kSegment;

// The download and exe addresses differ so that each getter is proved to read its own field.
FwImageOptions layoutOptions()
{
    FwImageOptions o;
    o.product_code = 5;
    o.sections = {1, 3, 2, 4};
    o.download_addr = 0x20000000;
    o.exe_addr = 0x20000400;
    return o;
}

// The segment's own length sizes the buffer. Either failure returns an empty array, which no
// segment here is.
QByteArray segmentOf(FirmwareOneTrunk& fw, unsigned int index)
{
    unsigned int length = 0;
    if (fw.segment_length(SECTION_DOWNLOAD, index, length) != 0)
        return QByteArray();
    QByteArray out(int(length), '\0');
    return fw.get_segment(SECTION_DOWNLOAD, index, out.data()) == 0 ? out : QByteArray();
}

// fw_length sizes the array before copy_fw fills it, so the comparison covers the whole loaded
// buffer.
QByteArray bufferOf(const Firmware& fw)
{
    QByteArray out(int(fw.fw_length()), '\0');
    fw.copy_fw(out.data());
    return out;
}

} // namespace

class TestImageModel : public QObject
{
    Q_OBJECT

private slots:
    void builderWritesTheLayout();
    void modelServesTheLayout();
    void encipheredImageLoadsAsPlain();
    void loadSizes_data();
    void loadSizes();
    void analysis_data();
    void analysis();
    void laterDownloadSectionWins();
    void onlyTheDownloadSectionAnswers();
    void checksum();
    void productNames_data();
    void productNames();
    void productCodeOfAFile();
    void smallerImageReusesTheBuffer();
    void copiesAreIndependent();
    void managerForwardsToItsImage();
};

// Header, section table and segments at their byte offsets.
void TestImageModel::builderWritesTheLayout()
{
    const QByteArray payload = pattern(40000, 21);
    const QByteArray image = buildImage(payload, layoutOptions());
    QCOMPARE(image.size(), 68224);
    // 0x10 is the table offset, 0x14 the section count, 0x18 where the checksum starts, and 0x1C
    // the image size. 0x22 holds the 16-bit product code, and 0x08 the sum of 32-bit words from
    // the checksum start.
    QCOMPARE(le32(image, 0x10), 512u);
    QCOMPARE(le32(image, 0x14), 4u);
    QCOMPARE(le32(image, 0x18), 12u);
    QCOMPARE(le32(image, 0x1C), 68224u);
    QCOMPARE(le16(image, 0x22), quint16(5));
    QCOMPARE(int(image[0x25]), 0);
    QCOMPARE(le32(image, 0x08), wordSum(image, 12));

    const quint32 types[] = {1, 3, 2, 4};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(le32(image, kTable + 288 * i), types[i]);
    // The type-1 entry has no segments; only the download entry gets them.
    QCOMPARE(le32(image, kTable + 4), 0u);
    // The download entry holds the segment count at +4 and the two addresses at +8 and +12.
    // Offset/length slots follow at +128: segment 1 starts at 1664 + 33280 = 34944.
    QCOMPARE(le32(image, kDownloadEntry + 4), 2u);
    QCOMPARE(le32(image, kDownloadEntry + 8), 0x20000000u);
    QCOMPARE(le32(image, kDownloadEntry + 12), 0x20000400u);
    QCOMPARE(le32(image, kDownloadEntry + 128), 1664u);
    QCOMPARE(le32(image, kDownloadEntry + 132), 33280u);
    QCOMPARE(le32(image, kDownloadEntry + 136), 34944u);
    QCOMPARE(le32(image, kDownloadEntry + 140), 33280u);

    // Each segment opens with 512 zero bytes before its payload.
    QCOMPARE(image.mid(1664, 512), QByteArray(512, '\0'));
    QCOMPARE(image.mid(2176, 32768), payload.left(32768));
    // 40000 − 32768 = 7232 payload bytes go into the second segment, then 25536 zero bytes.
    QCOMPARE(image.mid(35456, 7232), payload.mid(32768));
    QCOMPARE(image.mid(35456 + 7232), QByteArray(32768 - 7232, '\0'));
}

void TestImageModel::modelServesTheLayout()
{
    QTemporaryDir dir;
    const QByteArray image = buildImage(pattern(40000, 21), layoutOptions());
    FirmwareOneTrunk fw;
    QCOMPARE(fw.load_FW(writeFile(dir, "fw.sfb", image).toStdString()), 0);
    QCOMPARE(fw.fw_length(), quint32(kImageSize));
    // A plain image sits in the buffer exactly as it was read.
    QCOMPARE(bufferOf(fw), image);
    QCOMPARE(fw.analyzeFW(), 0);
    QCOMPARE(fw.check_legal(), 0);
    QCOMPARE(fw.get_segment_count(SECTION_DOWNLOAD), 2u);
    QCOMPARE(fw.get_download_addr(SECTION_DOWNLOAD), 0x20000000u);
    QCOMPARE(fw.get_exe_addr(SECTION_DOWNLOAD), 0x20000400u);
    // Segments are served with their 512-byte head, as raw slices of the image.
    QCOMPARE(segmentOf(fw, 0), image.mid(1664, 33280));
    QCOMPARE(segmentOf(fw, 1), image.mid(34944, 33280));
    QCOMPARE(fw.fw_dir_path(), std::string());
}

// The body is enciphered with the block operations' key: OpenSSL deciphers
// it, and the loader deciphers it in place to the plain image.
void TestImageModel::encipheredImageLoadsAsPlain()
{
    const QByteArray payload = pattern(70000, 22);
    FwImageOptions o;
    const QByteArray plain = buildImage(payload, o);
    o.encipher = true;
    const QByteArray enciphered = buildImage(payload, o);
    QCOMPARE(enciphered.size(), plain.size());
    QCOMPARE(int(enciphered[0x25]), 1);
    // Only the checksum at 8..11 differs in the first 0x25 bytes; the body from 512 on is
    // enciphered.
    QCOMPARE(enciphered.left(8), plain.left(8));
    QCOMPARE(enciphered.mid(12, 0x25 - 12), plain.mid(12, 0x25 - 12));
    QVERIFY(enciphered.mid(512) != plain.mid(512));
    // Deciphering in ECB mode with the same key gives back the plain body, so blocks are
    // enciphered independently.
    QCOMPARE(opensslEcb(hexTextKey(), enciphered.mid(512), true), plain.mid(512));

    QTemporaryDir dir;
    FirmwareOneTrunk fw;
    QCOMPARE(fw.load_FW(writeFile(dir, "enc.sfb", enciphered).toStdString()), 0);
    // The checksum covers the cipher flag, so it differs from the plain one.
    QByteArray expected = plain;
    expected[0x25] = 1;
    // The stored checksum equals the word sum over the plain body with the flag set, so it is
    // computed before enciphering. It then checks against the buffer the loader has deciphered in
    // place.
    QCOMPARE(le32(enciphered, 8), wordSum(expected, 12));
    putLe32(expected, 8, le32(enciphered, 8));
    // The loader deciphers the body but keeps the file's flag and checksum.
    QCOMPARE(bufferOf(fw), expected);
    QCOMPARE(fw.get_segment_count(SECTION_DOWNLOAD), 3u);
    // 70000 − 65536 = 4464 payload bytes in the third segment, then 28304 zero bytes.
    QCOMPARE(segmentOf(fw, 2).mid(512), payload.mid(65536) + QByteArray(32768 - 4464, '\0'));
    QCOMPARE(fw.check_legal(), 0);
}

void TestImageModel::loadSizes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("result");
    // 512 bytes is the minimum. With the flag set, the body must be at least one 16-byte block: a
    // 512-byte file has no body and fails, while 528 loads.
    QTest::newRow("511 bytes") << 511 << 0 << -1;
    QTest::newRow("512 bytes, plain") << 512 << 0 << 0;
    QTest::newRow("512 bytes, enciphered") << 512 << 1 << -1;
    QTest::newRow("528 bytes, enciphered") << 528 << 1 << 0;
    QTest::newRow("empty") << 0 << 0 << -1;
}

void TestImageModel::loadSizes()
{
    QFETCH(int, size);
    QFETCH(int, flag);
    QFETCH(int, result);
    QByteArray bytes(size, '\0');
    // The flag byte exists only in files longer than 0x25 bytes.
    if (size > 0x25)
        bytes[0x25] = char(flag);
    QTemporaryDir dir;
    FirmwareOneTrunk fw;
    QCOMPARE(fw.load_FW(writeFile(dir, "f.sfb", bytes).toStdString()), result);
}

// Patches of a valid image (sections 1, 3, 2, 4) and the analysis result.
void TestImageModel::analysis_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<int>("result");
    QTest::addColumn<quint32>("segments");
    // Row "valid" rewrites the field with its own value.
    QTest::newRow("valid") << 0x14 << 4u << 0 << 2u;
    // A count of 3 drops the type-4 entry, and the image is refused even though the download entry
    // remains.
    QTest::newRow("section count 3") << 0x14 << 3u << -1 << 0u;
    QTest::newRow("section count 0") << 0x14 << 0u << -1 << 0u;
    // The image-size field at 0x1C may not be below the table offset of 512; equal to it is
    // accepted.
    QTest::newRow("limit below table") << 0x1C << 511u << -1 << 0u;
    QTest::newRow("limit equal to table") << 0x1C << 512u << 0 << 2u;
    // Types 0 and 7 are refused, while 5 and 6 are accepted, wherever they stand in the table.
    QTest::newRow("type 0") << kTable + 2 * 288 << 0u << -1 << 0u;
    QTest::newRow("type 7") << kTable + 3 * 288 << 7u << -1 << 0u;
    QTest::newRow("type 5") << kTable + 2 * 288 << 5u << 0 << 2u;
    QTest::newRow("type 6") << kTable << 6u << 0 << 2u;
    // A download entry with no segments still passes analysis and simply offers none.
    QTest::newRow("download section without segments") << kDownloadEntry + 4 << 0u << 0 << 0u;
}

void TestImageModel::analysis()
{
    QFETCH(int, offset);
    QFETCH(quint32, value);
    QFETCH(int, result);
    QFETCH(quint32, segments);
    QByteArray image = buildImage(pattern(40000, 23), layoutOptions());
    putLe32(image, offset, value);
    QTemporaryDir dir;
    FirmwareOneTrunk fw;
    QCOMPARE(fw.load_FW(writeFile(dir, "a.sfb", image).toStdString()), 0);
    QCOMPARE(fw.analyzeFW(), result);
    QCOMPARE(fw.get_segment_count(SECTION_DOWNLOAD), segments);
}

void TestImageModel::laterDownloadSectionWins()
{
    FwImageOptions o;
    o.sections = {3, 1, 3, 2};
    o.download_addr = 0x2000;
    // Sections 3, 1, 3, 2 hold two download entries, at positions 0 and 2.
    QByteArray image = buildImage(pattern(40000, 24), o);
    // The first type-3 entry gets one segment and its own address.
    putLe32(image, kTable + 4, 1);
    putLe32(image, kTable + 8, 0x1111);
    putLe32(image, kTable + 128, 512);
    putLe32(image, kTable + 132, 16);
    QTemporaryDir dir;
    FirmwareOneTrunk fw;
    QCOMPARE(fw.load_FW(writeFile(dir, "two.sfb", image).toStdString()), 0);
    QCOMPARE(fw.analyzeFW(), 0);
    // The later entry's two segments and address 0x2000 win over 1 segment and 0x1111.
    QCOMPARE(fw.get_segment_count(SECTION_DOWNLOAD), 2u);
    QCOMPARE(fw.get_download_addr(SECTION_DOWNLOAD), 0x2000u);
}

void TestImageModel::onlyTheDownloadSectionAnswers()
{
    QTemporaryDir dir;
    FirmwareOneTrunk fw;
    // analyzeFW is not called: load_FW alone makes the download segments available.
    QCOMPARE(fw.load_FW(writeFile(dir, "q.sfb", buildImage(pattern(40000, 25), layoutOptions())).toStdString()), 0);
    char out[33280];
    unsigned int length = 77;
    for (int t : {0, 1, 2, 4, 5, 6, 7}) {
        const auto type = _SECTION_TYPE(t);
        // Other section types answer 0 for counts and addresses, and -1 for segment calls.
        QCOMPARE(fw.get_segment_count(type), 0u);
        QCOMPARE(fw.get_download_addr(type), 0u);
        QCOMPARE(fw.get_exe_addr(type), 0u);
        QCOMPARE(fw.segment_length(type, 0, length), -1);
        QCOMPARE(fw.get_segment(type, 0, out), -1);
    }
    // Index 2 is past the two segments, so it is refused and length keeps its 77.
    QCOMPARE(fw.segment_length(SECTION_DOWNLOAD, 2, length), -1);
    QCOMPARE(fw.get_segment(SECTION_DOWNLOAD, 2, out), -1);
    QCOMPARE(length, 77u);
    QCOMPARE(fw.segment_length(SECTION_DOWNLOAD, 1, length), 0);
    QCOMPARE(length, 33280u);
}

void TestImageModel::checksum()
{
    QByteArray image = buildImage(pattern(40000, 26), layoutOptions());
    QTemporaryDir dir;
    FirmwareOneTrunk fw;
    QCOMPARE(fw.load_FW(writeFile(dir, "c.sfb", image).toStdString()), 0);
    QCOMPARE(fw.check_legal(), 0);

    QByteArray changed = image;
    // Byte 40000 lies in the first segment's payload, which runs from 2176 to 34944. One flipped
    // bit breaks the sum.
    changed[40000] = char(changed[40000] ^ 0x01);
    QCOMPARE(fw.load_FW(writeFile(dir, "c.sfb", changed).toStdString()), 0);
    QCOMPARE(fw.check_legal(), -1);

    // A checksum start at the end sums nothing: only a zero checksum passes.
    putLe32(image, 0x18, quint32(image.size()));
    putLe32(image, 0x08, 0);
    QCOMPARE(fw.load_FW(writeFile(dir, "c.sfb", image).toStdString()), 0);
    QCOMPARE(fw.check_legal(), 0);
    putLe32(image, 0x08, 1);
    QCOMPARE(fw.load_FW(writeFile(dir, "c.sfb", image).toStdString()), 0);
    QCOMPARE(fw.check_legal(), -1);

    // An unaligned start sums whole words from there; the partial word
    // at the end is left out.
    putLe32(image, 0x18, 13);
    putLe32(image, 0x08, wordSum(image, 13));
    QCOMPARE(fw.load_FW(writeFile(dir, "c.sfb", image).toStdString()), 0);
    QCOMPARE(fw.check_legal(), 0);
    putLe32(image, 0x08, wordSum(image, 12));
    QCOMPARE(fw.load_FW(writeFile(dir, "c.sfb", image).toStdString()), 0);
    QCOMPARE(fw.check_legal(), -1);
}

void TestImageModel::productNames_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    // Codes 1 to 8 have names; 0, 9 and a negative code give an empty string.
    QTest::newRow("0") << 0 << "";
    QTest::newRow("1") << 1 << "R410";
    QTest::newRow("2") << 2 << "R410E";
    QTest::newRow("3") << 3 << "R420";
    QTest::newRow("4") << 4 << "R420E";
    QTest::newRow("5") << 5 << "R510";
    QTest::newRow("6") << 6 << "R510E";
    QTest::newRow("7") << 7 << "R420Q";
    QTest::newRow("8") << 8 << "R410Q";
    QTest::newRow("9") << 9 << "";
    QTest::newRow("-1") << -1 << "";
}

void TestImageModel::productNames()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    FirmwareOneTrunk fw;
    QCOMPARE(QString::fromStdString(fw.product_name(code)), name);
}

// fw_type reads the product code of any file, leaving the loaded image alone.
void TestImageModel::productCodeOfAFile()
{
    QTemporaryDir dir;
    FwImageOptions o;
    // 0xBEEF is above 0x7FFF, yet fw_type returns it as 48879, so the code is read unsigned.
    o.product_code = 0xBEEF;
    const QString other = writeFile(dir, "other.sfb", buildImage(pattern(100, 27), o));
    const QByteArray loaded = buildImage(pattern(40000, 28), layoutOptions());
    FirmwareOneTrunk fw;
    QCOMPARE(fw.load_FW(writeFile(dir, "loaded.sfb", loaded).toStdString()), 0);

    QCOMPARE(fw.fw_type(other.toStdString()), 0xBEEF);
    // A file under 512 bytes has no full header, so fw_type returns -1, the same as for a missing
    // file.
    QCOMPARE(fw.fw_type(writeFile(dir, "short", QByteArray(511, char(1))).toStdString()), -1);
    QCOMPARE(fw.fw_type(dir.filePath("missing").toStdString()), -1);
    // Reading another file's code leaves the loaded buffer and its segments untouched.
    QCOMPARE(bufferOf(fw), loaded);
    QCOMPARE(fw.get_segment_count(SECTION_DOWNLOAD), 2u);
}

void TestImageModel::smallerImageReusesTheBuffer()
{
    QTemporaryDir dir;
    // 90000 payload bytes need three segments, while 100 bytes need one.
    const QByteArray large = buildImage(pattern(90000, 29));
    const QByteArray small = buildImage(pattern(100, 30));
    QVERIFY(small.size() < large.size());
    FirmwareOneTrunk fw;
    QCOMPARE(fw.load_FW(writeFile(dir, "large.sfb", large).toStdString()), 0);
    QCOMPARE(fw.load_FW(writeFile(dir, "small.sfb", small).toStdString()), 0);
    // The buffer keeps the larger length after the smaller load.
    QCOMPARE(fw.fw_length(), quint32(large.size()));
    const QByteArray buffer = bufferOf(fw);
    QCOMPARE(buffer.left(small.size()), small);
    // The smaller image is copied to the front and the rest is zeroed, so nothing of the larger
    // image remains past it.
    QCOMPARE(buffer.mid(small.size()), QByteArray(large.size() - small.size(), '\0'));
    QCOMPARE(fw.get_segment_count(SECTION_DOWNLOAD), 1u);
    QCOMPARE(fw.check_legal(), 0);
}

void TestImageModel::copiesAreIndependent()
{
    QTemporaryDir dir;
    const QByteArray first = buildImage(pattern(40000, 31), layoutOptions());
    FirmwareOneTrunk fw;
    QCOMPARE(fw.load_FW(writeFile(dir, "1.sfb", first).toStdString()), 0);
    FirmwareOneTrunk copy(fw);
    FirmwareOneTrunk assigned;
    // Copy construction and assignment are both taken before fw is reloaded.
    assigned = fw;
    QCOMPARE(fw.load_FW(writeFile(dir, "2.sfb", buildImage(pattern(90000, 32))).toStdString()), 0);

    // Reloading fw with a larger image leaves both copies with the first image and its segments,
    // so they do not share fw's buffer.
    for (FirmwareOneTrunk* c : {&copy, &assigned}) {
        QCOMPARE(c->fw_length(), quint32(first.size()));
        QCOMPARE(bufferOf(*c), first);
        QCOMPARE(c->get_segment_count(SECTION_DOWNLOAD), 2u);
        QCOMPARE(segmentOf(*c, 1), first.mid(34944, 33280));
    }
}

void TestImageModel::managerForwardsToItsImage()
{
    QTemporaryDir dir;
    // Instance returns the same manager on every call, and it comes with an image to forward to.
    FirmWareManager* manager = FirmWareManager::Instance();
    QVERIFY(manager != nullptr);
    QCOMPARE(FirmWareManager::Instance(), manager);
    const QByteArray image = buildImage(pattern(40000, 33), layoutOptions());
    QCOMPARE(manager->load_FW(writeFile(dir, "m.sfb", image).toStdString()), 0);
    QCOMPARE(manager->check_legal(), 0);
    QCOMPARE(manager->get_segment_count(SECTION_DOWNLOAD), 2u);
    QCOMPARE(manager->get_exe_addr(SECTION_DOWNLOAD), 0x20000400u);
    // product_name is forwarded too, with the same names as the image gives.
    QCOMPARE(manager->product_name(7), std::string("R420Q"));
    QByteArray out(33280, '\0');
    QCOMPARE(manager->get_segment(SECTION_DOWNLOAD, 0, out.data()), 0);
    QCOMPARE(out, image.mid(1664, 33280));
}

QTEST_GUILESS_MAIN(TestImageModel)
#include "tst_image_model.moc"
