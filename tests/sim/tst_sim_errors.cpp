// Failure injection (rejected commands, unreadable sectors, commands that
// run into their timeout), the sense data errors come back with, and the
// command log that records what reached the drive.
#include "bytes.h"
#include "sim_fixture.h"

#include <QtTest>

using namespace simdrive;
using namespace simtest;

namespace {

// Three commands shared by several tests: IDENTIFY is data-in, SET PASSWORD is data-out, and SMART
// ENABLE is no-data.
const char* const kIdentify = "85 08 0e 00 00 00 01 00 00 00 00 00 00 40 ec 00";
const char* const kSetPassword = "85 0b 06 00 00 00 00 00 00 00 00 00 00 40 f1 00";
const char* const kSmartEnable = "85 06 04 00 d8 00 00 00 00 00 4f 00 c2 40 b0 00";

} // namespace

class SimErrors : public QObject
{
    Q_OBJECT

private slots:
    void rejectInjection_data();
    void rejectInjection();
    void badSectors_data();
    void badSectors();
    void writesToBadSectorsSucceed();
    void timeoutInjection();
    void injectionsAddedAndCleared();
    void commandLog();
};

// The injection text is placed after `reject = ` in the drive description. Rows pair a command
// that matches an injection with one that differs only in subcommand, LBA or opcode.
void SimErrors::rejectInjection_data()
{
    QTest::addColumn<QString>("injection");
    QTest::addColumn<QString>("cdb");
    QTest::addColumn<bool>("rejected");

    QTest::newRow("SMART ENABLE OPERATIONS rejected") << "ata:B0/D8" << kSmartEnable << true;
    QTest::newRow("other SMART subcommands pass") << "ata:B0/D8"
                                                  << "85 08 0e 00 d0 00 01 00 00 00 4f 00 c2 40 b0 00" << false;
    QTest::newRow("READ DMA at 4C37h rejected") << "ata:C8@4C37"
                                                << "85 14 0e 00 00 00 01 00 37 00 4c 00 00 40 c8 00" << true;
    QTest::newRow("READ DMA at 6A1Dh passes") << "ata:C8@4C37"
                                              << "85 14 0e 00 00 00 01 00 1d 00 6a 00 00 40 c8 00" << false;
    QTest::newRow("IDENTIFY DEVICE rejected") << "ata:EC" << kIdentify << true;
    QTest::newRow("READ(10) at 4C37h rejected") << "scsi:28@4C37"
                                                << "28 00 00 00 4c 37 00 00 01 00" << true;
    QTest::newRow("READ(10) elsewhere passes") << "scsi:28@4C37"
                                               << "28 00 00 00 4c 38 00 00 01 00" << false;
}

void SimErrors::rejectInjection()
{
    QFETCH(QString, injection);
    QFETCH(QString, cdb);
    QFETCH(bool, rejected);
    DriveFixture f;
    QVERIFY(f.create("reject = " + injection.toStdString() + "\n"));
    std::vector<uint8_t> data(512, 0);
    // The direction is chosen from the CDB prefix: `85 06` rows go as no-data, and every other row
    // reads into the 512-byte buffer.
    const bool hasData = !cdb.startsWith("85 06");
    const SgReply reply = f.send(cdb.toStdString(), hasData ? SgDirection::FromDevice : SgDirection::None, &data);
    QCOMPARE(int(reply.status), rejected ? 2 : 0);
    QCOMPARE(int(reply.hostStatus), 0);
    // Commands that pass are only checked for GOOD status and host status 0.
    if (!rejected)
        return;
    // A rejected command looks like a drive abort: CHECK CONDITION, driver status 0x08 and sense
    // key 0x0B, as in the abort cases of the command table.
    QCOMPARE(int(reply.driverStatus), 0x08);
    QCOMPARE(senseKey(reply.sense), 0x0B);
    // Only the ATA pass-through rows are checked for descriptor sense; the READ(10) row stops
    // after the sense key.
    if (cdb.startsWith("85")) {
        // descriptor sense: 72h, ABORTED COMMAND, one ATA Status Return descriptor
        QCOMPARE(int(reply.sense[0]), 0x72);
        // Byte 7 is the additional sense length; 14 leaves room for exactly one descriptor, whose
        // own length byte of 0x0C plus its two header bytes also makes 14.
        QCOMPARE(int(reply.sense[7]), 14);
        const std::vector<uint8_t> ata = ataDescriptor(reply.sense);
        QCOMPARE(ata.size(), size_t(14));
        QCOMPARE(int(ata[1]), 0x0C);
        QCOMPARE(int(ata[3]), 0x04);
        QCOMPARE(int(ata[13]), 0x51);
    }
}

