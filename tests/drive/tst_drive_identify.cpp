// Identity and SMART sectors through the real service on a private bus, in
// front of simulated drives: what comes back and exactly what reached the drive.
#include "bus_reply.h"
#include "bytes.h"
#include "drive_commands.h"
#include "expect_log.h"
#include "machine.h"
#include "result_codes.h"
#include "service_log.h"

#include "failure_injection.h"
#include "smart_pages.h"

#include <QDBusMessage>
#include <QtTest>

using simdrive::CommandRecord;
using simdrive::SgDirection;

namespace {

// Caller uid passed to gdbusCallAs in the refused-caller cases.
const int kNobody = 65534;
const char kSda[] = "/dev/sda";

// IDENTIFY DEVICE: PIO data-in, 28-bit, T_DIR + BYTE_BLOCK + length in the count field.
const char kIdentifyOneBlock[] = "85 08 0e 00 00 00 01 00 00 00 00 00 00 00 ec 00";
// The same block as kIdentifyOneBlock except that the count field is 0. Protocol type 1 sends this
// one.
const char kIdentifyNoCount[] = "85 08 0e 00 00 00 00 00 00 00 00 00 00 00 ec 00";
// SMART with the signature 4Fh/C2h in LBA mid/high.
const char kSmartEnable[] = "85 06 04 00 d8 00 00 00 00 00 4f 00 c2 40 b0 00";
// The two read blocks differ only in the feature byte, d0 against d1, which matches the feature
// the service logs as 0XD0 or 0XD1.
const char kSmartReadData[] = "85 08 0e 00 d0 00 01 00 00 00 4f 00 c2 40 b0 00";
const char kSmartReadThresholds[] = "85 08 0e 00 d1 00 01 00 00 00 4f 00 c2 40 b0 00";

} // namespace

// Adds sda from healthy.drive and sdb with SMART switched off once for the whole case. Each test
// then clears sda's command log, calls the service, and compares the answer with what the drive
// recorded and what the service logged.
class DriveIdentifyTest : public QObject
{
    Q_OBJECT

    testing::Machine m_machine;
    // Taken from m_machine after start in initTestCase. Every test dereferences m_sda, so they
    // rely on that setup having succeeded.
    simdrive::SimDrive* m_sda = nullptr;
    simdrive::SimDrive* m_sdb = nullptr;

    // The protocol type travels over the bus as an int beside the device path.
    QByteArray callBytes(const QString& method, const QString& device, int protocol)
    {
        return m_machine.callBytes(method, {device, protocol});
    }

    // Every command record must carry a 10000 ms timeout, whichever method sent it.
    void expectRecord(const CommandRecord& r, const char* cdb, SgDirection direction, size_t length)
    {
        QCOMPARE(testing::hexText(r.cdb), QString::fromLatin1(cdb));
        QCOMPARE(int(r.direction), int(direction));
        QCOMPARE(r.length, length);
        QCOMPARE(r.timeoutMs, 10000u);
    }

