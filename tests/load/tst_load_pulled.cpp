// Devices that go away while the service works on them: a drive pulled
// during a firmware download (from then on it fails every command) and a
// scanned disk pulled during a surface scan (its loop device starts failing
// every read). The service must end the work cleanly, report the failure and
// nothing that was not done, and stay up for the next call.
#include "drive_support.h"
#include "load_support.h"
#include "pulled_disk.h"
#include "scan_support.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QtTest>

#include <signal.h>

using namespace loadtest;

namespace {

const char kService[] = "com.velta.morvik.dbus";
const qulonglong kMiB = 1ULL << 20;
const int kDownloadBytes = 32 * 1024 * 1024; // 512 pieces of 64 KiB
const int kPiece = 65536;

QDBusMessage methodCall(const QString &method, const QVariantList &args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QStringLiteral("/"),
                                                          QString::fromLatin1(kService), method);
    message.setArguments(args);
    return message;
}

QByteArray bytesOfVector(const std::vector<uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size()));
}

} // namespace

class LoadPulledTest : public QObject
{
    Q_OBJECT

    DriveBus m_bus;
    QTemporaryDir m_files;
    DriveAnswers m_sda;
    DriveAnswers m_sdb;

    bool serviceAlive() { return ::kill(static_cast<pid_t>(m_bus.rig().servicePid()), 0) == 0; }

    QByteArray identify(const QString &device)
    {
        return bytesOf(m_bus.rig().call(QStringLiteral("getIdentify"), {device, 0}));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QVERIFY2(m_bus.addDriveFromFile("sda", SIMDRIVE_DRIVES_DIR "/healthy.drive"), qPrintable(m_bus.error()));
        QVERIFY2(m_bus.addDrive("sdb", drivetest::driveText("max_firmware_size = 33554432\n")),
                 qPrintable(m_bus.error()));
        QVERIFY2(m_bus.start(), qPrintable(m_bus.error()));
        m_sda = answersOf(QStringLiteral("/dev/sda"), *m_bus.drive("sda"));
        m_sdb = answersOf(QStringLiteral("/dev/sdb"), *m_bus.drive("sdb"));
    }

    void cleanupTestCase()
    {
        m_bus.stop();
    }

    // The drive is pulled after some pieces of a 32 MiB download: the piece
    // that meets the empty port fails, the service sends nothing more and
    // answers 14. The drive keeps only the pieces before it.
    void drivePulledDuringFirmwareDownload()
    {
        simdrive::SimDrive *sdb = m_bus.drive("sdb");
        sdb->clearCommandLog();
        const QByteArray firmware = firmwarePattern(kDownloadBytes, 77);
        const QString path = m_files.filePath(QStringLiteral("pulled.bin"));
        QVERIFY(writeFile(path, firmware));

        QDBusPendingCall download = m_bus.rig().connection().asyncCall(
            methodCall(QStringLiteral("updateFW"), {QStringLiteral("/dev/sdb"), path, 0}), 300000);
        const bool started = spinUntil([sdb, &download]() { return sdb->firmwarePieces() >= 16 || download.isFinished(); },
                                       60000);
        QVERIFY2(started && sdb->firmwarePieces() >= 16,
                 qPrintable(QStringLiteral("the download did not get going: %1 pieces, answer %2")
                                .arg(sdb->firmwarePieces())
                                .arg(download.isFinished() ? intOf(download.reply()) : -1)));
        pullDrive(sdb);
        const unsigned pieces = sdb->firmwarePieces();
        download.waitForFinished();

        QCOMPARE(intOf(download.reply()), 14);
        QVERIFY2(pieces < 512, "the download had ended before the drive was pulled");
        QCOMPARE(sdb->firmwarePieces(), pieces);
        QCOMPARE(bytesOfVector(sdb->receivedFirmware()), firmware.left(int(pieces) * kPiece));
        // Every piece up to the pull went through; the first one after it
        // failed and was the last one sent.
        const std::vector<simdrive::CommandRecord> log = sdb->commandLog();
        QCOMPARE(log.size(), size_t(pieces) + 1);
        for (size_t i = 0; i + 1 < log.size(); ++i)
            QCOMPARE(int(log[i].scsiStatus), 0);
        QVERIFY(log.back().scsiStatus != 0);
        QCOMPARE(int(log.back().cdb.at(14)), 0x92);

        // The pulled drive answers nothing; the service still serves the other.
        QVERIFY(serviceAlive());
        QCOMPARE(identify(QStringLiteral("/dev/sdb")), QByteArray());
        QCOMPARE(identify(QStringLiteral("/dev/sda")), m_sda.identify);

        // Plugged in again, the drive takes a whole download.
        sdb->clearInjections();
        const QByteArray small = firmwarePattern(300000, 78);
        const QString smallPath = m_files.filePath(QStringLiteral("again.bin"));
        QVERIFY(writeFile(smallPath, small));
        QCOMPARE(intOf(m_bus.rig().call(QStringLiteral("updateFW"), {QStringLiteral("/dev/sdb"), smallPath, 0})), 0);
        QByteArray padded = small;
        padded.append(QByteArray((512 - small.size() % 512) % 512, '\0'));
        QCOMPARE(bytesOfVector(sdb->receivedFirmware()), padded);
        QFile::remove(path);
        QFile::remove(smallPath);
    }

