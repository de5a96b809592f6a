// Clients that go away: a client process killed while the service works on
// its call (a drive command that runs into its timeout, a large firmware
// download), and one killed while its call still waits behind another. The
// service finishes or refuses what it holds and serves the next call.
#include "bus_reply.h"
#include "bytes.h"
#include "failure_injection.h"
#include "load_support.h"
#include "machine.h"
#include "service_log.h"
#include "wait.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <signal.h>

using namespace loadtest;

namespace {

const int kDownloadBytes = 32 * 1024 * 1024; // 512 pieces of 64 KiB

bool processAlive(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

void killClient(QProcess* client)
{
    ::kill(static_cast<pid_t>(client->processId()), SIGKILL);
    client->waitForFinished(10000);
}

} // namespace

class LoadClientsTest : public QObject
{
    Q_OBJECT

    testing::Machine m_machine;
    QTemporaryDir m_files;
    DriveAnswers m_sda;
    DriveAnswers m_sdb;

    QByteArray identify(const QString& device)
    {
        return testing::bytesOf(m_machine.rig().call(QStringLiteral("getIdentify"), {device, 0}));
    }

    bool sawCommands(simdrive::SimDrive* drive, size_t count)
    {
        return testing::waitUntil([drive, count]() { return drive->commandLog().size() >= count; }, 20000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QVERIFY2(addDownloadDrives(m_machine), qPrintable(m_machine.error()));
        QVERIFY2(m_machine.start(), qPrintable(m_machine.error()));
        m_sda = answersOf(QStringLiteral("/dev/sda"), *m_machine.drive(QStringLiteral("sda")));
        m_sdb = answersOf(QStringLiteral("/dev/sdb"), *m_machine.drive(QStringLiteral("sdb")));
    }

    void cleanup()
    {
        m_machine.drive(QStringLiteral("sda"))->clearInjections();
        m_machine.drive(QStringLiteral("sdb"))->clearInjections();
        m_machine.drive(QStringLiteral("sda"))->clearCommandLog();
        m_machine.drive(QStringLiteral("sdb"))->clearCommandLog();
    }

    void cleanupTestCase() { m_machine.stop(); }

    // The drive holds IDENTIFY for two seconds and then reports a time-out;
    // the caller is killed in between. The service answers into the void
    // and takes the next call.
    void clientGoneDuringTimedOutCommand()
    {
        simdrive::Injection late;
        QVERIFY(simdrive::parseInjection(simdrive::InjectionKind::Timeout, "ata:EC 2000", &late));
        m_machine.drive(QStringLiteral("sda"))->addInjection(late);
        const QStringList before = m_machine.rig().serviceLog();

        std::unique_ptr<QProcess> client =
            startClientProcess(m_machine.rig(), QStringLiteral("getIdentify"),
                               {QStringLiteral("string:/dev/sda"), QStringLiteral("int32:0")});
        QVERIFY(client);
        QVERIFY2(sawCommands(m_machine.drive(QStringLiteral("sda")), 1),
                 "the client's IDENTIFY never reached the drive");
        killClient(client.get());

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(identify(QStringLiteral("/dev/sdb")), m_sdb.identify);
        QVERIFY(processAlive(m_machine.rig().servicePid()));
        // The drive saw the one command and answered it with a time-out.
        const std::vector<simdrive::CommandRecord> log = m_machine.drive(QStringLiteral("sda"))->commandLog();
        QCOMPARE(log.size(), size_t(1));
        QCOMPARE(int(log[0].hostStatus), int(simdrive::kDidTimeOut));

        m_machine.drive(QStringLiteral("sda"))->clearInjections();
        QCOMPARE(identify(QStringLiteral("/dev/sda")), m_sda.identify);
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        QString missing;
        QVERIFY2(testing::logGained(m_machine.rig(), before, {QStringLiteral("getidentify info failed")}, &missing),
                 qPrintable(missing));
    }

    // A 32 MiB download whose caller is killed after a few pieces: the
    // download is one call, and it runs to its end with every piece in its
    // place. It runs on a worker: the service serves other disks meanwhile,
    // answers reads of the disk in use with nothing, and reads it again once
    // the download has ended.
    void clientGoneDuringFirmwareDownload()
    {
        const QByteArray firmware = testing::firmwarePattern(kDownloadBytes, 21);
        const QString path = m_files.filePath(QStringLiteral("gone.bin"));
        QVERIFY(testing::writeFile(path, firmware));

        std::unique_ptr<QProcess> client = startClientProcess(
            m_machine.rig(), QStringLiteral("updateFW"),
            {QStringLiteral("string:/dev/sdb"), QStringLiteral("string:") + path, QStringLiteral("int32:0")});
        QVERIFY(client);
        simdrive::SimDrive* sdb = m_machine.drive(QStringLiteral("sdb"));
        QVERIFY2(testing::waitUntil([sdb]() { return sdb->firmwarePieces() >= 4; }, 30000),
                 "the download did not start");
        killClient(client.get());
        const unsigned piecesAtKill = sdb->firmwarePieces();

        QCOMPARE(identify(QStringLiteral("/dev/sda")), m_sda.identify);
        QVERIFY(processAlive(m_machine.rig().servicePid()));
        QVERIFY2(piecesAtKill < 512, "the download had ended before its client was killed");
        QVERIFY2(testing::waitUntil([this] { return identify(QStringLiteral("/dev/sdb")) == m_sdb.identify; }, 120000),
                 "the disk stayed in use");
        QCOMPARE(sdb->firmwarePieces(), 512u);
        const std::vector<uint8_t> received = sdb->receivedFirmware();
        QCOMPARE(received.size(), size_t(kDownloadBytes));
        QVERIFY(testing::toByteArray(received) == firmware);
        QFile::remove(path);
    }

    // A client sends a firmware download while the service is held up by a
    // slow drive, and is killed before its turn. The caller is gone when the
    // call is taken up, so nobody is there to authorize it: the download is
    // refused and nothing reaches the drive.
    void clientGoneBeforeItsCallIsTaken()
    {
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; the refusal cannot be seen here");
        const QString path = m_files.filePath(QStringLiteral("queued.bin"));
        QVERIFY(testing::writeFile(path, testing::firmwarePattern(200000, 5)));
        simdrive::Injection late;
        QVERIFY(simdrive::parseInjection(simdrive::InjectionKind::Timeout, "ata:EC 4000", &late));
        m_machine.drive(QStringLiteral("sda"))->addInjection(late);
        const QStringList before = m_machine.rig().serviceLog();

        QDBusPendingCall held = m_machine.rig().connection().asyncCall(
            testing::serviceCall(QStringLiteral("getIdentify"), {QStringLiteral("/dev/sda"), 0}), 60000);
        QVERIFY2(sawCommands(m_machine.drive(QStringLiteral("sda")), 1), "the slow IDENTIFY never reached the drive");

        std::unique_ptr<QProcess> client = startClientProcess(
            m_machine.rig(), QStringLiteral("updateFW"),
            {QStringLiteral("string:/dev/sdb"), QStringLiteral("string:") + path, QStringLiteral("int32:0")});
        QVERIFY(client);
        // The client sends its call within this time; the service is still
        // held for more than two seconds after it.
        QTest::qWait(1200);
        QCOMPARE(client->state(), QProcess::Running);
        killClient(client.get());

        held.waitForFinished();
        QVERIFY(held.isFinished() && !held.isError());
        QVERIFY(testing::isAnswer(held.reply()));
        QCOMPARE(testing::bytesOf(held.reply()), QByteArray());
        // The refusal is the vanished caller's alone: the next caller is
        // authorized as before.
        QCOMPARE(identify(QStringLiteral("/dev/sdb")), m_sdb.identify);
        QString missing;
        QVERIFY2(testing::logGained(m_machine.rig(), before, {QStringLiteral("updateFW AUTHOR_FAILED")}, &missing),
                 "the killed client's call never reached the service");
        // Only the IDENTIFY just above reached sdb.
        const std::vector<simdrive::CommandRecord> log = m_machine.drive(QStringLiteral("sdb"))->commandLog();
        QCOMPARE(log.size(), size_t(1));
        QCOMPARE(int(log[0].cdb.at(14)), 0xEC);
        QFile::remove(path);
    }
};

QTEST_GUILESS_MAIN(LoadClientsTest)
#include "tst_load_clients.moc"
