// ATA security through the real service in front of simulated drives: the
// result codes, the exact command blocks and data sectors that reach the
// drive, the drive's state afterwards, and passwords kept out of every log.
#include "bytes.h"
#include "drive_commands.h"
#include "expect_log.h"
#include "machine.h"
#include "result_codes.h"
#include "service_log.h"

#include "command_log.h"
#include "failure_injection.h"

#include <QFile>
#include <QtTest>

using simdrive::CommandRecord;
using simdrive::SgDirection;

namespace {

// Identity that refusedCallerReachesNoDrive makes its bus call as; the service must answer that
// caller with SERVICE_NOT_AUTHORIZED and send nothing to the drive.
const int kNobody = 65534;

// Expected command blocks in the text form that testing::hexText and commandBlocks give; they are
// compared as strings, so spacing and case must match exactly.
const char kSetPassword[] = "85 0b 06 00 00 00 00 00 00 00 00 00 00 40 f1 00";
const char kErasePrepare[] = "85 07 04 00 00 00 00 00 00 00 00 00 00 40 f3 00";
const char kEraseUnit[] = "85 0b 06 00 00 00 01 00 00 00 00 00 00 40 f4 00";
// Unlike kIdentifyNoCount this form carries a sector count; protocol 0 sends it both before ERASE
// PREPARE and after ERASE UNIT.
const char kIdentify[] = "85 08 0e 00 00 00 01 00 00 00 00 00 00 00 ec 00";
// IDENTIFY as the plain SCSI protocol sends it, without a sector count.
const char kIdentifyNoCount[] = "85 08 0e 00 00 00 00 00 00 00 00 00 00 00 ec 00";

// Mask tested against securityWord() and against the IDENTIFY data read back after an erase; each
// test that sets it on sda clears it again before ending.
const uint16_t kSecurityEnabled = 0x0002;

// kWrongPassword differs from kPassword only in its last character, so the refusal in
// wrongPasswordFailsTheEraseUnit rests on the final byte alone.
const QString kPassword = QStringLiteral("Tr0ub4dor&3");
const QString kWrongPassword = QStringLiteral("Tr0ub4dor&4");
// 32 ASCII characters, so 32 bytes: the longest password that fits. kPassword33 is one byte over,
// and initTestCase checks both lengths.
const QString kPassword32 = QStringLiteral("Zq8-long-pass-phrase-of-32-chars");
const QString kPassword33 = kPassword32 + QLatin1Char('X');
// Three UTF-8 bytes each: ten fill 30 bytes of the field, eleven need 33.
const QString kCjk10 = QString::fromUtf8("\xe5\xaf\x86\xe7\xa0\x81\xe4\xbf\x9d\xe6\x8a\xa4\xe7\xa3\x81\xe7\x9b\x98"
                                         "\xe5\xae\x89\xe5\x85\xa8\xe9\x94\x81\xe5\xae\x9a");
const QString kCjk11 = kCjk10 + QString::fromUtf8("\xe9\x92\xa5");
// Passed only by the refused caller; noPasswordInAnyLog checks that it never appears, even though
// the service turned the call away.
const QString kRefusedPassword = QStringLiteral("n0b0dy-s-secret");

// Drives that give their erase time in IDENTIFY words 89 (normal erase) and
// 90 (enhanced erase) as these words say.
struct EraseTimeDrive {
    // Drive name given to addDrive, and the device column of
    // eraseUnitWaitsForTheDrivesEstimate_data.
    const char* name;
    // Raw IDENTIFY word 89. Bit 15 selects the extended format, as the sde and sdf entries show.
    uint16_t word89;
    uint16_t word90;
};
// Each entry becomes a simulated drive in initTestCase; the matching expected timeout lives in
// eraseUnitWaitsForTheDrivesEstimate_data, so a change here needs a change there.
const EraseTimeDrive kEraseTimeDrives[] = {
    {"sdd", 0x000F, 0},      // 15 units: 30 minutes
    {"sde", 0x0A05, 0},      // normal format: bits 8-14 are not part of it
    {"sdf", 0x8100, 0},      // extended format: 256 units, 512 minutes
    {"sdg", 0x0000, 0},      // no estimate
    {"sdh", 0x0001, 0x00FF}, // 2 minutes; the enhanced erase 510
    {"sdi", 0xFFFF, 0},      // extended format: 32767 units, about 45 days
};

// The data sector of SET PASSWORD and ERASE UNIT as the ATA command set lays
// it out: control word 0, the password's bytes from byte 2, zeros elsewhere.
QByteArray securityBlock(const QString& password)
{
    // One 512-byte sector, all zero, so every byte past the password stays zero.
    QByteArray block(512, '\0');
    const QByteArray utf8 = password.toUtf8();
    // UTF-8 bytes go in, not characters: kCjk10 fills bytes 2 to 31, just as the 32-character
    // ASCII password does. An empty password leaves the block all zeros.
    block.replace(2, utf8.size(), utf8);
    return block;
}

} // namespace

