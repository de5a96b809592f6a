// Devices that go away while the service works on them: a drive pulled
// during a firmware download (from then on it fails every command) and a
// scanned disk pulled during a surface scan (its loop device starts failing
// every read). The service must end the work cleanly, report the failure and
// nothing that was not done, and stay up for the next call.
#include "bus_reply.h"
#include "bytes.h"
#include "faulty_disk.h"
#include "load_support.h"
#include "loop_device.h"
#include "machine.h"
#include "result_codes.h"
#include "root_only_dir.h"
#include "scan_recorder.h"
#include "wait.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QtTest>

#include <signal.h>

using namespace loadtest;

namespace {

const qulonglong kMiB = 1ULL << 20;
const int kDownloadBytes = 32 * 1024 * 1024; // 512 pieces of 64 KiB
const int kPiece = 65536;

} // namespace

class LoadPulledTest : public QObject
{
    Q_OBJECT

    testing::Machine m_machine;
    QTemporaryDir m_files;
    DriveAnswers m_sda;
    DriveAnswers m_sdb;

    bool serviceAlive() { return ::kill(static_cast<pid_t>(m_machine.rig().servicePid()), 0) == 0; }

    QDBusMessage identify(const QString& device)
    {
        return m_machine.rig().call(QStringLiteral("getIdentify"), {device, 0});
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

    void cleanupTestCase() { m_machine.stop(); }

    // The drive is pulled after some pieces of a 32 MiB download: the piece
    // that meets the empty port fails, the service sends nothing more and
    // answers 14. The drive keeps only the pieces before it.
    void drivePulledDuringFirmwareDownload()
    {
        simdrive::SimDrive* sdb = m_machine.drive(QStringLiteral("sdb"));
        sdb->clearCommandLog();
        const QByteArray firmware = testing::firmwarePattern(kDownloadBytes, 77);
        const QString path = m_files.filePath(QStringLiteral("pulled.bin"));
        QVERIFY(testing::writeFile(path, firmware));

        QDBusPendingCall download = m_machine.rig().connection().asyncCall(
            testing::serviceCall(QStringLiteral("updateFW"), {QStringLiteral("/dev/sdb"), path, 0}), 300000);
        const bool started = testing::waitUntil(
            [sdb, &download]() { return sdb->firmwarePieces() >= 16 || download.isFinished(); }, 60000);
        QVERIFY2(started && sdb->firmwarePieces() >= 16,
                 qPrintable(QStringLiteral("the download did not get going: %1 pieces, answer %2")
                                .arg(sdb->firmwarePieces())
                                .arg(download.isFinished() ? testing::intOf(download.reply()) : -1)));
        pullDrive(sdb);
        const unsigned pieces = sdb->firmwarePieces();
        download.waitForFinished();

        QCOMPARE(testing::intOf(download.reply()), int(SERVICE_FIRMWARE_UPGRADE_FAILED));
        QVERIFY2(pieces < 512, "the download had ended before the drive was pulled");
        QCOMPARE(sdb->firmwarePieces(), pieces);
        QCOMPARE(testing::toByteArray(sdb->receivedFirmware()), firmware.left(int(pieces) * kPiece));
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
        const QDBusMessage pulledIdentify = identify(QStringLiteral("/dev/sdb"));
        QVERIFY(testing::isAnswer(pulledIdentify));
        QCOMPARE(testing::bytesOf(pulledIdentify), QByteArray());
        QCOMPARE(testing::bytesOf(identify(QStringLiteral("/dev/sda"))), m_sda.identify);

        // Plugged in again, the drive takes a whole download.
        sdb->clearInjections();
        const QByteArray small = testing::firmwarePattern(300000, 78);
        const QString smallPath = m_files.filePath(QStringLiteral("again.bin"));
        QVERIFY(testing::writeFile(smallPath, small));
        QCOMPARE(testing::intOf(
                     m_machine.rig().call(QStringLiteral("updateFW"), {QStringLiteral("/dev/sdb"), smallPath, 0})),
                 int(SERVICE_OK));
        QByteArray padded = small;
        padded.append(QByteArray((512 - small.size() % 512) % 512, '\0'));
        QCOMPARE(testing::toByteArray(sdb->receivedFirmware()), padded);
        QFile::remove(path);
        QFile::remove(smallPath);
    }

    // The scanned disk goes away after a few blocks: every block from there
    // on is reported unreadable, the scan still covers the whole disk, ends
    // with work_done, and the scan worker takes the next scan.
    void diskPulledDuringScan()
    {
        testing::FaultyDisk disk(64 * kMiB, {}, 10);
        QVERIFY2(!disk.device().isEmpty(), qPrintable(disk.error()));
        // umockdev's preload answers every ioctl on a /dev node the testbed
        // does not hold itself; a name outside /dev reaches the real disk.
        QTemporaryDir links(testing::rootOnlyDirTemplate());
        const QString scanned = links.filePath(QStringLiteral("pulled-disk"));
        QVERIFY(links.isValid() && QFile::link(disk.device(), scanned));
        testing::ScanRecorder scan;
        QVERIFY(scan.listen(m_machine.rig()));
        const QStringList before = m_machine.rig().serviceLog();

        QCOMPARE(testing::intOf(m_machine.rig().call(QStringLiteral("diskScan"), {scanned, false, 0})),
                 int(SERVICE_OK));
        QVERIFY2(testing::waitUntil([&scan]() { return scan.stream().size() >= 8; }, 60000),
                 "the scan did not get going");
        QVERIFY(disk.pull());
        QVERIFY2(testing::waitUntil([&scan]() { return scan.done().size() == 1; }, 120000), "the scan did not end");

        const QList<testing::ScanBlock> stream = scan.stream();
        QCOMPARE(stream.size(), 65);
        QCOMPARE(stream.last(), qMakePair(testing::ScanRecorder::kDone, int(SCAN_END_OK)));
        int readable = 0;
        while (readable < 64 && stream.at(readable).second == SCAN_BLOCK_GOOD)
            ++readable;
        QVERIFY2(readable >= 8 && readable < 64,
                 qPrintable(QStringLiteral("%1 blocks readable before the pull").arg(readable)));
        for (int i = 0; i < 64; ++i) {
            QCOMPARE(stream.at(i).first, kMiB);
            QCOMPARE(stream.at(i).second, int(i < readable ? SCAN_BLOCK_GOOD : SCAN_BLOCK_BAD));
        }
        qInfo("pulled scan: %d blocks readable, then %d unreadable", readable, 64 - readable);

        QVERIFY(serviceAlive());
        QCOMPARE(testing::bytesOf(identify(QStringLiteral("/dev/sda"))), m_sda.identify);
        if (ServiceRig::logCaptured()) {
            QVERIFY(m_machine.rig().waitForLog(QStringLiteral("dbus::slot_work_done")));
            const QString failed = QStringLiteral("disk scan error read failed. lm error:5");
            QCOMPARE(m_machine.rig().serviceLog().count(failed) - before.count(failed), 64 - readable);
        }

        // A healthy disk is scanned next as if nothing had happened.
        testing::LoopDevice healthy;
        QVERIFY2(healthy.attachSparseFile(QStringLiteral("/dev/shm"), 4 * kMiB), qPrintable(healthy.error()));
        const QString healthyLink = links.filePath(QStringLiteral("healthy-disk"));
        QVERIFY(QFile::link(healthy.device(), healthyLink));
        scan.clear();
        QCOMPARE(testing::intOf(m_machine.rig().call(QStringLiteral("diskScan"), {healthyLink, false, 0})),
                 int(SERVICE_OK));
        QVERIFY(testing::waitUntil([&scan]() { return scan.done().size() == 1; }, 60000));
        const testing::ScanBlock good = qMakePair(kMiB, int(SCAN_BLOCK_GOOD));
        const QList<testing::ScanBlock> expected{good, good, good, good,
                                                 qMakePair(testing::ScanRecorder::kDone, int(SCAN_END_OK))};
        QCOMPARE(scan.stream(), expected);
    }
};

QTEST_GUILESS_MAIN(LoadPulledTest)
#include "tst_load_pulled.moc"
