// Long work runs beside the service's other calls: while a drive holds the
// answer to one command of a secure erase, a firmware download or the vendor
// page, the service answers calls that use other disks or none, answers
// every other change of that disk with SERVICE_DISK_BUSY and every read of
// it with the read's failure value, and sends that disk nothing more; the
// held work then ends with its own answer.
#include "bus_reply.h"
#include "bytes.h"
#include "faulty_disk.h"
#include "firmware_folder.h"
#include "machine.h"
#include "result_codes.h"
#include "sample_drive_text.h"
#include "scan_recorder.h"
#include "service_log.h"
#include "wait.h"

#include "failure_injection.h"

#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Long enough for any answer of a service that is not held up.
const int kPromptlyMs = 15000;
const QString kSda = QStringLiteral("/dev/sda");
const QString kPassword = QStringLiteral("in-flight");

// A stand-in for fstrim that tells when it runs and then waits until the
// test opens its gate (a FIFO): a TRIM that lasts as long as the test wants.
const char kSlowTrim[] = "#!/bin/sh\n"
                         "touch \"$(dirname \"$0\")/started\"\n"
                         "cat \"$(dirname \"$0\")/gate\" >/dev/null\n";

} // namespace

class DiskBusyTest : public QObject
{
    Q_OBJECT

    testing::Machine m_machine;
    testing::FirmwareFolder m_files;
    QTemporaryDir m_trimDir;
    QString m_firmware;

    QDBusPendingCall callAsync(const QString& method, const QVariantList& args)
    {
        return m_machine.rig().connection().asyncCall(testing::serviceCall(method, args), 120000);
    }

    QDBusMessage callPromptly(const QString& method, const QVariantList& args)
    {
        return m_machine.call(method, args, kPromptlyMs);
    }

    // What the service answers for sda while sda is in use, and that none of
    // it reaches sda.
    void expectSdaRefused()
    {
        simdrive::SimDrive* sda = m_machine.drive(QStringLiteral("sda"));
        const size_t sent = sda->commandLog().size();
        const struct {
            const char* method;
            QVariantList args;
        } changes[] = {
            {"setPassword", {kSda, kPassword, 0}},
            {"securityErase", {kSda, kPassword, 0}},
            {"updateFW", {kSda, m_firmware, 0}},
            {"diskScan", {kSda, true, 4}},
        };
        for (const auto& change : changes) {
            const QDBusMessage reply = callPromptly(QString::fromLatin1(change.method), change.args);
            QVERIFY2(testing::intOf(reply) == SERVICE_DISK_BUSY, change.method);
        }
        for (const char* read : {"getIdentify", "getSamrtd0", "getSamrtd1", "getFd"}) {
            const QDBusMessage reply = callPromptly(QString::fromLatin1(read), {kSda, 0});
            QVERIFY2(testing::isAnswer(reply), read);
            QVERIFY2(testing::bytesOf(reply).isEmpty(), read);
        }
        QCOMPARE(sda->commandLog().size(), sent);
    }

    // What the service answers for other disks, and for calls that use none.
    void expectOthersServed()
    {
        QCOMPARE(testing::bytesOf(callPromptly(QStringLiteral("getIdentify"), {QStringLiteral("/dev/sdb"), 0})).size(),
                 512);
        QCOMPARE(
            testing::intOf(callPromptly(QStringLiteral("setPassword"), {QStringLiteral("/dev/sdb"), kPassword, 0})),
            int(SERVICE_OK));
        QCOMPARE(testing::listOf(callPromptly(QStringLiteral("getDisklist"), {})).size(), 2);
        QVERIFY(testing::isAnswer(callPromptly(QStringLiteral("getDiskinout"), {})));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QVERIFY(m_trimDir.isValid());
        m_firmware = m_files.write(QStringLiteral("busy.bin"), testing::firmwarePattern(200000, 9));
        QVERIFY(!m_firmware.isEmpty());
        // One of the maker's own drives, so that its FD page is read.
        const QString own =
            testing::sampleDriveText(QStringLiteral("healthy.drive")) + QStringLiteral("vendor_byte = 0x52\n");
        QVERIFY2(m_machine.addDrive(QStringLiteral("sda"), own), qPrintable(m_machine.error()));
        QVERIFY2(m_machine.addDriveFile(QStringLiteral("sdb"), QStringLiteral("healthy.drive")),
                 qPrintable(m_machine.error()));
        const QString fstrim = m_trimDir.filePath(QStringLiteral("fstrim"));
        QVERIFY(testing::writeFile(fstrim, kSlowTrim));
        QVERIFY(QFile::setPermissions(fstrim, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), m_trimDir.path() + QStringLiteral(":") + qEnvironmentVariable("PATH"));
        QVERIFY2(m_machine.start(env), qPrintable(m_machine.error()));
    }

