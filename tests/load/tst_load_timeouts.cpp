// Drive commands that run into their timeout: the drive answers late, with
// the host's time-out status and nothing transferred. The service must give
// the method's failure value (never a half-filled sector or a success), and
// the next call, queued behind it by another client, must be served.
#include "bus_reply.h"
#include "bytes.h"
#include "failure_injection.h"
#include "load_support.h"
#include "machine.h"
#include "result_codes.h"
#include "sample_drive_text.h"
#include "wait.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QtTest>

using namespace loadtest;

namespace {

// The lateness injected into most rows; the late call must then take at least this minus 100 ms,
// i.e. 1400 ms.
const int kLateMs = 1500;

QDBusPendingCall callAsync(const QString& connectionName, const QString& method, const QVariantList& args)
{
    // The 120 s call timeout is far above any injected delay, so the failure that is checked comes
    // from the service rather than from the bus.
    return QDBusConnection(connectionName).asyncCall(testing::serviceCall(method, args), 120000);
}

// The vendor page as the drive keeps it: its first bytes, then the fill.
QByteArray fdPageOf(const simdrive::DriveDescription& description)
{
    // Starts as 512 fill bytes, then overwrites the front with the stored page; the loop stops at
    // 512, so a longer stored page is cut off. With a 3-byte page, bytes 0 to 2 come from the page
    // and 3 to 511 are the fill.
    QByteArray page(512, static_cast<char>(description.fdFill));
    for (size_t i = 0; i < description.fdPage.size() && i < 512; ++i)
        page[int(i)] = static_cast<char>(description.fdPage[i]);
    return page;
}

} // namespace

// initTestCase builds two drives and a second bus connection once; each data row injects one
// timeout on sda, and cleanup removes it and the log so rows do not see each other's commands.
class LoadTimeoutsTest : public QObject
{
    Q_OBJECT

    testing::Machine m_machine;
    QTemporaryDir m_files;
    // The healthy answers of both drives, read once after start; m_sdb.smartData is what the
    // queued call must return.
    DriveAnswers m_sda;
    DriveAnswers m_sdb;
    QString m_firmware;
    // Name of a second bus connection, so that the queued call comes from a different client than
    // the rig's own connection.
    const QString m_other = QStringLiteral("morvik-load-other-client");

    QVariant answerOf(const QDBusMessage& reply)
    {
        // Takes the first reply argument only when the reply is an answer; otherwise it yields an
        // invalid QVariant.
        return testing::isAnswer(reply) ? reply.arguments().at(0) : QVariant();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        // One of the maker's own drives ('R' in its vendor byte): the service
        // reads the FD page of no other.
        QVERIFY2(m_machine.addDrive(QStringLiteral("sda"),
                                    testing::sampleDriveText(QStringLiteral("healthy.drive"))
                                        + QStringLiteral("vendor_byte = 0x52\n")),
                 qPrintable(m_machine.error()));
        QVERIFY2(m_machine.addDriveFile(QStringLiteral("sdb"), QStringLiteral("worn-above-threshold.drive")),
                 qPrintable(m_machine.error()));
        QVERIFY2(m_machine.start(), qPrintable(m_machine.error()));
        QVERIFY(QDBusConnection::connectToBus(m_machine.rig().busAddress(), m_other).isConnected());
        m_sda = answersOf(QStringLiteral("/dev/sda"), *m_machine.drive(QStringLiteral("sda")));
        m_sdb = answersOf(QStringLiteral("/dev/sdb"), *m_machine.drive(QStringLiteral("sdb")));
        // 200,000 bytes: pieces at blocks 0, 128, 256 and 384.
        m_firmware = m_files.filePath(QStringLiteral("late.bin"));
        QVERIFY(testing::writeFile(m_firmware, testing::firmwarePattern(200000, 3)));
    }

    // QtTest runs this after every data row, failed ones included, so a leftover injection cannot
    // make the next row's drive late.
    void cleanup()
    {
        m_machine.drive(QStringLiteral("sda"))->clearInjections();
        m_machine.drive(QStringLiteral("sda"))->clearCommandLog();
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(m_other);
        m_machine.stop();
    }