// Every test shares one machine and its drives. Qt runs the slots in declaration order, and later
// tests depend on earlier ones: sda is left with security disabled after each test that sets a
// password, and noPasswordInAnyLog waits for a line written by refusedCallerReachesNoDrive.
class DriveSecurityTest : public QObject
{
    Q_OBJECT

    testing::Machine m_machine;
    // Owned by m_machine; valid from initTestCase until cleanupTestCase stops it.
    simdrive::SimDrive* m_sda = nullptr;
    simdrive::SimDrive* m_frozen = nullptr;
    simdrive::SimDrive* m_stubborn = nullptr;

    // Calls the service's method over the bus and returns its integer result code. protocol 0
    // sends the full ATA command blocks; 1 is the plain SCSI form that protocolType1IsRefused
    // exercises.
    int setPassword(const QString& device, const QString& password, int protocol = 0)
    {
        return m_machine.callInt(QStringLiteral("setPassword"), {device, password, protocol});
    }

    int securityErase(const QString& device, const QString& password, int protocol = 0)
    {
        return m_machine.callInt(QStringLiteral("securityErase"), {device, password, protocol});
    }

    void expectRecord(const CommandRecord& r, const char* cdb, SgDirection direction, size_t length, uint32_t timeoutMs)
    {
        // Checks one recorded command: the block text, transfer direction, byte count and the
        // timeout the service passed down, in milliseconds.
        QCOMPARE(testing::hexText(r.cdb), QString::fromLatin1(cdb));
        QCOMPARE(int(r.direction), int(direction));
        QCOMPARE(r.length, length);
        QCOMPARE(r.timeoutMs, timeoutMs);
    }

    // The data sector that crossed, compared whole and by its digest.
    void expectBlock(const CommandRecord& r, const QString& password)
    {
        const QByteArray block = securityBlock(password);
        QCOMPARE(testing::toByteArray(r.data), block);
        // The digest is what the command log file keeps, so it is checked over the same expected
        // bytes as the data itself.
        QCOMPARE(QString::fromStdString(r.digest), testing::sha256Of(block));
    }