    // The scanned disk goes away after a few blocks: every block from there
    // on is reported unreadable, the scan still covers the whole disk, ends
    // with work_done, and the scan worker takes the next scan.
    void diskPulledDuringScan()
    {
        PulledDisk disk(64 * kMiB, 10);
        QVERIFY2(!disk.device().isEmpty(), "the loop disk over morvik-faultfs was not set up");
        // umockdev's preload answers every ioctl on a /dev node the testbed
        // does not hold itself; a name outside /dev reaches the real disk.
        QTemporaryDir links(rootOnlyDirTemplate());
        const QString scanned = links.filePath(QStringLiteral("pulled-disk"));
        QVERIFY(links.isValid() && QFile::link(disk.device(), scanned));
        ScanStream scan;
        QVERIFY(scan.listen(m_bus.rig()));
        const QStringList before = m_bus.rig().serviceLog();

        QCOMPARE(intOf(m_bus.rig().call(QStringLiteral("diskScan"), {scanned, false, 0})), 0);
        QVERIFY2(spinUntil([&scan]() { return scan.events.size() >= 8; }, 60000), "the scan did not get going");
        QVERIFY(disk.pull());
        QVERIFY2(spinUntil([&scan]() { return scan.doneCount() == 1; }, 120000), "the scan did not end");

        QCOMPARE(scan.events.size(), 65);
        QCOMPARE(scan.events.last(), qMakePair(ScanStream::kDone, 0));
        int readable = 0;
        while (readable < 64 && scan.events.at(readable).second == 1)
            ++readable;
        QVERIFY2(readable >= 8 && readable < 64,
                 qPrintable(QStringLiteral("%1 blocks readable before the pull").arg(readable)));
        for (int i = 0; i < 64; ++i) {
            QCOMPARE(scan.events.at(i).first, kMiB);
            QCOMPARE(scan.events.at(i).second, i < readable ? 1 : 2);
        }
        qInfo("pulled scan: %d blocks readable, then %d unreadable", readable, 64 - readable);

        QVERIFY(serviceAlive());
        QCOMPARE(identify(QStringLiteral("/dev/sda")), m_sda.identify);
        if (ServiceRig::logCaptured()) {
            QVERIFY(m_bus.rig().waitForLog(QStringLiteral("dbus::slot_work_done")));
            const QString failed = QStringLiteral("disk scan error read failed. lm error:5");
            QCOMPARE(m_bus.rig().serviceLog().count(failed) - before.count(failed), 64 - readable);
        }

        // A healthy disk is scanned next as if nothing had happened.
        LoopFile healthy(QStringLiteral("/dev/shm"), 4 * kMiB);
        QVERIFY(!healthy.device().isEmpty());
        const QString healthyLink = links.filePath(QStringLiteral("healthy-disk"));
        QVERIFY(QFile::link(healthy.device(), healthyLink));
        scan.events.clear();
        QCOMPARE(intOf(m_bus.rig().call(QStringLiteral("diskScan"), {healthyLink, false, 0})), 0);
        QVERIFY(spinUntil([&scan]() { return scan.doneCount() == 1; }, 60000));
        const QList<QPair<qulonglong, int>> expected{qMakePair(kMiB, 1), qMakePair(kMiB, 1), qMakePair(kMiB, 1),
                                                     qMakePair(kMiB, 1), qMakePair(ScanStream::kDone, 0)};
        QCOMPARE(scan.events, expected);
    }
};

QTEST_GUILESS_MAIN(LoadPulledTest)
#include "tst_load_pulled.moc"