    // before must be snapshotted ahead of the call, so only lines the call added are compared with
    // lines.
    void expectLog(const QStringList& before, const QStringList& lines)
    {
        testing::expectLogGained(m_machine.rig(), before, lines);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_machine.addDriveFile("sda", "healthy.drive"), qPrintable(m_machine.error()));
        // smart_enabled = no is the line that sets sdb apart, so smartIsEnabledBeforeTheRead
        // starts with SMART off.
        const QString smartOff = testing::driveText("attr = 9,0x0032,100,100,1520\nattr = 202,0x0030,96,96,4\n"
                                                    "threshold = 9,0\nthreshold = 202,10\nsmart_enabled = no\n");
        QVERIFY2(m_machine.addDrive("sdb", smartOff), qPrintable(m_machine.error()));
        QVERIFY2(m_machine.start(), qPrintable(m_machine.error()));
        m_sda = m_machine.drive("sda");
        m_sdb = m_machine.drive("sdb");
    }

    // Only sda ever receives injections, and they are cleared after every test so a rejection set
    // up by one row never reaches the next.
    void cleanup() { m_sda->clearInjections(); }

    void cleanupTestCase() { m_machine.stop(); }

    // Type 1 sends the same pass-through with a count of 0; both return the
    // sector unchanged.
    void identifyReturnsTheDrivesSector_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("cdb");
        QTest::newRow("SCSI/ATA") << 0 << QString::fromLatin1(kIdentifyOneBlock);
        QTest::newRow("SCSI") << 1 << QString::fromLatin1(kIdentifyNoCount);
    }

    void identifyReturnsTheDrivesSector()
    {
        QFETCH(int, protocol);
        QFETCH(QString, cdb);
        const QStringList before = m_machine.rig().serviceLog();
        // Clearing the log first makes the single-record check below count only this call.
        m_sda->clearCommandLog();

        // One full 512-byte sector is expected, the same size the drive records for the transfer.
        const QByteArray sector = callBytes(QStringLiteral("getIdentify"), kSda, protocol);
        QCOMPARE(sector.size(), 512);
        QCOMPARE(sector, testing::toByteArray(m_sda->identifyData()));
        // "VELTA ..." with the first character of each pair in the high byte;
        // word 128: security supported, not enabled.
        QCOMPARE(sector.mid(54, 4), QByteArray("EVTL"));
        // Byte 256 is the low byte of word 128.
        QCOMPARE(int(sector.at(256)), 0x01);

        const std::vector<CommandRecord> log = m_sda->commandLog();
        QCOMPARE(log.size(), size_t(1));
        // The row's protocol type decides which of the two pass-through blocks the service must
        // have sent.
        expectRecord(log[0], cdb.toLatin1().constData(), SgDirection::FromDevice, 512);
        // The digest of what the drive sent must match the bytes the caller received, so the
        // sector crossed the service unaltered.
        QCOMPARE(QString::fromStdString(log[0].digest), testing::sha256Of(sector));
        expectLog(before,
                  {QStringLiteral("getidentify info devname '/dev/sda', ptltype '%1', return '0'").arg(protocol)});
    }

    void identifyThroughGdbusAsRoot()
    {
        int exitCode = -1;
        const QStringList args{QStringLiteral("/dev/sda"), QStringLiteral("0")};
        // Runs gdbus as uid 0, so the call goes through the command-line client instead of
        // callBytes.
        const QString answer = m_machine.rig().gdbusCallAs(0, QStringLiteral("getIdentify"), args, &exitCode);
        QCOMPARE(exitCode, 0);
        // gdbusBytes extracts the 0xNN values from gdbus's printed tuple before comparing.
        QCOMPARE(testing::gdbusBytes(answer), testing::toByteArray(m_sda->identifyData()));
    }

    void smartPagesComeBackUnchanged_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("readCdb");
        QTest::addColumn<QString>("feature");
        QTest::addColumn<QByteArray>("item202"); // bytes 74-79: item 6 of the sector
        QTest::newRow("attributes") << "getSamrtd0" << QString::fromLatin1(kSmartReadData) << "0XD0"
                                    << QByteArray::fromHex("ca3000606004");
        QTest::newRow("thresholds") << "getSamrtd1" << QString::fromLatin1(kSmartReadThresholds) << "0XD1"
                                    << QByteArray::fromHex("ca0a00000000");
    }

    void smartPagesComeBackUnchanged()
    {
        QFETCH(QString, method);
        QFETCH(QString, readCdb);
        QFETCH(QString, feature);
        QFETCH(QByteArray, item202);
        const QStringList before = m_machine.rig().serviceLog();
        m_sda->clearCommandLog();

        const QByteArray page = callBytes(method, kSda, 0);
        const simdrive::DriveDescription d = m_sda->description();
        // The expected page is rebuilt from the drive's own description, so only item202 pins
        // fixed bytes.
        const simdrive::Sector held = method == QLatin1String("getSamrtd0")
            ? simdrive::buildSmartDataPage(d.attributes)
            : simdrive::buildSmartThresholdPage(d.thresholds);
        QCOMPARE(page.size(), 512);
        QCOMPARE(page, testing::toByteArray(held));
        QCOMPARE(page.mid(74, 6), item202);

        // ENABLE OPERATIONS first, then the page; nothing else.
        const std::vector<CommandRecord> log = m_sda->commandLog();
        QCOMPARE(log.size(), size_t(2));
        // ENABLE OPERATIONS moves no data, hence direction None and length 0.
        expectRecord(log[0], kSmartEnable, SgDirection::None, 0);
        expectRecord(log[1], readCdb.toLatin1().constData(), SgDirection::FromDevice, 512);
        // The drive's digest of the 512 bytes it sent must match the page that came back over the
        // bus.
        QCOMPARE(QString::fromStdString(log[1].digest), testing::sha256Of(page));
        // Three lines in order: the call header, the enable with feature 0XD8, then the read with
        // the row's feature.
        expectLog(before,
                  {method + QStringLiteral(" devname '/dev/sda', ptltype '0'"),
                   method + QStringLiteral(" feature 0XD8 return '0'"),
                   method + QStringLiteral(" feature %1 return '0'").arg(feature)});
    }

    // SMART switched off on the drive: the service's ENABLE OPERATIONS turns
    // it on, so the page can be read.
    void smartIsEnabledBeforeTheRead()
    {
        // No other test calls sdb, so its state here is still the one its description set.
        QVERIFY(!m_sdb->smartEnabled());
        const QByteArray page = callBytes(QStringLiteral("getSamrtd0"), QStringLiteral("/dev/sdb"), 0);
        QVERIFY(m_sdb->smartEnabled());
        // The page read after enabling matches one built from sdb's own attributes.
        QCOMPARE(page, testing::toByteArray(simdrive::buildSmartDataPage(m_sdb->description().attributes)));
    }

    // A rejected command ends the method with an empty answer; after a
    // rejected ENABLE OPERATIONS no page is asked for.
    void rejectedCommandsGiveAnEmptyAnswer_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("reject");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("returnLine");
        QTest::addColumn<QString>("failedLine");
        const QString enable = QString::fromLatin1(kSmartEnable);
        QTest::newRow("d0 enable") << "getSamrtd0"
                                   << "ata:B0/D8" << QStringList{enable} << "getSamrtd0 feature 0XD8 return '"
                                   << "getSamrtd0 feature 0XD8 failed";
        QTest::newRow("d1 enable") << "getSamrtd1"
                                   << "ata:B0/D8" << QStringList{enable} << "getSamrtd1 feature 0XD8 return '"
                                   << "getSamrtd1 feature 0XD8 failed";
        QTest::newRow("d0 read") << "getSamrtd0"
                                 << "ata:B0/D0" << QStringList{enable, QString::fromLatin1(kSmartReadData)}
                                 << "getSamrtd0 feature 0XD0 return '"
                                 << "getSamrtd0 feature 0XD0 failed";
        QTest::newRow("d1 read") << "getSamrtd1"
                                 << "ata:B0/D1" << QStringList{enable, QString::fromLatin1(kSmartReadThresholds)}
                                 << "getSamrtd1 feature 0XD1 return '"
                                 << "getSamrtd1 feature 0XD1 failed";
        QTest::newRow("identify") << "getIdentify"
                                  << "ata:EC" << QStringList{QString::fromLatin1(kIdentifyOneBlock)}
                                  << "getidentify info devname '/dev/sda', ptltype '0', return '"
                                  << "getidentify info failed";
    }

    void rejectedCommandsGiveAnEmptyAnswer()
    {
        QFETCH(QString, method);
        QFETCH(QString, reject);
        QFETCH(QStringList, sent);
        QFETCH(QString, returnLine);
        QFETCH(QString, failedLine);
        simdrive::Injection injection;
        // The row's reject text names the command to refuse. If parseInjection does not accept it,
        // the row fails before any call is made.
        QVERIFY(simdrive::parseInjection(simdrive::InjectionKind::Reject, reject.toStdString(), &injection));
        m_sda->addInjection(injection);
        const QStringList before = m_machine.rig().serviceLog();
        m_sda->clearCommandLog();

        // Uses rig().call to get the whole message, so the reply kind is checked as well as its
        // bytes.
        const QDBusMessage reply = m_machine.rig().call(method, {QString::fromLatin1(kSda), 0});
        QVERIFY(testing::isAnswer(reply));
        QCOMPARE(testing::bytesOf(reply), QByteArray());

        const std::vector<CommandRecord> log = m_sda->commandLog();
        // sent shows where the method stopped: in the enable rows only the enable block reaches
        // the drive, in the read rows both blocks do.
        QCOMPARE(testing::commandBlocks(log), sent);
        QCOMPARE(int(log.back().scsiStatus), 0x02); // CHECK CONDITION
        QCOMPARE(int(log.back().ataError), 0x04);   // ABORT
        expectLog(before, {failedLine});
        // a command error, errno in the upper bits
        if (ServiceRig::logCaptured())
            QCOMPARE(testing::lastLoggedNumber(m_machine.rig(), returnLine) & 0xFF, int(PROTOCOL_ERR_COMMAND));
    }

    // The plain SCSI protocol has no SMART operation: nothing reaches the drive.
    void smartWithProtocolType1IsEmpty_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("d0") << "getSamrtd0";
        QTest::newRow("d1") << "getSamrtd1";
    }

    void smartWithProtocolType1IsEmpty()
    {
        QFETCH(QString, method);
        const QStringList before = m_machine.rig().serviceLog();
        m_sda->clearCommandLog();
        // Protocol type 1 stops at the enable step with return '3', as the expected log shows,
        // before any command is sent.
        QCOMPARE(callBytes(method, kSda, 1), QByteArray());
        QVERIFY(m_sda->commandLog().empty());
        expectLog(
            before,
            {method + QStringLiteral(" feature 0XD8 return '3'"), method + QStringLiteral(" feature 0XD8 failed")});
    }

    // A node the testbed does not hold cannot be opened; protocol types
    // without an implementation are refused before any device is opened.
    void unopenedDeviceOrProtocol_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QStringList>("lines");
        // The SMART methods log a single open or lookup failure. getIdentify instead logs its
        // return code, 4 for a missing node and 3 for an unknown type, followed by its failed
        // line.
        QTest::newRow("d0 no device") << "getSamrtd0"
                                      << "/dev/sdz" << 0 << QStringList{"getSamrtd0 open disk handle failed"};
        QTest::newRow("d1 no device") << "getSamrtd1"
                                      << "/dev/sdz" << 0 << QStringList{"getSamrtd1 open disk handle failed"};
        QTest::newRow("d0 type 2") << "getSamrtd0"
                                   << "/dev/sda" << 2 << QStringList{"getSamrtd0 get protocool func failed"};
        QTest::newRow("d1 type 3") << "getSamrtd1"
                                   << "/dev/sda" << 3 << QStringList{"getSamrtd1 get protocool func failed"};
        QTest::newRow("identify no device")
            << "getIdentify"
            << "/dev/sdz" << 0
            << QStringList{"getidentify info devname '/dev/sdz', ptltype '0', return '4'", "getidentify info failed"};
        QTest::newRow("identify type 2") << "getIdentify"
                                         << "/dev/sda" << 2
                                         << QStringList{"getidentify info devname '/dev/sda', ptltype '2', return '3'",
                                                        "getidentify info failed"};
    }

    void unopenedDeviceOrProtocol()
    {
        QFETCH(QString, method);
        QFETCH(QString, device);
        QFETCH(int, protocol);
        QFETCH(QStringList, lines);
        const QStringList before = m_machine.rig().serviceLog();
        // Only sda's log is checked: none of these rows may reach it, and /dev/sdz has no drive
        // that could log anything.
        m_sda->clearCommandLog();
        QCOMPARE(callBytes(method, device, protocol), QByteArray());
        QVERIFY(m_sda->commandLog().empty());
        expectLog(before, lines);
    }

    void refusedCallerReachesNoDrive_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("line");
        // getIdentify logs '6' on refusal while both SMART methods log '0'. Each row pins its own
        // method's value.
        QTest::newRow("identify") << "getIdentify"
                                  << "getidentify AUTHOR_FAILED '6'";
        QTest::newRow("d0") << "getSamrtd0"
                            << "getSamrtd0 AUTHOR_FAILED '0'";
        QTest::newRow("d1") << "getSamrtd1"
                            << "getSamrtd1 AUTHOR_FAILED '0'";
    }

    void refusedCallerReachesNoDrive()
    {
        QFETCH(QString, method);
        QFETCH(QString, line);
        const QStringList before = m_machine.rig().serviceLog();
        m_sda->clearCommandLog();
        int exitCode = -1;
        const QStringList args{QStringLiteral("/dev/sda"), QStringLiteral("0")};
        // A refused caller still gets an ordinary empty byte array and gdbus exits 0. The refusal
        // shows only in the service log and in the empty command log.
        QCOMPARE(m_machine.rig().gdbusCallAs(kNobody, method, args, &exitCode), QStringLiteral("(@ay [],)"));
        QCOMPARE(exitCode, 0);
        QVERIFY(m_sda->commandLog().empty());
        expectLog(before, {line});
    }
};

// Runs the test object under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(DriveIdentifyTest)
#include "tst_drive_identify.moc"