    void expectLog(const QStringList& before, const QStringList& lines)
    {
        // Only lines gained since the snapshot count, so lines left by earlier tests or rows
        // cannot satisfy the check.
        testing::expectLogGained(m_machine.rig(), before, lines);
    }

private slots:
    void initTestCase()
    {
        // Guards the fixtures: if a password's byte count drifted, the fits and does-not-fit rows
        // would no longer test the 32-byte boundary.
        QCOMPARE(kPassword32.size(), 32);
        QCOMPARE(kCjk10.toUtf8().size(), 30);
        QCOMPARE(kCjk11.toUtf8().size(), 33);
        // sda starts with security disabled; the sdb description makes its security commands fail
        // with ABORT, as frozenDriveRefusesBoth expects.
        QVERIFY2(m_machine.addDriveFile("sda", "healthy.drive"), qPrintable(m_machine.error()));
        QVERIFY2(m_machine.addDriveFile("sdb", "frozen.drive"), qPrintable(m_machine.error()));
        // erase_keeps_security makes sdc still report security enabled after an erase that
        // succeeds.
        const QString stubborn = testing::driveText("attr = 9,0x0032,100,100,1520\nattr = 202,0x0030,96,96,4\n"
                                                    "threshold = 9,0\nthreshold = 202,10\n"
                                                    "erase_keeps_security = yes\n");
        QVERIFY2(m_machine.addDrive("sdc", stubborn), qPrintable(m_machine.error()));
        // The erase-time drives differ only in words 89 and 90; arg writes their values in
        // decimal.
        for (const EraseTimeDrive& drive : kEraseTimeDrives) {
            const QString words = QStringLiteral("erase_time_word = %1\nenhanced_erase_time_word = %2\n")
                                      .arg(drive.word89)
                                      .arg(drive.word90);
            QVERIFY2(m_machine.addDrive(QString::fromLatin1(drive.name), testing::driveText(words)),
                     qPrintable(m_machine.error()));
        }
        QVERIFY2(m_machine.start(), qPrintable(m_machine.error()));
        // Looked up after start, once the drives exist.
        m_sda = m_machine.drive("sda");
        m_frozen = m_machine.drive("sdb");
        m_stubborn = m_machine.drive("sdc");
    }

    // Drops failure injections after every test, so the IDENTIFY refusal added in
    // failedIdentifyAfterEraseGives3 cannot reach later tests on sda.
    void cleanup() { m_sda->clearInjections(); }

    void cleanupTestCase() { m_machine.stop(); }