    void lateCommandFailsAndTheNextCallIsServed_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("late");     // the command that times out
        QTest::addColumn<int>("delayMs");      // 0: the command's own timeout
        QTest::addColumn<QVariant>("failure"); // what the method answers then
        // Shows the order of commands: with ata:B0/D8 late getSamrtd0 expects 1 command, with
        // ata:B0/D0 late it expects 2, so the enable precedes the data read.
        QTest::addColumn<int>("commands");     // what reached the drive, the late one last
        const QVariantList sda0{QStringLiteral("/dev/sda"), 0};
        const QVariant empty = QByteArray();
        QTest::newRow("identify") << "getIdentify" << sda0 << "ata:EC" << kLateMs << empty << 1;
        QTest::newRow("identify, plain SCSI")
            << "getIdentify" << QVariantList{QStringLiteral("/dev/sda"), 1} << "ata:EC" << kLateMs << empty << 1;
        QTest::newRow("identify at its own 10 s timeout") << "getIdentify" << sda0 << "ata:EC" << 0 << empty << 1;
        QTest::newRow("SMART enable") << "getSamrtd0" << sda0 << "ata:B0/D8" << kLateMs << empty << 1;
        QTest::newRow("SMART data") << "getSamrtd0" << sda0 << "ata:B0/D0" << kLateMs << empty << 2;
        QTest::newRow("SMART thresholds") << "getSamrtd1" << sda0 << "ata:B0/D1" << kLateMs << empty << 2;
        QTest::newRow("vendor page") << "getFd" << sda0 << "ata:FD/D2" << kLateMs << empty << 2;
        // The second command is the late one here, so exactly one firmware piece is taken before
        // the failure; this is checked against firmwarePieces() below.
        QTest::newRow("firmware piece") << "updateFW" << QVariantList{QStringLiteral("/dev/sda"), m_firmware, 0}
                                        << "ata:92@8000" << kLateMs << QVariant(int(SERVICE_FIRMWARE_UPGRADE_FAILED))
                                        << 2;
    }

    void lateCommandFailsAndTheNextCallIsServed()
    {
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        QFETCH(QString, late);
        QFETCH(int, delayMs);
        QFETCH(QVariant, failure);
        QFETCH(int, commands);
        simdrive::SimDrive* sda = m_machine.drive(QStringLiteral("sda"));
        simdrive::Injection injection;
        // The injection text is the command followed by the delay, e.g. "ata:EC 1500", or "ata:EC
        // 0" for the command's own timeout.
        QVERIFY(simdrive::parseInjection(simdrive::InjectionKind::Timeout,
                                         (late + QStringLiteral(" %1").arg(delayMs)).toStdString(), &injection));
        sda->addInjection(injection);

        // The late call, and behind it another client's call to another drive.
        QElapsedTimer clock;
        clock.start();
        QDBusPendingCall lateCall = callAsync(m_machine.rig().connection().name(), method, args);
        // Waits until the late command is in the drive's log, so that the next call is queued
        // while it is still outstanding.
        QVERIFY2(testing::waitUntil([sda, commands]() { return int(sda->commandLog().size()) >= commands; }, 30000),
                 "the late command never reached the drive");
        QDBusPendingCall next = callAsync(m_other, QStringLiteral("getSamrtd0"), {QStringLiteral("/dev/sdb"), 0});
        lateCall.waitForFinished();
        // Measured before waiting for the queued call, so it covers only the late call.
        const qint64 tookMs = clock.elapsed();
        next.waitForFinished();
        const QDBusMessage first = lateCall.reply();

        QCOMPARE(answerOf(first), failure);
        const std::vector<simdrive::CommandRecord> log = sda->commandLog();
        QCOMPARE(int(log.size()), commands);
        QCOMPARE(int(log.back().hostStatus), int(simdrive::kDidTimeOut));
        QCOMPARE(int(log.back().transferred), 0);
        // Every command before the late one must have finished with host status 0.
        for (size_t i = 0; i + 1 < log.size(); ++i)
            QCOMPARE(int(log[i].hostStatus), 0);
        // The answer came only when the drive gave up.
        const qint64 waited = delayMs != 0 ? delayMs : qint64(log.back().timeoutMs);
        QVERIFY2(tookMs >= waited - 100, qPrintable(QStringLiteral("answered after %1 ms").arg(tookMs)));
        QVERIFY(!next.isError());
        QCOMPARE(testing::bytesOf(next.reply()), m_sdb.smartData);
        if (method == QLatin1String("updateFW"))
            QCOMPARE(sda->firmwarePieces(), unsigned(commands - 1));

        // The drive answers again: so does the service.
        sda->clearInjections();
        sda->clearCommandLog();
        // A synchronous call on the rig's own connection, once the drive answers normally again.
        const QDBusMessage again = m_machine.rig().call(method, args, 120000);
        if (method == QLatin1String("getIdentify"))
            QCOMPARE(testing::bytesOf(again), m_sda.identify);
        else if (method == QLatin1String("getSamrtd0"))
            QCOMPARE(testing::bytesOf(again), m_sda.smartData);
        else if (method == QLatin1String("getSamrtd1"))
            QCOMPARE(testing::bytesOf(again), m_sda.smartThresholds);
        else if (method == QLatin1String("getFd"))
            QCOMPARE(testing::bytesOf(again), fdPageOf(sda->description()));
        else
            QCOMPARE(testing::intOf(again), int(SERVICE_OK));
        if (method == QLatin1String("updateFW"))
            QCOMPARE(sda->firmwarePieces(), 4u);
        // Every command of the retried call must have finished with host status 0.
        for (const simdrive::CommandRecord& record : sda->commandLog())
            QCOMPARE(int(record.hostStatus), 0);
    }
};

// Creates a QCoreApplication without widgets and runs the test object.
QTEST_GUILESS_MAIN(LoadTimeoutsTest)
#include "tst_load_timeouts.moc"
