// DOWNLOAD MICROCODE on the drive: pieces collected at their offsets into the
// received-firmware file, ABORT for pieces that do not fit.
#include "bytes.h"
#include "sim_fixture.h"

#include "text_values.h"

#include <QtTest>

using namespace simdrive;
using namespace simtest;

namespace {

// Checks how the simulated drive's DOWNLOAD MICROCODE handling puts pieces together. Each piece
// must start where the stored firmware ends, or at offset 0 to start over. Anything else is
// refused with an ATA abort, and the stored bytes and piece count stay as they were. downloadCdb
// builds each piece as an ATA PASS-THROUGH(16) command block and pattern fills it, so every test
// can rebuild the bytes it expects and compare them with receivedFirmware and firmwarePieces. Each
// test makes its own DriveFixture, so no download state carries from one test to the next.
std::vector<uint8_t> pattern(size_t length, uint8_t seed)
{
    const QByteArray bytes = testing::firmwarePattern(static_cast<int>(length), seed);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// DOWNLOAD MICROCODE in an ATA PASS-THROUGH(16), 48-bit PIO data-out:
// Feature = subcommand, Count (7:0) and LBA (7:0) = block count, LBA (23:8) = block offset.
std::string downloadCdb(uint8_t subcommand, uint32_t offset, uint32_t blocks)
{
    // Byte 6 takes the low byte of the block count and byte 8 its high byte; byte 10 takes the low
    // byte of the offset and byte 12 the next one. For 67 blocks at 128 this gives 43h at byte 6
    // and 80h at byte 10, the block sent in collectsPiecesWithAShortLastOne; 513 blocks give 01h
    // and 02h. Bits above the second byte are dropped.
    const uint8_t cdb[16] = {0x85,
                             0x0B,
                             0x06,
                             0x00,
                             subcommand,
                             0x00,
                             uint8_t(blocks),
                             0x00,
                             uint8_t(blocks >> 8),
                             0x00,
                             uint8_t(offset),
                             0x00,
                             uint8_t(offset >> 8),
                             0x40,
                             0x92,
                             0x00};
    return toHex(cdb, sizeof cdb);
}

// A piece as the tests place it: offset and length in 512-byte blocks, the units the command block
// carries.
struct Piece {
    uint32_t offset;
    uint32_t blocks;
};

SgReply sendPiece(DriveFixture& f, const Piece& p, uint8_t subcommand = 0x03)
{
    // The data is exactly blocks × 512 bytes, seeded with the offset's low byte, so pieces at
    // different offsets differ and a test can rebuild any stored piece with pattern(blocks * 512,
    // offset).
    return f.sendOut(downloadCdb(subcommand, p.offset, p.blocks), pattern(size_t(p.blocks) * 512, uint8_t(p.offset)));
}

} // namespace

// Registers the vector so QTest can hold it in a data column and QFETCH can read it back.
Q_DECLARE_METATYPE(std::vector<Piece>)

class SimMicrocode : public QObject
{
    Q_OBJECT

private slots:
    void collectsPiecesWithAShortLastOne();
    void acceptsTheThreeEncodings_data();
    void acceptsTheThreeEncodings();
    void abortsPiecesThatDoNotFit_data();
    void abortsPiecesThatDoNotFit();
    void anAbortedPieceLeavesTheDownloadGoing();
    void offsetZeroStartsAgain();
    void activation();
};

// A 100,000-byte image in 64 KiB pieces: 128 blocks at 0, then the last
// 34,464 bytes as 67 blocks at 128 (the 160 bytes past the blocks stay behind).
void SimMicrocode::collectsPiecesWithAShortLastOne()
{
    DriveFixture f;
    QVERIFY(f.create());
    const std::vector<uint8_t> image = pattern(100000, 7);
    const std::vector<uint8_t> first(image.begin(), image.begin() + 65536);
    const std::vector<uint8_t> last(image.begin() + 65536, image.end());

    SgReply reply = f.sendOut("85 0b 06 00 03 00 80 00 00 00 00 00 00 40 92 00", first);
    QCOMPARE(int(reply.status), 0);
    QCOMPARE(reply.resid, 0);
    reply = f.sendOut("85 0b 06 00 03 00 43 00 00 00 80 00 00 40 92 00", last);
    QCOMPARE(int(reply.status), 0);
    QCOMPARE(reply.resid, 160);

    QCOMPARE(f.drive().firmwarePieces(), 2u);
    // The stored firmware ends at 65,536 + 67 × 512 = 99,840 bytes, short of the image's 100,000.
    QCOMPARE(f.drive().receivedFirmware(), std::vector<uint8_t>(image.begin(), image.begin() + 65536 + 67 * 512));
}

void SimMicrocode::acceptsTheThreeEncodings_data()
{
    QTest::addColumn<QString>("cdb");
    QTest::addColumn<int>("bytes");
    // 48-bit form with block count 64 in Count (7:0), offsets 0, 64 and 128 in LBA (15:8)
    QTest::newRow("48-bit, 64 blocks at 0") << "85 0b 06 00 03 00 40 00 00 00 00 00 00 40 92 00" << 32768;
    // 28-bit form, block count 256: Count (7:0) = 0, LBA (7:0) = 1
    QTest::newRow("28-bit, 256 blocks at 0") << "85 0a 06 00 03 00 00 00 01 00 00 00 00 40 92 00" << 131072;
    // subcommand 0Eh (offsets, deferred activation)
    QTest::newRow("subcommand 0Eh, 8 blocks at 0") << "85 0b 06 00 0e 00 08 00 00 00 00 00 00 40 92 00" << 4096;
}

void SimMicrocode::acceptsTheThreeEncodings()
{
    QFETCH(QString, cdb);
    QFETCH(int, bytes);
    DriveFixture f;
    QVERIFY(f.create());
    const std::vector<uint8_t> piece = pattern(size_t(bytes), 3);
    // The row's byte count matches its block count, so status 0 and the whole piece stored show
    // that each encoding was read to the same length.
    QCOMPARE(int(f.sendOut(cdb.toStdString(), piece).status), 0);
    QCOMPARE(f.drive().receivedFirmware(), piece);
}

void SimMicrocode::abortsPiecesThatDoNotFit_data()
{
    QTest::addColumn<std::vector<Piece>>("accepted");
    QTest::addColumn<QString>("bad");  // CDB of the refused piece
    QTest::addColumn<int>("badBytes"); // bytes sent with it

    const std::vector<Piece> none;
    // Two full pieces end at block 256, so 256 is the only offset besides 0 the next piece may
    // take; the rows below try 384 and 128, and 256 after a 67-block short piece that ends at 195.
    const std::vector<Piece> two = {{0, 128}, {128, 128}};
    QTest::newRow("first piece not at offset 0") << none << QString::fromStdString(downloadCdb(3, 64, 64)) << 32768;
    QTest::newRow("offset skips ahead") << two << QString::fromStdString(downloadCdb(3, 384, 64)) << 32768;
    QTest::newRow("offset repeats the previous piece")
        << two << QString::fromStdString(downloadCdb(3, 128, 128)) << 65536;
    QTest::newRow("piece placed as if the short piece were full")
        << std::vector<Piece>{{0, 128}, {128, 67}} << QString::fromStdString(downloadCdb(3, 256, 16)) << 8192;
    // The accepted pieces end at block 511; two more reach 513, the same total as the single
    // 513-block piece in the next row.
    QTest::newRow("piece runs past the largest firmware size")
        << std::vector<Piece>{{0, 128}, {128, 128}, {256, 128}, {384, 127}}
        << QString::fromStdString(downloadCdb(3, 511, 2)) << 1024;
    QTest::newRow("single piece larger than the largest firmware")
        << none << QString::fromStdString(downloadCdb(3, 0, 513)) << 513 * 512;
    QTest::newRow("block count 0") << two << QString::fromStdString(downloadCdb(3, 256, 0)) << 0;
    // 64 blocks need 32,768 bytes, and one byte fewer is sent.
    QTest::newRow("data shorter than the block count")
        << two << QString::fromStdString(downloadCdb(3, 256, 64)) << 32767;
    QTest::newRow("unknown subcommand 05h") << two << QString::fromStdString(downloadCdb(5, 256, 64)) << 32768;
}

void SimMicrocode::abortsPiecesThatDoNotFit()
{
    QFETCH(std::vector<Piece>, accepted);
    QFETCH(QString, bad);
    QFETCH(int, badBytes);
    DriveFixture f;
    QVERIFY(f.create());
    // Builds the accepted state with sendPiece's default subcommand 03h; each of these must
    // succeed before the bad piece is tried.
    for (const Piece& p : accepted)
        QCOMPARE(int(sendPiece(f, p).status), 0);
    const std::vector<uint8_t> before = f.drive().receivedFirmware();

    const SgReply reply = f.sendOut(bad.toStdString(), pattern(size_t(badBytes), 0x99));
    // Status 2 is CHECK CONDITION; the ATA descriptor in the sense data must carry error 04h
    // (abort) and status 51h.
    QCOMPARE(int(reply.status), 2);
    const std::vector<uint8_t> ata = ataDescriptor(reply.sense);
    QCOMPARE(ata.size(), size_t(14));
    QCOMPARE(int(ata[3]), 0x04);
    QCOMPARE(int(ata[13]), 0x51);
    QCOMPARE(f.drive().receivedFirmware(), before);
    QCOMPARE(f.drive().firmwarePieces(), unsigned(accepted.size()));
}

void SimMicrocode::anAbortedPieceLeavesTheDownloadGoing()
{
    DriveFixture f;
    QVERIFY(f.create());
    QCOMPARE(int(sendPiece(f, {0, 64}).status), 0);
    // Offset 128 skips past the 64 blocks stored, so it aborts. The next piece at 64 still fits,
    // which shows the abort did not move the point where the download continues.
    QCOMPARE(int(sendPiece(f, {128, 64}).status), 2);
    QCOMPARE(int(sendPiece(f, {64, 64}).status), 0);
    std::vector<uint8_t> expected = pattern(64 * 512, 0);
    const std::vector<uint8_t> second = pattern(64 * 512, 64);
    expected.insert(expected.end(), second.begin(), second.end());
    QCOMPARE(f.drive().receivedFirmware(), expected);
}

void SimMicrocode::offsetZeroStartsAgain()
{
    DriveFixture f;
    QVERIFY(f.create());
    QCOMPARE(int(sendPiece(f, {0, 128}).status), 0);
    QCOMPARE(int(sendPiece(f, {128, 128}).status), 0);
    // A piece at offset 0 drops the 256 blocks collected before and starts a new image of one
    // piece.
    QCOMPARE(int(sendPiece(f, {0, 16}).status), 0);
    QCOMPARE(f.drive().receivedFirmware(), pattern(16 * 512, 0));
    QCOMPARE(f.drive().firmwarePieces(), 1u);
}

// Subcommand 0Fh activates what was received; it moves no data.
void SimMicrocode::activation()
{
    const char* const activate = "85 06 04 00 0f 00 00 00 00 00 00 00 00 40 92 00";
    DriveFixture f;
    QVERIFY(f.create());
    // With nothing downloaded, activation is aborted; after one piece sent with 0Eh it succeeds.
    QCOMPARE(int(f.sendNoData(activate).status), 2);
    QCOMPARE(int(sendPiece(f, {0, 8}, 0x0E).status), 0);
    QCOMPARE(int(f.sendNoData(activate).status), 0);
}

QTEST_GUILESS_MAIN(SimMicrocode)
#include "tst_sim_microcode.moc"