    // Set password, then erase with it: security ends disabled, and the drive
    // saw exactly SET PASSWORD, then IDENTIFY (for its erase time), ERASE
    // PREPARE, ERASE UNIT (twice the drive's 2 minutes plus one: 300 s) and
    // IDENTIFY.
    void passwordThenEraseEndsDisabled_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("ascii") << kPassword;
        QTest::newRow("32 characters") << kPassword32;
        QTest::newRow("10 CJK characters") << kCjk10;
    }

    void passwordThenEraseEndsDisabled()
    {
        QFETCH(QString, password);
        // Snapshot taken before any call, so expectLog sees only this row's lines.
        const QStringList before = m_machine.rig().serviceLog();
        m_sda->clearCommandLog();
        QCOMPARE(setPassword(QStringLiteral("/dev/sda"), password), int(SERVICE_OK));
        QVERIFY(m_sda->securityWord() & kSecurityEnabled);
        std::vector<CommandRecord> log = m_sda->commandLog();
        QCOMPARE(log.size(), size_t(1));
        // SET PASSWORD carries one 512-byte sector to the drive with a 10 s timeout.
        expectRecord(log[0], kSetPassword, SgDirection::ToDevice, 512, 10000);
        expectBlock(log[0], password);

        m_sda->clearCommandLog();
        QCOMPARE(securityErase(QStringLiteral("/dev/sda"), password), int(SERVICE_OK));
        QVERIFY(!(m_sda->securityWord() & kSecurityEnabled));
        log = m_sda->commandLog();
        QCOMPARE(log.size(), size_t(4));
        expectRecord(log[0], kIdentify, SgDirection::FromDevice, 512, 10000);
        expectRecord(log[1], kErasePrepare, SgDirection::None, 0, 10000);
        // 300000 ms: sda reports 2 minutes, so (2 × 2 + 1) minutes = 300 s.
        expectRecord(log[2], kEraseUnit, SgDirection::ToDevice, 512, 300000);
        expectBlock(log[2], password);
        expectRecord(log[3], kIdentify, SgDirection::FromDevice, 512, 10000);
        // Checks the security bit in the data the final IDENTIFY returned, which is what the
        // service itself saw, not only the simulator's state.
        QCOMPARE(int(log[3].data.at(256)) & kSecurityEnabled, 0);

        // The drive's own command log file carries the erase's timeout too.
        std::vector<CommandRecord> fromFile;
        // The file holds every command the drive has seen in this run, so only its tail is used.
        // The erase is second to last because the closing IDENTIFY follows it.
        QVERIFY(simdrive::CommandLog::readFile(m_machine.testbed().commandLogPath("sda"), &fromFile));
        // At least this row's SET PASSWORD and its four erase commands.
        QVERIFY(fromFile.size() >= 5);
        const CommandRecord& erase = fromFile[fromFile.size() - 2];
        QCOMPARE(testing::hexText(erase.cdb), QString::fromLatin1(kEraseUnit));
        QCOMPARE(erase.timeoutMs, 300000u);
        QCOMPARE(QString::fromStdString(erase.digest), testing::sha256Of(securityBlock(password)));

        // Each line that mentions the password shows it only as '***'.
        expectLog(before,
                  {QStringLiteral("setPassword devname '/dev/sda', pwd '***', ptltype '0'"),
                   QStringLiteral("setPassword send cmd return '0'"),
                   QStringLiteral("securityErase devname '/dev/sda', pwd '***', ptltype '0'"),
                   QStringLiteral("securityErase prepare cmd return '0'"),
                   QStringLiteral("securityErase cmd return '0'"),
                   QStringLiteral("getidentify info devname '/dev/sda', ptltype '0', return '0'")});
    }

    void wrongPasswordFailsTheEraseUnit()
    {
        // The previous test left security disabled, so a password is set first. The test ends with
        // a correct erase so that sda is disabled again for the next test.
        QCOMPARE(setPassword(QStringLiteral("/dev/sda"), kPassword), int(SERVICE_OK));
        const QStringList before = m_machine.rig().serviceLog();
        m_sda->clearCommandLog();
        QCOMPARE(securityErase(QStringLiteral("/dev/sda"), kWrongPassword), int(SERVICE_ERASE_UNIT_FAILED));
        const std::vector<CommandRecord> log = m_sda->commandLog();
        QCOMPARE(testing::commandBlocks(log), (QStringList{kIdentify, kErasePrepare, kEraseUnit}));
        expectBlock(log[2], kWrongPassword);
        QCOMPARE(int(log[2].ataError), 0x04); // ABORT
        // The refused ERASE UNIT leaves the password in force.
        QVERIFY(m_sda->securityWord() & kSecurityEnabled);
        expectLog(before, {QStringLiteral("securityErase cmd failed")});

        QCOMPARE(securityErase(QStringLiteral("/dev/sda"), kPassword), int(SERVICE_OK));
        QVERIFY(!(m_sda->securityWord() & kSecurityEnabled));
    }

    void frozenDriveRefusesBoth()
    {
        // sdb fails at the first security command of each call. The erase's IDENTIFY still goes
        // through, which is why it sits between the two refused blocks.
        const QStringList before = m_machine.rig().serviceLog();
        m_frozen->clearCommandLog();
        QCOMPARE(setPassword(QStringLiteral("/dev/sdb"), kPassword), int(SERVICE_SET_PASSWORD_FAILED));
        QCOMPARE(securityErase(QStringLiteral("/dev/sdb"), kPassword), int(SERVICE_ERASE_PREPARE_FAILED));
        const std::vector<CommandRecord> log = m_frozen->commandLog();
        QCOMPARE(testing::commandBlocks(log), (QStringList{kSetPassword, kIdentify, kErasePrepare}));
        QCOMPARE(int(log[0].ataError), 0x04);
        QCOMPARE(int(log[2].ataError), 0x04);
        // Nothing was set on the drive.
        QVERIFY(!(m_frozen->securityWord() & kSecurityEnabled));
        // CHECK CONDITION: (2 << 8) | 20
        expectLog(before,
                  {QStringLiteral("setPassword send cmd return '532'"),
                   QStringLiteral("securityErase prepare cmd return '532'"),
                   QStringLiteral("securityErase prepare cmd failed")});
    }

    // The password is checked after ERASE PREPARE; no ERASE UNIT follows.
    void eraseRefusesPasswordsThatDoNotFit_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("empty") << QString();
        QTest::newRow("33 characters") << kPassword33;
        QTest::newRow("11 CJK characters, 33 bytes") << kCjk11;
    }

    void eraseRefusesPasswordsThatDoNotFit()
    {
        QFETCH(QString, password);
        const QStringList before = m_machine.rig().serviceLog();
        m_sda->clearCommandLog();
        // sda has security disabled here, so ERASE PREPARE succeeds and the refusal comes from the
        // length check alone: zero bytes, or more than 32.
        QCOMPARE(securityErase(QStringLiteral("/dev/sda"), password), int(SERVICE_PASSWORD_INVALID));
        QCOMPARE(testing::commandBlocks(m_sda->commandLog()), (QStringList{kIdentify, kErasePrepare}));
        expectLog(before,
                  {QStringLiteral("securityErase prepare cmd return '0'"),
                   QStringLiteral("securityErase pwd invalid '***'")});
    }

    // A password longer than the 32-byte field is refused before anything is sent.
    void setPasswordRefusesPasswordsThatDoNotFit_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("33 characters") << kPassword33;
        QTest::newRow("11 CJK characters, 33 bytes") << kCjk11;
    }

    void setPasswordRefusesPasswordsThatDoNotFit()
    {
        QFETCH(QString, password);
        const QStringList before = m_machine.rig().serviceLog();
        m_sda->clearCommandLog();
        QCOMPARE(setPassword(QStringLiteral("/dev/sda"), password), int(SERVICE_SET_PASSWORD_FAILED));
        // On this path the length check comes before any command, unlike the erase path, which
        // sends IDENTIFY and ERASE PREPARE first.
        QVERIFY(m_sda->commandLog().empty());
        QVERIFY(!(m_sda->securityWord() & kSecurityEnabled));
        // The line gives the byte count, 33 for both rows, and never the password.
        expectLog(before, {QStringLiteral("setPassword pwd too long '33' bytes")});
    }

    // The plain SCSI protocol refuses protocol-form ATA commands
    // (PROTOCOL_ERR_CDB_LEN) before they reach the drive; only the erase's
    // IDENTIFY for the erase time, which that protocol sends in its own
    // form, does.
    void protocolType1IsRefused()
    {
        const QStringList before = m_machine.rig().serviceLog();
        m_sda->clearCommandLog();
        // Same result codes as the frozen drive, although here those commands never reach the
        // drive.
        QCOMPARE(setPassword(QStringLiteral("/dev/sda"), kPassword, 1), int(SERVICE_SET_PASSWORD_FAILED));
        QCOMPARE(securityErase(QStringLiteral("/dev/sda"), kPassword, 1), int(SERVICE_ERASE_PREPARE_FAILED));
        // Only the erase's IDENTIFY reached sda, in its no-count form.
        QCOMPARE(testing::commandBlocks(m_sda->commandLog()), QStringList{kIdentifyNoCount});
        expectLog(before,
                  {QStringLiteral("setPassword send cmd return '25'"),
                   QStringLiteral("securityErase prepare cmd return '25'")});
    }

    void driveStillReportingSecurityGives10()
    {
        QCOMPARE(setPassword(QStringLiteral("/dev/sdc"), kPassword), int(SERVICE_OK));
        m_stubborn->clearCommandLog();
        // All four commands run and succeed, but the closing IDENTIFY still shows security
        // enabled, so the service reports SERVICE_SECURITY_STILL_ENABLED.
        QCOMPARE(securityErase(QStringLiteral("/dev/sdc"), kPassword), int(SERVICE_SECURITY_STILL_ENABLED));
        QCOMPARE(testing::commandBlocks(m_stubborn->commandLog()),
                 (QStringList{kIdentify, kErasePrepare, kEraseUnit, kIdentify}));
        // sdc keeps its password; no later test uses it.
        QVERIFY(m_stubborn->securityWord() & kSecurityEnabled);
    }

    // ERASE UNIT waits for twice the drive's own estimate plus a minute, two
    // hours when the drive gives none, and never longer than a timeout can
    // carry: a timeout mid-erase leaves the drive locked with its password.
    void eraseUnitWaitsForTheDrivesEstimate_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<uint>("timeoutSeconds");
        QTest::addColumn<QString>("logLine");
        // sdd: 15 units × 2 min = 30 min; (2 × 30 + 1) min = 61 min = 3660 s.
        QTest::newRow("normal format, twice the estimate plus a minute")
            << "sdd" << 3660u << "securityErase erase time '30' min, timeout '3660' s";
        // sde: 0x0A05 has bit 15 clear, so only the low byte counts: 5 units = 10 min, then 21 min
        // = 1260 s.
        QTest::newRow("normal format counts bits 0-7 only")
            << "sde" << 1260u << "securityErase erase time '10' min, timeout '1260' s";
        // sdf: bit 15 is set, and bits 0-14 give 256 units = 512 min; 1025 min = 61500 s.
        QTest::newRow("extended format counts bits 0-14")
            << "sdf" << 61500u << "securityErase erase time '512' min, timeout '61500' s";
        // sdg: word 89 is 0, so the fixed 7200 s applies.
        QTest::newRow("no estimate, two hours")
            << "sdg" << 7200u << "securityErase no erase time from the drive (identify '0'), timeout '7200' s";
        // sdh: word 89 = 1 unit = 2 min, giving 300 s; word 90 (255) is ignored.
        QTest::newRow("the enhanced erase time does not count")
            << "sdh" << 300u << "securityErase erase time '2' min, timeout '300' s";
        // sdi: 32767 units = 65534 min would give 7864140 s. 2147483 s is the most whose
        // milliseconds, 2147483000, stay below 2^31.
        QTest::newRow("the longest estimate is cut to what a timeout carries")
            << "sdi" << 2147483u << "securityErase erase time '65534' min, timeout '2147483' s";
    }

    void eraseUnitWaitsForTheDrivesEstimate()
    {
        QFETCH(QString, device);
        QFETCH(uint, timeoutSeconds);
        QFETCH(QString, logLine);
        simdrive::SimDrive* drive = m_machine.drive(device);
        // Every device gets a password first, so the erase runs the full sequence and has security
        // to clear.
        QCOMPARE(setPassword(QStringLiteral("/dev/") + device, kPassword), int(SERVICE_OK));
        const QStringList before = m_machine.rig().serviceLog();
        drive->clearCommandLog();
        QCOMPARE(securityErase(QStringLiteral("/dev/") + device, kPassword), int(SERVICE_OK));
        const std::vector<CommandRecord> log = drive->commandLog();
        const QStringList cdbs = testing::commandBlocks(log);
        const int erase = cdbs.indexOf(QString::fromLatin1(kEraseUnit));
        QVERIFY(erase >= 0);
        // The record holds milliseconds; the row holds seconds.
        QCOMPARE(log[size_t(erase)].timeoutMs, timeoutSeconds * 1000u);
        QCOMPARE(cdbs, (QStringList{kIdentify, kErasePrepare, kEraseUnit, kIdentify}));
        QVERIFY(!(drive->securityWord() & kSecurityEnabled));
        expectLog(before, {logLine});
    }

    void failedIdentifyAfterEraseGives3()
    {
        QCOMPARE(setPassword(QStringLiteral("/dev/sda"), kPassword), int(SERVICE_OK));
        simdrive::Injection injection;
        // Makes sda refuse IDENTIFY, both before and after the erase; cleanup removes the
        // injection.
        QVERIFY(simdrive::parseInjection(simdrive::InjectionKind::Reject, "ata:EC", &injection));
        m_sda->addInjection(injection);
        const QStringList before = m_machine.rig().serviceLog();
        m_sda->clearCommandLog();
        QCOMPARE(securityErase(QStringLiteral("/dev/sda"), kPassword), int(SERVICE_IDENTIFY_AFTER_ERASE_FAILED));
        // The refused IDENTIFY before the erase leaves the default erase time.
        QCOMPARE(testing::commandBlocks(m_sda->commandLog()),
                 (QStringList{kIdentify, kErasePrepare, kEraseUnit, kIdentify}));
        // 7200000 ms is the two-hour default that applies when IDENTIFY gives no estimate.
        QCOMPARE(m_sda->commandLog().at(2).timeoutMs, 7200000u);
        QVERIFY(!(m_sda->securityWord() & kSecurityEnabled)); // the erase itself went through
        expectLog(before, {QStringLiteral("getidentify info failed")});
        const QString returned = QStringLiteral("getidentify info devname '/dev/sda', ptltype '0', return '");
        // The returned number can only be read from captured log lines; its low byte must be
        // PROTOCOL_ERR_COMMAND.
        if (ServiceRig::logCaptured())
            QCOMPARE(testing::lastLoggedNumber(m_machine.rig(), returned) & 0xFF, int(PROTOCOL_ERR_COMMAND));
    }

    void deviceThatCannotBeOpenedGives2()
    {
        // sdz was never added, so neither call can open it.
        QCOMPARE(setPassword(QStringLiteral("/dev/sdz"), kPassword), int(SERVICE_DEVICE_NOT_OPENED));
        QCOMPARE(securityErase(QStringLiteral("/dev/sdz"), kPassword), int(SERVICE_DEVICE_NOT_OPENED));
    }

    void refusedCallerReachesNoDrive_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("line");
        QTest::newRow("setPassword") << "setPassword"
                                     << "setPassword AUTHOR_FAILED '0'";
        QTest::newRow("securityErase") << "securityErase"
                                       << "securityErase AUTHOR_FAILED '0'";
    }

    void refusedCallerReachesNoDrive()
    {
        QFETCH(QString, method);
        QFETCH(QString, line);
        const QStringList before = m_machine.rig().serviceLog();
        m_sda->clearCommandLog();
        int exitCode = -1;
        const QStringList args{QStringLiteral("/dev/sda"), kRefusedPassword, QStringLiteral("0")};
        // gdbusCallAs makes the call as kNobody and returns gdbus's printed reply, a one-element
        // tuple holding the result code.
        QCOMPARE(m_machine.rig().gdbusCallAs(kNobody, method, args, &exitCode),
                 QStringLiteral("(%1,)").arg(SERVICE_NOT_AUTHORIZED));
        // 0 means the bus call itself worked; the refusal lies only in the returned value.
        QCOMPARE(exitCode, 0);
        QVERIFY(m_sda->commandLog().empty());
        expectLog(before, {line});
    }

    // Every password used above, in every line the service wrote: the system
    // log and its own standard output and error.
    void noPasswordInAnyLog()
    {
        // Without captured lines the system log half would pass with nothing searched, so the test
        // skips.
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        // Waits for the line refusedCallerReachesNoDrive wrote, so this test must run after it and
        // sees every earlier call's lines.
        QVERIFY(m_machine.rig().waitForLog(QStringLiteral("securityErase AUTHOR_FAILED '0'")));
        const QString syslog = m_machine.rig().serviceLog(true).join(QLatin1Char('\n'));
        // Shows that the log does hold masked password lines, so the searches below run over real
        // output.
        QVERIFY(syslog.contains(QStringLiteral("pwd '***'")));
        QFile output(m_machine.rig().workDir() + QStringLiteral("/service.log"));
        QVERIFY(output.open(QIODevice::ReadOnly));
        const QString printed = QString::fromUtf8(output.readAll());
        // kPassword33 needs no entry of its own: it begins with kPassword32, so any occurrence
        // also matches that search.
        for (const QString& password : {kPassword, kWrongPassword, kPassword32, kCjk10, kCjk11, kRefusedPassword}) {
            QVERIFY2(!syslog.contains(password), qPrintable(password));
            QVERIFY2(!printed.contains(password), qPrintable(password));
        }
    }
};

QTEST_GUILESS_MAIN(DriveSecurityTest)
#include "tst_drive_security.moc"