    // A test that failed half-way lets go what it held: the drive's answer,
    // and the stand-in fstrim (a writer's open and close of its FIFO, when it
    // reads it, gives it its end of file).
    void cleanup()
    {
        m_machine.drive(QStringLiteral("sda"))->releaseHeldAnswer();
        const QByteArray gate = QFile::encodeName(m_trimDir.filePath(QStringLiteral("gate")));
        const int fd = ::open(gate.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }

    void cleanupTestCase() { m_machine.stop(); }

    void diskInUseWhileItsWorkRuns_data()
    {
        QTest::addColumn<QString>("held");   // the command whose answer the drive holds back
        QTest::addColumn<QString>("method"); // the work that sent it
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QVariant>("answer"); // what the work answers in the end
        QTest::newRow("secure erase") << "ata:F4"
                                      << "securityErase" << QVariantList{kSda, kPassword, 0}
                                      << QVariant(int(SERVICE_OK));
        QTest::newRow("firmware download")
            << "ata:92"
            << "updateFW" << QVariantList{kSda, QString(), 0} << QVariant(int(SERVICE_OK));
        QTest::newRow("vendor page") << "ata:FD"
                                     << "getFd" << QVariantList{kSda, 0} << QVariant(QByteArray());
    }

    void diskInUseWhileItsWorkRuns()
    {
        QFETCH(QString, held);
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        QFETCH(QVariant, answer);
        if (method == QLatin1String("updateFW"))
            args[1] = m_firmware;
        simdrive::SimDrive* sda = m_machine.drive(QStringLiteral("sda"));
        if (method == QLatin1String("securityErase"))
            QCOMPARE(m_machine.callInt(QStringLiteral("setPassword"), {kSda, kPassword, 0}), int(SERVICE_OK));
        simdrive::CommandMatcher matcher;
        QVERIFY(simdrive::parseCommandMatcher(held.toStdString(), &matcher));
        sda->holdNextAnswer(matcher);
        const QStringList before = m_machine.rig().serviceLog();

        QDBusPendingCall work = callAsync(method, args);
        QVERIFY2(testing::waitUntil([sda] { return sda->holdingAnswer(); }, kPromptlyMs),
                 "the held command never came");
        expectOthersServed();
        if (QTest::currentTestFailed())
            return;
        expectSdaRefused();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!work.isFinished());

        sda->releaseHeldAnswer();
        work.waitForFinished();
        const QDBusMessage reply = work.reply();
        QVERIFY(testing::isAnswer(reply));
        if (answer.userType() == QMetaType::QByteArray)
            QCOMPARE(testing::bytesOf(reply).size(), 512);
        else
            QCOMPARE(testing::intOf(reply), answer.toInt());
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        QString missing;
        // The busy lines come after the IDENTIFY's.
        QVERIFY2(testing::logGained(m_machine.rig(), before, {QStringLiteral("securityErase disk busy '/dev/sda'")},
                                    &missing),
                 qPrintable(missing));
    }

    // A surface scan only reads blocks: while it runs, reads of its disk go
    // on, and changes of it are refused as busy before anything is sent.
    void scannedDiskTakesReadsButNoChanges()
    {
        // A service of its own, without the simulated drives in the way of a
        // real block device; the scan's first read waits until release().
        ServiceRig rig;
        QVERIFY(rig.start());
        testing::FaultyDisk disk(4 * 1024 * 1024, QStringList(), 0, 0);
        QVERIFY2(!disk.device().isEmpty(), qPrintable(disk.error()));
        const QString device = disk.device();
        const auto call = [&rig](const QString& method, const QVariantList& args) {
            return rig.call(method, args, kPromptlyMs);
        };
        testing::ScanRecorder scan;
        QVERIFY(scan.listen(rig));
        QCOMPARE(testing::intOf(call(QStringLiteral("diskScan"), {device, false, 0})), int(SERVICE_OK));
        QVERIFY(disk.waitHeld());
        const QStringList before = rig.serviceLog();

        // A loop device answers no IDENTIFY; the read is tried all the same.
        QVERIFY(testing::isAnswer(call(QStringLiteral("getIdentify"), {device, 0})));
        QCOMPARE(testing::intOf(call(QStringLiteral("securityErase"), {device, kPassword, 0})), int(SERVICE_DISK_BUSY));
        QCOMPARE(testing::intOf(call(QStringLiteral("setPassword"), {device, kPassword, 0})), int(SERVICE_DISK_BUSY));
        QVERIFY(disk.release());
        QVERIFY(scan.waitDone());
        QCOMPARE(scan.done(), QList<int>({SCAN_END_OK}));
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        QString missing;
        // The busy lines come after the IDENTIFY's.
        QVERIFY2(testing::logGained(rig, before,
                                    {QStringLiteral("securityErase disk busy '%1'").arg(device),
                                     QStringLiteral("setPassword disk busy '%1'").arg(device)},
                                    &missing),
                 qPrintable(missing));
        const QString tried = QStringLiteral("getidentify info devname '%1', ptltype '0', return '").arg(device);
        QVERIFY(testing::lastLoggedNumber(rig, tried) >= 0);
        QVERIFY(!rig.serviceLog().contains(QStringLiteral("getIdentify disk busy '%1'").arg(device)));
    }

    // A TRIM runs over all mounted file systems for as long as fstrim takes:
    // the service goes on meanwhile, and a second TRIM is refused as busy.
    void trimRunsBesideTheOtherCalls()
    {
        const QString gate = m_trimDir.filePath(QStringLiteral("gate"));
        QVERIFY(QProcess::execute(QStringLiteral("mkfifo"), {gate}) == 0);
        QDBusPendingCall trim = callAsync(QStringLiteral("fsTrim"), {});
        QVERIFY2(testing::waitUntil([this] { return QFile::exists(m_trimDir.filePath(QStringLiteral("started"))); },
                                    kPromptlyMs),
                 "fstrim never started");
        expectOthersServed();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(testing::intOf(callPromptly(QStringLiteral("fsTrim"), {})), int(SERVICE_DISK_BUSY));
        QVERIFY(!trim.isFinished());

        QFile open(gate);
        QVERIFY(open.open(QIODevice::WriteOnly));
        open.close();
        trim.waitForFinished();
        QCOMPARE(testing::intOf(trim.reply()), int(SERVICE_OK));
    }
};

QTEST_GUILESS_MAIN(DiskBusyTest)
#include "tst_disk_busy.moc"
