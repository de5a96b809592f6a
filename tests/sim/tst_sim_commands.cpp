// Command blocks written out byte by byte from the SAT and ATA standards,
// sent to the drive model, and the replies a SATA drive behind the Linux
// SCSI/ATA translation gives for them.
#include "sim_fixture.h"

#include <QtTest>

using namespace simdrive;
using namespace simtest;

namespace {

// Selects the buffer that `replies()` indexes with `offset`: the data buffer or the sense bytes.
// `NoCheck` skips the single-byte check.
enum Where { NoCheck, InData, InSense };

// One row of `kCases`: a CDB given as spaced hex, the direction and buffer length to send it with,
// and every part of the reply that `replies()` compares.
struct CommandCase {
    const char* name;
    const char* cdb;
    SgDirection direction;
    int length;
    int status; // SCSI status
    int key;    // sense key, -1: no sense data
    int asc;
    int ascq;
    int ataStatus; // -1: no ATA Status Return descriptor
    int ataError;
    // The expected count of buffer bytes the reply reports as not transferred. For example, a
    // 512-byte IDENTIFY into a 1024-byte buffer expects 512, and failed data-in cases expect their
    // full length.
    int resid;
    Where where; // one byte of the data or sense to check
    int offset;
    int value;
};

// Short names for the three transfer directions used throughout `kCases`.
constexpr SgDirection kNone = SgDirection::None;
constexpr SgDirection kIn = SgDirection::FromDevice;
constexpr SgDirection kOut = SgDirection::ToDevice;

// Sector 0x10 of the image holds 0x10 bytes, sector 0x01000010 holds 0x77.
const CommandCase kCases[] = {
    {"IDENTIFY DEVICE, PIO data-in, count 1", "85 08 0e 00 00 00 01 00 00 00 00 00 00 40 ec 00", kIn, 512, 0, -1, 0, 0,
     -1, 0, 0, InData, 510, 0xA5},
    {"IDENTIFY DEVICE with count 0 still returns its sector", "85 08 0e 00 00 00 00 00 00 00 00 00 00 40 ec 00", kIn,
     512, 0, -1, 0, 0, -1, 0, 0, InData, 510, 0xA5},
    {"IDENTIFY DEVICE into a larger buffer leaves a residue", "85 08 0e 00 00 00 01 00 00 00 00 00 00 40 ec 00", kIn,
     1024, 0, -1, 0, 0, -1, 0, 512, InData, 510, 0xA5},
    {"IDENTIFY DEVICE sent as non-data is aborted by the drive", "85 06 04 00 00 00 00 00 00 00 00 00 00 40 ec 00",
     kNone, 0, 2, 0x0B, 0, 0, 0x51, 0x04, 0, InSense, 0, 0x72},
    {"IDENTIFY DEVICE into a half sector is aborted", "85 08 0e 00 00 00 01 00 00 00 00 00 00 40 ec 00", kIn, 256, 2,
     0x0B, 0, 0, 0x51, 0x04, 256, NoCheck, 0, 0},
    {"T_DIR clear on a data-in protocol is an invalid CDB field", "85 08 06 00 00 00 01 00 00 00 00 00 00 40 ec 00",
     kIn, 512, 2, 0x05, 0x24, 0, -1, 0, 512, InSense, 17, 2},
    {"T_LENGTH 0 with a data buffer is an invalid CDB field", "85 08 08 00 00 00 01 00 00 00 00 00 00 40 ec 00", kIn,
     512, 2, 0x05, 0x24, 0, -1, 0, 512, InSense, 0, 0x70},
    {"FPDMA protocol is not accepted", "85 18 0e 00 00 00 01 00 00 00 00 00 00 40 60 00", kIn, 512, 2, 0x05, 0x24, 0,
     -1, 0, 512, InSense, 17, 1},
    {"SMART ENABLE OPERATIONS", "85 06 04 00 d8 00 00 00 00 00 4f 00 c2 40 b0 00", kNone, 0, 0, -1, 0, 0, -1, 0, 0,
     NoCheck, 0, 0},
    {"SMART READ DATA: attribute 5 in the first slot", "85 08 0e 00 d0 00 01 00 00 00 4f 00 c2 40 b0 00", kIn, 512, 0,
     -1, 0, 0, -1, 0, 0, InData, 2, 5},
    {"SMART READ DATA without the 4Fh/C2h signature is aborted", "85 08 0e 00 d0 00 01 00 00 00 00 00 00 40 b0 00", kIn,
     512, 2, 0x0B, 0, 0, 0x51, 0x04, 512, NoCheck, 0, 0},
    {"SMART READ THRESHOLDS: threshold of attribute 5", "85 08 0e 00 d1 00 01 00 00 00 4f 00 c2 40 b0 00", kIn, 512, 0,
     -1, 0, 0, -1, 0, 0, InData, 3, 10},
    {"SMART RETURN STATUS with CK_COND returns the registers", "85 06 24 00 da 00 00 00 00 00 4f 00 c2 40 b0 00", kNone,
     0, 2, 0x01, 0x00, 0x1D, 0x50, 0x00, 0, InSense, 8 + 11, 0xC2},
    {"vendor FD page: FDh/D2h at LBA 55B6h, UDMA data-in", "85 14 0e 00 d2 00 01 00 b6 00 55 00 00 40 fd 00", kIn, 512,
     0, -1, 0, 0, -1, 0, 0, InData, 3, 0x4C},
    {"vendor FD page: filler after the described bytes", "85 14 0e 00 d2 00 01 00 b6 00 55 00 00 40 fd 00", kIn, 512, 0,
     -1, 0, 0, -1, 0, 0, InData, 300, 0xA5},
    {"vendor FDh at another LBA is aborted", "85 14 0e 00 d2 00 01 00 b7 00 55 00 00 40 fd 00", kIn, 512, 2, 0x0B, 0, 0,
     0x51, 0x04, 512, NoCheck, 0, 0},
    {"vendor FDh sent as PIO is aborted", "85 08 0e 00 d2 00 01 00 b6 00 55 00 00 40 fd 00", kIn, 512, 2, 0x0B, 0, 0,
     0x51, 0x04, 512, NoCheck, 0, 0},
    {"READ DMA EXT, DMA protocol", "85 0d 0e 00 00 00 01 00 10 00 00 00 00 40 25 00", kIn, 512, 0, -1, 0, 0, -1, 0, 0,
     InData, 0, 0x10},
    {"READ DMA takes LBA 27:24 from the device byte", "85 14 0e 00 00 00 01 00 10 00 00 00 00 41 c8 00", kIn, 512, 0,
     -1, 0, 0, -1, 0, 0, InData, 0, 0x77},
    {"READ DMA EXT without EXTEND ignores LBA 31:24", "85 14 0e 00 00 00 01 01 10 00 00 00 00 40 25 00", kIn, 512, 0,
     -1, 0, 0, -1, 0, 0, InData, 0, 0x10},
    {"READ DMA EXT with EXTEND reads LBA 31:24 from byte 7", "85 15 0e 00 00 00 01 01 10 00 00 00 00 40 25 00", kIn,
     512, 0, -1, 0, 0, -1, 0, 0, InData, 0, 0x77},
    {"READ DMA EXT past the last sector: ID not found", "85 15 0e 00 00 00 01 02 00 00 00 00 00 40 25 00", kIn, 512, 2,
     0x05, 0x21, 0x00, 0x51, 0x10, 512, InSense, 8 + 2, 0x01},
    {"READ DMA without the LBA bit is aborted", "85 14 0e 00 00 00 01 00 10 00 00 00 00 00 c8 00", kIn, 512, 2, 0x0B, 0,
     0, 0x51, 0x04, 512, NoCheck, 0, 0},
    {"READ DMA sent as PIO data-in is aborted", "85 08 0e 00 00 00 01 00 10 00 00 00 00 40 c8 00", kIn, 512, 2, 0x0B, 0,
     0, 0x51, 0x04, 512, NoCheck, 0, 0},
    {"WRITE DMA with data read from the device is an invalid field", "85 16 06 00 00 00 01 00 10 00 00 00 00 40 ca 00",
     kIn, 512, 2, 0x05, 0x24, 0, -1, 0, 512, NoCheck, 0, 0},
    {"READ LOG EXT of the log directory", "85 09 0e 00 00 00 01 00 00 00 00 00 00 40 2f 00", kIn, 512, 0, -1, 0, 0, -1,
     0, 0, InData, 2 * 0x80, 16},
    {"READ LOG EXT of a log the drive lacks is aborted", "85 09 0e 00 00 00 01 00 30 00 00 00 00 40 2f 00", kIn, 512, 2,
     0x0B, 0, 0, 0x51, 0x04, 512, NoCheck, 0, 0},
    {"READ LOG EXT of zero pages is aborted", "85 09 0e 00 00 00 00 00 80 00 00 00 00 40 2f 00", kIn, 512, 2, 0x0B, 0,
     0, 0x51, 0x04, 512, NoCheck, 0, 0},
    {"FLUSH CACHE EXT", "85 07 04 00 00 00 00 00 00 00 00 00 00 40 ea 00", kNone, 0, 0, -1, 0, 0, -1, 0, 0, NoCheck, 0,
     0},
    {"an unknown ATA command (NOP) is aborted", "85 06 04 00 00 00 00 00 00 00 00 00 00 40 00 00", kNone, 0, 2, 0x0B, 0,
     0, 0x51, 0x04, 0, NoCheck, 0, 0},
    {"READ(10)", "28 00 00 00 00 10 00 00 01 00", kIn, 512, 0, -1, 0, 0, -1, 0, 0, InData, 511, 0x10},
    {"READ(16) with a 25-bit LBA", "88 00 00 00 00 00 01 00 00 10 00 00 00 01 00 00", kIn, 512, 0, -1, 0, 0, -1, 0, 0,
     InData, 0, 0x77},
    {"READ(10) past the end: LBA out of range", "28 00 02 00 00 00 00 00 01 00", kIn, 512, 2, 0x05, 0x21, 0x00, -1, 0,
     512, InSense, 0, 0x70},
    {"READ(10) of zero blocks moves nothing", "28 00 00 00 00 10 00 00 00 00", kIn, 512, 0, -1, 0, 0, -1, 0, 512,
     NoCheck, 0, 0},
    {"WRITE(10) with data read from the device is refused", "2a 00 00 00 00 10 00 00 01 00", kIn, 512, 2, 0x05, 0x24, 0,
     -1, 0, 512, NoCheck, 0, 0},
    {"TEST UNIT READY", "00 00 00 00 00 00", kNone, 0, 0, -1, 0, 0, -1, 0, 0, NoCheck, 0, 0},
    {"INQUIRY reports an ATA disk", "12 00 00 00 24 00", kIn, 36, 0, -1, 0, 0, -1, 0, 0, InData, 8, 'A'},
    {"MODE SENSE(10) is an invalid operation code", "5a 00 3f 00 00 00 00 00 ff 00", kIn, 255, 2, 0x05, 0x20, 0x00, -1,
     0, 255, NoCheck, 0, 0},
};

} // namespace

