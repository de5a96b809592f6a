// End to end through umockdev: this process builds a testbed with simulated
// drives and runs a probe program under libumockdev-preload that opens
// /dev/sda like the service does and issues SG_IO and block ioctls on it.
#include "bytes.h"
#include "sim_fixture.h"
#include "sim_testbed.h"
#include "testbed_environment.h"

#include "drive_description.h"
#include "text_values.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

using namespace simdrive;
using namespace simtest;

namespace {

// Runs a probe program against simulated drives served through umockdev and checks what it
// reports. That covers identify data, device numbers and sizes, data sent to the drive, sense data
// on a CHECK CONDITION, a timeout, plain reads of the image and lsblk's listing. initTestCase
// builds one testbed with sda and sdb for the whole run, and every test starts probe processes in
// that testbed's environment. The probe prints key=value words that parseProbe collects into a
// map, while the tests look at the drives directly for command logs, security state and
// injections. Injections are cleared inside the test that adds them, since all tests share the
// drives.
const char* const kIdentify = "85 08 0e 00 00 00 01 00 00 00 00 00 00 40 ec 00";

// A command block as the probe takes it: hex without blanks.
QString cdbArg(const char* spaced)
{
    // Turns "85 08 0e ..." into "85080e...", dropping every blank.
    return QString(spaced).remove(' ');
}

QMap<QString, QString> parseProbe(const QByteArray& output)
{
    QMap<QString, QString> values;
    for (const QByteArray& line : output.split('\n')) {
        for (const QByteArray& word : line.split(' ')) {
            const int equals = word.indexOf('=');
            // Words without '=' or beginning with '=' are skipped; when a key repeats,
            // QMap::insert keeps the later value.
            if (equals > 0)
                values.insert(QString::fromLatin1(word.left(equals)), QString::fromLatin1(word.mid(equals + 1)));
        }
    }
    return values;
}

} // namespace

class SimSeam : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void identifyThroughTheSeam();
    void eachDriveAnswersForItself();
    void dataReachesTheDrive();
    void checkConditionCarriesSense();
    void timeoutAnswersAfterTheTimeout();
    void readFallsThroughToTheImage();
    void lsblkListsTheDrives();

private:
    QMap<QString, QString> probe(const QStringList& arguments);
    QProcessEnvironment testbedEnvironment() const;
    QByteArray runUnderTestbed(const QString& program, const QStringList& arguments);

    SimTestbed* m_testbed = nullptr;
    SimDrive* m_sda = nullptr;
    SimDrive* m_sdb = nullptr;
};

void SimSeam::initTestCase()
{
    m_testbed = new SimTestbed;
    QVERIFY(m_testbed->isValid());
    DriveDescription base;
    std::string error;
    QVERIFY2(parseDriveDescription(kBaseDrive, &base, &error), error.c_str());
    m_sda = m_testbed->addDrive("sda", base, &error);
    QVERIFY2(m_sda != nullptr, error.c_str());
    m_sdb = m_testbed->addDriveFromFile("sdb", SIMDRIVE_DRIVES_DIR "/healthy.drive", &error);
    QVERIFY2(m_sdb != nullptr, error.c_str());
    // A second drive named sda is refused, as is a drive named hda; both calls must return
    // nullptr.
    QVERIFY(m_testbed->addDrive("sda", base, &error) == nullptr);
    QVERIFY(m_testbed->addDrive("hda", base, &error) == nullptr);
}

void SimSeam::cleanupTestCase()
{
    delete m_testbed; // every probe has ended by now
}

QProcessEnvironment SimSeam::testbedEnvironment() const
{
    return simdrive::testbedEnvironment(*m_testbed, QProcessEnvironment::systemEnvironment());
}

QByteArray SimSeam::runUnderTestbed(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(testbedEnvironment());
    process.start(program, arguments);
    // A probe that runs past 20 seconds is killed and reported as timed-out=1. The map then holds
    // none of the expected keys, so the comparisons fail instead of hanging. Only standard output
    // is read.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return QByteArray("timed-out=1");
    }
    return process.readAllStandardOutput();
}

QMap<QString, QString> SimSeam::probe(const QStringList& arguments)
{
    return parseProbe(runUnderTestbed(SIM_PROBE_PATH, arguments));
}

