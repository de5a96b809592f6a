// The image builder's command line: the images it writes load in the
// image model, and bad options leave no image behind.
#include "FirmwareOneTrunk.h"
#include "fw_test_support.h"

#include <QtTest>

using namespace fwtest;

namespace {

// Runs the built tool at MORVIK_FWIMAGE_PATH and waits up to 30 seconds. A timeout or crash
// returns -1 so it cannot be taken for the tool's exit codes of 0, 1 or 2. Standard output is kept
// only when out is given.
int runTool(const QStringList& args, QByteArray* out = nullptr)
{
    QProcess tool;
    tool.start(QStringLiteral(MORVIK_FWIMAGE_PATH), args);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit)
        return -1;
    if (out)
        *out = tool.readAllStandardOutput();
    return tool.exitCode();
}

} // namespace

class TestFwImageTool : public QObject
{
    Q_OBJECT

private slots:
    void buildsALoadableImage_data();
    void buildsALoadableImage();
    void refusesBadInput_data();
    void refusesBadInput();
    void help();
};

void TestFwImageTool::buildsALoadableImage_data()
{
    QTest::addColumn<bool>("encipher");
    QTest::newRow("plain") << false;
    QTest::newRow("enciphered") << true;
}

void TestFwImageTool::buildsALoadableImage()
{
    QFETCH(bool, encipher);
    QTemporaryDir dir;
    const QByteArray payload = pattern(70000, 51);
    const QString in = writeFile(dir, "payload.bin", payload);
    const QString out = dir.filePath("out.sfb");
    // Sections 2,3,1,4 put the download entry, type 3, second in the table. The download address
    // is given in hex and the exe address in decimal, and both forms are parsed.
    QStringList args{"-p", "3", "-s", "2,3,1,4", "-n", "3", "--download-addr", "0x1000", "--exe-addr", "8192", in, out};
    if (encipher)
        args.prepend("--encipher");
    QCOMPARE(runTool(args), 0);

    const QByteArray image = readFile(out);
    // The image is 512 header bytes, four 288-byte section entries, then three segments of 512 +
    // 32768 bytes: 1664 + 99840 = 101504.
    QCOMPARE(image.size(), 1664 + 3 * 33280);
    // Byte 0x25 is the cipher flag.
    QCOMPARE(int(image[0x25]), encipher ? 1 : 0);
    FirmwareOneTrunk fw;
    // fw_type reads the product code given with -p back from the file.
    QCOMPARE(fw.fw_type(out.toStdString()), 3);
    QCOMPARE(fw.load_FW(out.toStdString()), 0);
    QCOMPARE(fw.analyzeFW(), 0);
    QCOMPARE(fw.check_legal(), 0);
    QCOMPARE(fw.get_segment_count(SECTION_DOWNLOAD), 3u);
    QCOMPARE(fw.get_download_addr(SECTION_DOWNLOAD), 0x1000u);
    QCOMPARE(fw.get_exe_addr(SECTION_DOWNLOAD), 8192u);
    // The 70000 payload bytes are spread over 3 × 32768 = 98304 bytes, with 28304 zero bytes at
    // the end. In the enciphered row the loader has already deciphered them, so both rows compare
    // against the plain payload.
    const QByteArray padded = payload + QByteArray(3 * 32768 - payload.size(), '\0');
    for (unsigned int i = 0; i < 3; ++i) {
        QByteArray segment(33280, '\0');
        QCOMPARE(fw.get_segment(SECTION_DOWNLOAD, i, segment.data()), 0);
        // Each segment begins with 512 bytes before its share of the payload.
        QCOMPARE(segment.mid(512), padded.mid(int(i) * 32768, 32768));
    }
}

void TestFwImageTool::refusesBadInput_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("payloadSize");
    QTest::addColumn<int>("exitCode");
    // Exit code 1 marks options that fail to parse or are out of range: a product code above
    // 65535, a negative one, more than 20 segments, or non-numeric sections. Exit code 2 marks
    // options that parse but still describe an image that cannot be built.
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 100 << 1;
    QTest::newRow("product code too large") << QStringList{"-p", "65536"} << 100 << 1;
    QTest::newRow("negative product code") << QStringList{"-p", "-1"} << 100 << 1;
    QTest::newRow("21 segments") << QStringList{"-n", "21"} << 100 << 1;
    QTest::newRow("sections not numbers") << QStringList{"-s", "1,x,3,4"} << 100 << 1;
    QTest::newRow("three sections") << QStringList{"-s", "1,2,3"} << 100 << 2;
    QTest::newRow("section type 7") << QStringList{"-s", "1,2,3,7"} << 100 << 2;
    QTest::newRow("no download section") << QStringList{"-s", "1,2,4,5"} << 100 << 2;
    // One segment holds only 32768 payload bytes, so 32769 bytes do not fit.
    QTest::newRow("payload larger than the segments") << QStringList{"-n", "1"} << 32769 << 2;
    // With the default segment count, this payload would need 21 segments, which is one above the
    // limit.
    QTest::newRow("payload of 21 segments") << QStringList{} << 20 * 32768 + 1 << 2;
    // 100 is not a multiple of 16.
    QTest::newRow("segment payload not whole blocks") << QStringList{"--segment-payload", "100"} << 100 << 2;
}

void TestFwImageTool::refusesBadInput()
{
    QFETCH(QStringList, options);
    QFETCH(int, payloadSize);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const QString out = dir.filePath("out.sfb");
    QCOMPARE(runTool(options + QStringList{writeFile(dir, "p.bin", pattern(payloadSize)), out}), exitCode);
    // Every refusal must leave no output file behind, not even a partial one.
    QVERIFY(!QFile::exists(out));
}

void TestFwImageTool::help()
{
    QByteArray out;
    QCOMPARE(runTool({"--help"}, &out), 0);
    QVERIFY(out.startsWith("usage: morvik-fwimage"));
    // No arguments at all is a usage error (1), while a missing input file is an input error (2).
    QCOMPARE(runTool({}), 1);
    QTemporaryDir dir;
    QCOMPARE(runTool({dir.filePath("missing.bin"), dir.filePath("out.sfb")}), 2);
    QVERIFY(!QFile::exists(dir.filePath("out.sfb")));
}

QTEST_GUILESS_MAIN(TestFwImageTool)
#include "tst_fwimage_tool.moc"