// Qt data-driven tests: each `*_data` slot adds named rows, and the slot of the same name without
// `_data` runs once per row, reading the columns with `QFETCH`.
class SimCommands : public QObject
{
    Q_OBJECT

private slots:
    void replies_data();
    void replies();
    void writesReachTheMedia_data();
    void writesReachTheMedia();
};

void SimCommands::replies_data()
{
    QTest::addColumn<int>("index");
    // The row count comes from the array size, so a new entry in `kCases` becomes a test row with
    // no other change. Each row carries only its index, and the case name becomes the row name.
    for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i)
        QTest::newRow(kCases[i].name) << static_cast<int>(i);
}

void SimCommands::replies()
{
    QFETCH(int, index);
    const CommandCase& c = kCases[index];
    // A fresh drive is created for every row, so no case sees state left by another.
    DriveFixture fixture;
    QVERIFY(fixture.create());
    // Two sectors far apart get distinct fill bytes. A read that honours the high LBA bits sees
    // 0x77 from sector 0x01000010, while one that drops them lands on sector 0x10 and sees 0x10;
    // the READ DMA EXT cases with and without EXTEND rely on this.
    QVERIFY(fixture.fillImageSector(0x10, 0x10));
    QVERIFY(fixture.fillImageSector(0x01000010, 0x77));

    std::vector<uint8_t> data(static_cast<size_t>(c.length), 0);
    const SgReply reply = fixture.send(c.cdb, c.direction, &data);

    QCOMPARE(int(reply.status), c.status);
    // The masked status is expected to be the SCSI status shifted right by one: status 2 gives 1,
    // and status 0 gives 0.
    QCOMPARE(int(reply.maskedStatus), c.status >> 1);
    // A driver status of 0x08 is expected exactly when the SCSI status is 2; every other case
    // expects 0.
    QCOMPARE(int(reply.driverStatus), c.status == 2 ? 0x08 : 0x00);
    QCOMPARE(int(reply.hostStatus), 0);
    QCOMPARE(reply.resid, c.resid);
    // This is compared even when `key` is -1, so a case that expects no sense fails if the reply
    // carries a sense key.
    QCOMPARE(senseKey(reply.sense), c.key);
    if (c.key >= 0) {
        QCOMPARE(senseAsc(reply.sense), c.asc);
        QCOMPARE(senseAscq(reply.sense), c.ascq);
    }
    const std::vector<uint8_t> descriptor = ataDescriptor(reply.sense);
    // A negative `ataStatus` requires that no ATA Status Return descriptor be found. Otherwise the
    // descriptor must be 14 bytes, with the ATA status at byte 13 and the error at byte 3.
    if (c.ataStatus < 0) {
        QVERIFY(descriptor.empty());
    } else {
        QCOMPARE(descriptor.size(), size_t(14));
        QCOMPARE(int(descriptor[13]), c.ataStatus);
        QCOMPARE(int(descriptor[3]), c.ataError);
    }
    // The reference is bound before the `NoCheck` test, but it is only indexed after `QVERIFY` has
    // confirmed the offset lies inside it. A reply shorter than the expected offset therefore
    // fails the case instead of reading out of range.
    const std::vector<uint8_t>& where = c.where == InSense ? reply.sense : data;
    if (c.where != NoCheck) {
        QVERIFY(size_t(c.offset) < where.size());
        QCOMPARE(int(where[size_t(c.offset)]), c.value);
    }
}