void SimSeam::identifyThroughTheSeam()
{
    // Cleared first so the log holds only the IDENTIFY sent below.
    m_sda->clearCommandLog();
    // Arguments are device, command block, direction, transfer length and timeout in milliseconds;
    // the log checks below find the last three again.
    const QMap<QString, QString> out = probe({"/dev/sda", cdbArg(kIdentify), "in", "512", "10000"});
    QCOMPARE(out.value("blk"), QString("1"));
    QCOMPARE(out.value("rdev"), QString("8:0"));
    // The base drive has 0x2000000 sectors: size64 is that count in bytes (17,179,869,184) and
    // size is the sector count itself.
    QCOMPARE(out.value("size64"), QString::number(0x2000000ull * 512));
    QCOMPARE(out.value("size"), QString::number(0x2000000));
    QCOMPARE(out.value("sgio_rc"), QString("0"));
    QCOMPARE(out.value("status"), QString("0x00"));
    QCOMPARE(out.value("host"), QString("0x00"));
    QCOMPARE(out.value("resid"), QString("0"));
    const std::vector<uint8_t> data = testing::hexBytes(out.value("data"));
    const Sector expected = m_sda->identifyData();
    QCOMPARE(data, std::vector<uint8_t>(expected.begin(), expected.end()));
    QCOMPARE(int(data[55]), int('V')); // "VELTA..." with the first character in the high byte
    QCOMPARE(int(data[54]), int('E'));

    const std::vector<CommandRecord> log = m_sda->commandLog();
    QCOMPARE(log.size(), size_t(1));
    QCOMPARE(log[0].cdb, testing::hexBytes(QString::fromLatin1(kIdentify)));
    QCOMPARE(log[0].direction, SgDirection::FromDevice);
    QCOMPARE(log[0].length, size_t(512));
    QCOMPARE(log[0].timeoutMs, 10000u);

    // tools read the same record from the drive's command log file
    std::vector<CommandRecord> fromFile;
    // Only the last record is compared, since the file is only checked to be non-empty, not to
    // hold a single entry.
    QVERIFY(CommandLog::readFile(m_testbed->commandLogPath("sda"), &fromFile));
    QVERIFY(!fromFile.empty());
    QCOMPARE(fromFile.back().cdb, log[0].cdb);
    QCOMPARE(fromFile.back().digest, log[0].digest);
}

void SimSeam::eachDriveAnswersForItself()
{
    const QMap<QString, QString> out = probe({"/dev/sdb", cdbArg(kIdentify), "in", "512", "10000"});
    // sdb is the second disk, so its minor number is 16 where sda's is 0.
    QCOMPARE(out.value("rdev"), QString("8:16"));
    QCOMPARE(out.value("size64"), QString::number(1000215216ull * 512));
    const std::vector<uint8_t> data = testing::hexBytes(out.value("data"));
    QCOMPARE(data.size(), size_t(512));
    std::string serial;
    for (int i = 20; i < 40; ++i)
        serial += static_cast<char>(data[size_t(i ^ 1)]);
    QCOMPARE(serial, std::string("VLT5120A00001234    "));
    // The 14 bytes at 480 are compared as stored, with no byte swapping.
    QCOMPARE(std::string(reinterpret_cast<const char*>(&data[480]), 14), std::string("VELTA-SATA3-01"));
}

// SET PASSWORD carries its block to the drive; ERASE PREPARE (no data) and
// ERASE UNIT bring security back to disabled.
void SimSeam::dataReachesTheDrive()
{
    const std::vector<uint8_t> block = securityBlock("velta");
    const QString blockHex = QString::fromStdString(toHex(block.data(), block.size()));
    QMap<QString, QString> out =
        probe({"/dev/sda", cdbArg("85 0b 06 00 00 00 00 00 00 00 00 00 00 40 f1 00"), "out", "512", "10000", blockHex});
    QCOMPARE(out.value("status"), QString("0x00"));
    // Word 128 goes from 0x0001 to 0x0003 once the password is set, and the logged data must be
    // the very block the probe sent.
    QCOMPARE(int(m_sda->securityWord()), 0x0003);
    QCOMPARE(m_sda->commandLog().back().data, block);

    out = probe({"/dev/sda", cdbArg("85 07 04 00 00 00 00 00 00 00 00 00 00 40 f3 00"), "none", "0", "10000"});
    QCOMPARE(out.value("status"), QString("0x00"));
    out =
        probe({"/dev/sda", cdbArg("85 0b 06 00 00 00 01 00 00 00 00 00 00 40 f4 00"), "out", "512", "60000", blockHex});
    QCOMPARE(out.value("status"), QString("0x00"));
    QCOMPARE(int(m_sda->securityWord()), 0x0001);
    // ERASE UNIT went out with a 60-second timeout, and the drive's log must show it as given.
    QCOMPARE(m_sda->commandLog().back().timeoutMs, 60000u);
}