void SimErrors::badSectors_data()
{
    QTest::addColumn<QString>("cdb");
    // The full sense buffer is compared byte for byte, so a change in length or in any field fails
    // the row.
    QTest::addColumn<QString>("sense"); // expected sense bytes, in full

    // READ DMA EXT of 8 sectors from 96: UNC at 100, 48-bit registers (EXTEND set)
    QTest::newRow("READ DMA EXT") << "85 15 0e 00 00 00 08 00 60 00 00 00 00 40 25 00"
                                  << "72 03 11 04 00 00 00 0e 09 0c 01 40 00 08 00 64 00 00 00 00 40 51";
    // READ DMA (28-bit): the failing LBA's bits 27:24 go to the device byte
    QTest::newRow("READ DMA, 28-bit") << "85 14 0e 00 00 00 08 00 60 00 00 00 00 40 c8 00"
                                      << "72 03 11 04 00 00 00 0e 09 0c 00 40 00 08 00 64 00 00 00 00 40 51";
    // The second `bad_sectors` line marks 0x01000005, which lies inside the eight sectors read
    // from 0x01000000.
    QTest::newRow("READ DMA EXT above 2^24") << "85 15 0e 00 00 00 08 01 00 00 00 00 00 40 25 00"
                                             << "72 03 11 04 00 00 00 0e 09 0c 01 40 00 08 01 05 00 00 00 00 40 51";
    // READ(10): fixed sense, VALID, INFORMATION = first bad LBA
    QTest::newRow("READ(10)") << "28 00 00 00 00 66 00 00 04 00"
                              << "f0 00 03 00 00 00 66 0a 00 00 00 00 11 04 00 00 00 00";
}

void SimErrors::badSectors()
{
    QFETCH(QString, cdb);
    QFETCH(QString, sense);
    DriveFixture f;
    // Every row's read overlaps one of these entries. For example, READ(10) of 4 blocks from 0x66
    // (102) starts inside the 100-107 range.
    QVERIFY(f.create("bad_sectors = 100-107\nbad_sectors = 0x01000005\n"));
    std::vector<uint8_t> data(8 * 512, 0xEE);
    const SgReply reply = f.send(cdb.toStdString(), SgDirection::FromDevice, &data);
    QCOMPARE(int(reply.status), 2);
    QCOMPARE(int(reply.maskedStatus), 1);
    // The reply's residue is expected to equal the whole 8-sector buffer, even when the read
    // requests fewer blocks or good sectors come before the bad one.
    QCOMPARE(reply.resid, int(data.size()));
    QCOMPARE(reply.sense, testing::hexBytes(sense));
}

// Sectors marked bad fail only on reads. The write is sent in spite of the 100-107 range, and it
// and both reads must return GOOD; the reads use 0x6C (108) and 0x63 (99).
void SimErrors::writesToBadSectorsSucceed()
{
    DriveFixture f;
    QVERIFY(f.create("bad_sectors = 100-107\n"));
    QCOMPARE(int(f.sendOut("85 17 06 00 00 00 01 00 64 00 00 00 00 40 35 00", std::vector<uint8_t>(512, 1)).status), 0);
    std::vector<uint8_t> data(512, 0);
    QCOMPARE(int(f.send("85 15 0e 00 00 00 01 00 6c 00 00 00 00 40 25 00", SgDirection::FromDevice, &data).status), 0);
    QCOMPARE(int(f.send("85 15 0e 00 00 00 01 00 63 00 00 00 00 40 25 00", SgDirection::FromDevice, &data).status), 0);
}

// A command that runs into its timeout: the reply waits for the request's
// timeout (or the injection's own delay), reports DID_TIME_OUT, moves no
// data, and the drive never carries the command out.
void SimErrors::timeoutInjection()
{
    DriveFixture f;
    QVERIFY(f.create("timeout = ata:EC\ntimeout = ata:F1 250\n"));
    std::vector<uint8_t> data(512, 0xEE);
    // With no delay in the `ata:EC` line, the wait equals the request's own 3000 ms timeout, and
    // the buffer keeps its 0xEE fill.
    SgReply reply = f.send(kIdentify, SgDirection::FromDevice, &data, 3000);
    QCOMPARE(reply.delayMs, 3000u);
    QCOMPARE(reply.durationMs, 3000u);
    QCOMPARE(int(reply.hostStatus), 0x03);
    QCOMPARE(int(reply.status), 0);
    QCOMPARE(int(reply.driverStatus), 0);
    QCOMPARE(reply.resid, 512);
    QVERIFY(reply.sense.empty());
    QCOMPARE(data, std::vector<uint8_t>(512, 0xEE));

    // The `F1` injection carries its own 250 ms delay, which is what the reply reports instead of
    // the 10000 ms request timeout.
    reply = f.sendOut(kSetPassword, securityBlock("velta"), 10000);
    QCOMPARE(reply.delayMs, 250u);
    QCOMPARE(int(reply.hostStatus), 0x03);
    // Security word 0x0001 is the same value as the "security disabled" row in the identify tests,
    // showing the timed-out SET PASSWORD never took effect.
    QCOMPARE(int(f.drive().securityWord()), 0x0001);

    reply = f.sendNoData(kSmartEnable);
    QCOMPARE(reply.delayMs, 0u);
    QCOMPARE(int(reply.status), 0);
    // SMART ENABLE has no injection and returns at once. Log entry 0 is the timed-out IDENTIFY, so
    // commands that time out are still logged, with host status 0x03.
    QCOMPARE(int(f.drive().commandLog().at(0).hostStatus), 0x03);
}