// Each row writes one sector with one command and reads it back with a different command.
void SimCommands::writesReachTheMedia_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("read");
    // A row with lba 0 is checked by read-back alone, as the WRITE LOG EXT row is.
    QTest::addColumn<qulonglong>("lba"); // where the sector lands in the image, 0: not in the image

    QTest::newRow("WRITE DMA, 28-bit, UDMA data-out")
        << "85 16 06 00 00 00 01 00 20 00 00 00 00 40 ca 00"
        << "85 14 0e 00 00 00 01 00 20 00 00 00 00 40 c8 00" << qulonglong(0x20);
    QTest::newRow("WRITE DMA EXT, DMA protocol")
        << "85 0d 06 00 00 00 01 00 21 00 00 00 01 40 35 00"
        << "85 0d 0e 00 00 00 01 00 21 00 00 00 01 40 25 00" << qulonglong(0x010021);
    QTest::newRow("WRITE SECTORS EXT, PIO data-out")
        << "85 0b 06 00 00 00 01 00 22 00 00 00 00 40 34 00"
        << "85 09 0e 00 00 00 01 00 22 00 00 00 00 40 24 00" << qulonglong(0x22);
    QTest::newRow("WRITE(16) and READ(10)") << "8a 00 00 00 00 00 00 00 00 23 00 00 00 01 00 00"
                                            << "28 00 00 00 00 23 00 00 01 00" << qulonglong(0x23);
    QTest::newRow("WRITE LOG EXT to vendor log A5h page 2")
        << "85 0b 06 00 00 00 01 00 a5 00 02 00 00 40 3f 00"
        << "85 09 0e 00 00 00 01 00 a5 00 02 00 00 40 2f 00" << qulonglong(0);
}