void SimSeam::checkConditionCarriesSense()
{
    Injection reject;
    QVERIFY(parseInjection(InjectionKind::Reject, "ata:EC", &reject));
    // Makes sdb reject command ECh, the IDENTIFY this probe sends. It is cleared right after the
    // probe, before any check can fail, so no later test sees it.
    m_sdb->addInjection(reject);
    const QMap<QString, QString> out = probe({"/dev/sdb", cdbArg(kIdentify), "in", "512", "10000"});
    m_sdb->clearInjections();
    QCOMPARE(out.value("sgio_rc"), QString("0"));
    QCOMPARE(out.value("status"), QString("0x02"));
    // masked is the status shifted right by one (0x02 >> 1), and driver 0x08 marks that sense data
    // came back.
    QCOMPARE(out.value("masked"), QString("0x01"));
    QCOMPARE(out.value("driver"), QString("0x08"));
    // 22 bytes: the 8-byte descriptor-format header (72h) plus the 14-byte ATA descriptor counted
    // by its additional length 0Eh, which ends with error 04h and status 51h.
    QCOMPARE(out.value("sb_len"), QString("22"));
    QCOMPARE(out.value("sense"), cdbArg("72 0b 00 00 00 00 00 0e 09 0c 00 04 00 01 00 00 00 00 00 00 40 51"));
}

void SimSeam::timeoutAnswersAfterTheTimeout()
{
    Injection timeout;
    QVERIFY(parseInjection(InjectionKind::Timeout, "ata:EC", &timeout));
    // sda will not answer IDENTIFY, so the probe's own 2000 ms timeout is what ends the command.
    m_sda->addInjection(timeout);
    QProcess slow;
    slow.setProcessEnvironment(testbedEnvironment());
    QElapsedTimer clock;
    clock.start();
    slow.start(SIM_PROBE_PATH, {"/dev/sda", cdbArg(kIdentify), "in", "512", "2000"});
    QVERIFY(slow.waitForStarted());

    // meanwhile umockdev's worker goes on serving the other drive
    QTest::qWait(300);
    // The 300 ms wait lets the slow probe get its command in. sdb must still answer in under a
    // second meanwhile, and the slow probe must still be running after that.
    const QMap<QString, QString> other = probe({"/dev/sdb", cdbArg(kIdentify), "in", "512", "2000"});
    QCOMPARE(other.value("host"), QString("0x00"));
    QVERIFY2(other.value("elapsed_ms").toInt() < 1000, qPrintable(other.value("elapsed_ms")));
    QCOMPARE(slow.state(), QProcess::Running);

    const bool finished = slow.waitForFinished(15000);
    const qint64 elapsed = clock.elapsed();
    // The injection is cleared and a hung probe is killed before the QVERIFY, so a failure does
    // not leave sda stuck for later tests.
    m_sda->clearInjections();
    if (!finished)
        slow.kill();
    QVERIFY2(finished, "the probe hung in SG_IO");
    const QMap<QString, QString> out = parseProbe(slow.readAllStandardOutput());
    QCOMPARE(out.value("sgio_rc"), QString("0"));
    // Host 0x03 with status 0 and resid 512 means the command timed out with none of the 512 bytes
    // moved. Requiring at least 1950 ms leaves 50 ms of slack below the 2000 ms timeout.
    QCOMPARE(out.value("host"), QString("0x03"));
    QCOMPARE(out.value("status"), QString("0x00"));
    QCOMPARE(out.value("resid"), QString("512"));
    QCOMPARE(out.value("duration"), QString("2000"));
    QVERIFY2(out.value("elapsed_ms").toInt() >= 1950, qPrintable(out.value("elapsed_ms")));
    QVERIFY(elapsed < 10000);
}

// WRITE(10) through SG_IO lands in the node file, which plain read() sees.
void SimSeam::readFallsThroughToTheImage()
{
    const std::vector<uint8_t> sector(512, 0x3C);
    const QString hex = QString::fromStdString(toHex(sector.data(), sector.size()));
    QMap<QString, QString> out =
        probe({"/dev/sda", cdbArg("2a 00 00 00 00 30 00 00 01 00"), "out", "512", "10000", hex});
    QCOMPARE(out.value("status"), QString("0x00"));
    out = probe({"/dev/sda", "read:48"});
    QCOMPARE(out.value("read_rc"), QString("512"));
    QCOMPARE(testing::hexBytes(out.value("data")), sector);
}

void SimSeam::lsblkListsTheDrives()
{
    // -b gives sizes in bytes, -d leaves out dependent devices and -n drops the heading.
    // simplified folds lsblk's column padding into single blanks so the rows can be matched as
    // text.
    const QString bytes = QString::fromLatin1(runUnderTestbed("lsblk", {"-b", "-d", "-n", "-o", "NAME,SIZE,TYPE"}));
    const QStringList lines = bytes.split('\n', Qt::SkipEmptyParts);
    QStringList rows;
    for (const QString& line : lines)
        rows << line.simplified();
    QVERIFY2(rows.contains(QString("sda %1 disk").arg(0x2000000ull * 512)), qPrintable(bytes));
    QVERIFY2(rows.contains(QString("sdb %1 disk").arg(1000215216ull * 512)), qPrintable(bytes));
}

QTEST_GUILESS_MAIN(SimSeam)
#include "tst_sim_seam.moc"