void SimErrors::injectionsAddedAndCleared()
{
    DriveFixture f;
    QVERIFY(f.create());
    Injection reject;
    QVERIFY(parseInjection(InjectionKind::Reject, "ata:B0/D8", &reject));
    // Injections and bad sectors can also be added to a drive that is already running, and they
    // take effect on the next command.
    f.drive().addInjection(reject);
    f.drive().addBadSectors({0, 0});
    QCOMPARE(int(f.sendNoData(kSmartEnable).status), 2);
    std::vector<uint8_t> data(512);
    QCOMPARE(int(f.send("28 00 00 00 00 00 00 00 01 00", SgDirection::FromDevice, &data).status), 2);
    // `clearInjections` removes the added reject and the bad sectors, since both commands return
    // GOOD afterwards.
    f.drive().clearInjections();
    QCOMPARE(int(f.sendNoData(kSmartEnable).status), 0);
    QCOMPARE(int(f.send("28 00 00 00 00 00 00 00 01 00", SgDirection::FromDevice, &data).status), 0);
}

void SimErrors::commandLog()
{
    DriveFixture f;
    QVERIFY(f.create("reject = ata:B0/D8\n"));
    std::vector<uint8_t> identify(512, 0);
    QCOMPARE(int(f.send(kIdentify, SgDirection::FromDevice, &identify).status), 0);
    const std::vector<uint8_t> block = securityBlock("velta");
    QCOMPARE(int(f.sendOut(kSetPassword, block, 10000).status), 0);
    QCOMPARE(int(f.sendNoData(kSmartEnable).status), 2);

    // The log holds the three commands in the order sent, numbered from 1.
    const std::vector<CommandRecord> log = f.drive().commandLog();
    QCOMPARE(log.size(), size_t(3));
    QCOMPARE(log[0].sequence, 1ull);
    QCOMPARE(log[0].cdb, testing::hexBytes(QString::fromLatin1(kIdentify)));
    QCOMPARE(log[0].direction, SgDirection::FromDevice);
    QCOMPARE(log[0].length, size_t(512));
    // IDENTIFY was sent without a timeout argument, yet it is logged with 10000 ms, the same value
    // SET PASSWORD passed explicitly.
    QCOMPARE(log[0].timeoutMs, 10000u);
    // The digest is the SHA-256 of the transferred data: the IDENTIFY sector read back, or the
    // block sent for SET PASSWORD.
    QCOMPARE(QString::fromStdString(log[0].digest), testing::sha256Of(testing::toByteArray(identify)));
    QCOMPARE(log[1].direction, SgDirection::ToDevice);
    QCOMPARE(log[1].data, block);
    QCOMPARE(QString::fromStdString(log[1].digest), testing::sha256Of(testing::toByteArray(block)));
    QCOMPARE(int(log[1].ataStatus), 0x50);
    // The rejected no-data command moved nothing, so its digest field is `-` rather than a hash.
    QCOMPARE(log[2].digest, std::string("-"));
    QCOMPARE(int(log[2].scsiStatus), 2);
    QCOMPARE(int(log[2].ataStatus), 0x51);
    QCOMPARE(int(log[2].ataError), 0x04);

    // the file holds the same records, one line each
    std::vector<CommandRecord> fromFile;
    // The `commands` file in the fixture's directory is parsed back into records, which must match
    // the in-memory log field by field.
    QVERIFY(CommandLog::readFile(f.path("commands"), &fromFile));
    QCOMPARE(fromFile.size(), log.size());
    for (size_t i = 0; i < log.size(); ++i) {
        QCOMPARE(fromFile[i].sequence, log[i].sequence);
        QCOMPARE(fromFile[i].cdb, log[i].cdb);
        QCOMPARE(fromFile[i].direction, log[i].direction);
        QCOMPARE(fromFile[i].length, log[i].length);
        QCOMPARE(fromFile[i].timeoutMs, log[i].timeoutMs);
        QCOMPARE(fromFile[i].digest, log[i].digest);
        QCOMPARE(fromFile[i].scsiStatus, log[i].scsiStatus);
        QCOMPARE(fromFile[i].ataError, log[i].ataError);
    }
    // `formatLine` writes the CDB as unspaced lowercase hex, the direction as a word, status bytes
    // as two-digit hex, and `moved` as a count.
    QCOMPARE(QString::fromStdString(CommandLog::formatLine(log[2])),
             QString("seq=3 cdb=85060400d800000000004f00c240b000 dir=none len=0 timeout=10000 sha256=- status=0x02 "
                     "host=0x00 ata_status=0x51 ata_error=0x04 moved=0"));
}

QTEST_GUILESS_MAIN(SimErrors)
#include "tst_sim_errors.moc"