void SimCommands::writesReachTheMedia()
{
    QFETCH(QString, write);
    QFETCH(QString, read);
    QFETCH(qulonglong, lba);
    DriveFixture fixture;
    QVERIFY(fixture.create());
    std::vector<uint8_t> sector(512);
    // The pattern is `i * 7 + 3` truncated to 8 bits: byte 0 is 3, byte 1 is 10, byte 36 is 255
    // and byte 37 is 6. Neighbouring bytes differ, so a shifted or misplaced transfer shows up in
    // the comparison.
    for (size_t i = 0; i < sector.size(); ++i)
        sector[i] = static_cast<uint8_t>(i * 7 + 3);

    // `sendOut` sends the sector as data-out; only the SCSI status of the write is checked before
    // the read-back.
    QCOMPARE(int(fixture.sendOut(write.toStdString(), sector).status), 0);
    std::vector<uint8_t> back(512, 0);
    const SgReply reply = fixture.send(read.toStdString(), SgDirection::FromDevice, &back);
    QCOMPARE(int(reply.status), 0);
    QCOMPARE(back, sector);
    if (lba != 0)
        QCOMPARE(fixture.imageSector(lba), sector);
}

// Generates a `main` that runs the tests without a GUI application. The `.moc` include is needed
// because the `Q_OBJECT` class is declared in this `.cpp` file.
QTEST_GUILESS_MAIN(SimCommands)
#include "tst_sim_commands.moc"
