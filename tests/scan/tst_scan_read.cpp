// The read check through the bus: full and quick scans of real loop disks,
// a stop request, a second request while a scan runs, rejected devices, and
// a disk with unreadable regions (a loop device over a FUSE file that fails
// them, so the errors come from the block layer).
#include "bus_reply.h"
#include "faulty_disk.h"
#include "loop_device.h"
#include "result_codes.h"
#include "root_only_dir.h"
#include "scan_recorder.h"
#include "servicerig.h"

#include <QFile>
#include <QtTest>

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

typedef QList<testing::ScanRun> Runs;
Q_DECLARE_METATYPE(Runs)

namespace {

const qulonglong kMiB = 1ULL << 20;
// Sparse files for the loop disks live in RAM.
const char kTmpfs[] = "/dev/shm";

testing::ScanRun run_of(qulonglong size, int status, int count)
{
    return qMakePair(qMakePair(size, status), count);
}

} // namespace

class ScanReadTest : public QObject
{
    Q_OBJECT

    ServiceRig m_rig;
    testing::ScanRecorder m_scan;

    int diskScan(const QString& device, bool quick, int cubes)
    {
        return testing::intOf(m_rig.call(QStringLiteral("diskScan"), {device, quick, cubes}));
    }

    int severityOf(const QString& text) const
    {
        for (const QString& line : m_rig.serviceLog(true)) {
            if (line.startsWith(QLatin1Char('<')) && line.endsWith(text))
                return line.mid(1, line.indexOf(QLatin1Char('>')) - 1).toInt() & 7;
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_rig.start());
        QVERIFY(m_scan.listen(m_rig));
    }

    void init() { m_scan.clear(); }

    void fullScanReportsEveryMiB()
    {
        testing::LoopDevice disk;
        QVERIFY2(disk.attachSparseFile(QString::fromLatin1(kTmpfs), 64 * kMiB), qPrintable(disk.error()));
        QCOMPARE(diskScan(disk.device(), false, 0), int(SERVICE_OK));
        QVERIFY(m_scan.waitDone());
        QCOMPARE(testing::scanRuns(m_scan.reads()), Runs({run_of(kMiB, SCAN_BLOCK_GOOD, 64)}));
        QCOMPARE(m_scan.done(), QList<int>({SCAN_END_OK}));
        QVERIFY(m_scan.writes().isEmpty());

        // A scan that has ended makes room for the next one at once.
        m_scan.clear();
        QCOMPARE(diskScan(disk.device(), false, 0), int(SERVICE_OK));
        QVERIFY(m_scan.waitDone());
        QCOMPARE(m_scan.reads().size(), 64);
        QCOMPARE(m_scan.done(), QList<int>({SCAN_END_OK}));
    }

    void strides_data()
    {
        QTest::addColumn<qulonglong>("size");
        QTest::addColumn<bool>("quick");
        QTest::addColumn<int>("cubes");
        QTest::addColumn<Runs>("expected");
        QTest::newRow("100 x 2 MiB, 100 cubes")
            << 200 * kMiB << true << 100 << Runs({run_of(2 * kMiB, SCAN_BLOCK_GOOD, 100)});
        QTest::newRow("3 cubes of 3.5 MiB")
            << 21 * kMiB / 2 << true << 3 << Runs({run_of(7 * kMiB / 2, SCAN_BLOCK_GOOD, 3)});
        // Parts of 1 MiB + 1536 bytes: the skip is rounded down to 1024, so
        // 5120 bytes are left after ten strides; the last one stops there.
        QTest::newRow("last stride shortened")
            << 10 * kMiB + 10 * 1536 << true << 10
            << Runs({run_of(kMiB + 1024, SCAN_BLOCK_GOOD, 10), run_of(5120, SCAN_BLOCK_GOOD, 1)});
        QTest::newRow("quick with 0 cubes scans fully")
            << 8 * kMiB << true << 0 << Runs({run_of(kMiB, SCAN_BLOCK_GOOD, 8)});
        QTest::newRow("negative cubes scan fully")
            << 4 * kMiB << true << -3 << Runs({run_of(kMiB, SCAN_BLOCK_GOOD, 4)});
        QTest::newRow("parts shorter than a block")
            << 4 * kMiB << true << 16 << Runs({run_of(kMiB, SCAN_BLOCK_GOOD, 4)});
        QTest::newRow("full scan, tail under a block") << 5 * kMiB
                + 512 << false << 7 << Runs({run_of(kMiB, SCAN_BLOCK_GOOD, 5), run_of(512, SCAN_BLOCK_GOOD, 1)});
    }

    void strides()
    {
        QFETCH(qulonglong, size);
        QFETCH(bool, quick);
        QFETCH(int, cubes);
        QFETCH(Runs, expected);
        testing::LoopDevice disk;
        QVERIFY2(disk.attachSparseFile(QString::fromLatin1(kTmpfs), qint64(size)), qPrintable(disk.error()));
        QCOMPARE(diskScan(disk.device(), quick, cubes), int(SERVICE_OK));
        QVERIFY(m_scan.waitDone());
        QCOMPARE(testing::scanRuns(m_scan.reads()), expected);
        QCOMPARE(testing::scanTotal(m_scan.reads()), size);
        QCOMPARE(m_scan.done(), QList<int>({SCAN_END_OK}));
    }

    void unreadableRegions()
    {
        // Block 5 fails from its first byte; block 9 fails half-way, where
        // the kernel first answers the readable half and the error only on
        // the next read.
        testing::FaultyDisk disk(16 * kMiB,
                                 {QStringLiteral("5M:1M"), QStringLiteral("%1:4K").arg(9 * kMiB + kMiB / 2)});
        QVERIFY2(!disk.device().isEmpty(), qPrintable(disk.error()));
        QCOMPARE(diskScan(disk.device(), false, 0), int(SERVICE_OK));
        QVERIFY(m_scan.waitDone());
        QCOMPARE(
            testing::scanRuns(m_scan.reads()),
            Runs({run_of(kMiB, SCAN_BLOCK_GOOD, 5), run_of(kMiB, SCAN_BLOCK_BAD, 1), run_of(kMiB, SCAN_BLOCK_GOOD, 3),
                  run_of(kMiB, SCAN_BLOCK_BAD, 1), run_of(kMiB, SCAN_BLOCK_GOOD, 6)}));
        // Unreadable blocks do not make the scan fail.
        QCOMPARE(m_scan.done(), QList<int>({SCAN_END_OK}));
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        QVERIFY(m_rig.waitForLog(QStringLiteral("dbus::slot_work_done")));
        const QString failed = QStringLiteral("disk scan error read failed. lm error:5");
        QCOMPARE(m_rig.serviceLog().count(failed), 2);
        QCOMPARE(severityOf(failed), LOG_ERR);
    }

    // The disk shrinks while it is scanned: the read of the last page of
    // one block waits while the loop device's file is cut and the device
    // takes its new size (as a removed disk's capacity drops to 0 on a
    // recent kernel). A read that ends before the end measured at the start
    // is a failed block, so every block past the new end is unreadable; the
    // scan still covers the size it measured and ends as after read errors.
    void diskShrinksDuringTheScan_data()
    {
        QTest::addColumn<int>("heldBlock");
        QTest::addColumn<qulonglong>("newSize");
        QTest::addColumn<Runs>("expected");
        QTest::newRow("early: to 2 MiB while block 1 is read")
            << 1 << 2 * kMiB << Runs({run_of(kMiB, SCAN_BLOCK_GOOD, 2), run_of(kMiB, SCAN_BLOCK_BAD, 14)});
        QTest::newRow("in the middle: to 8.5 MiB while block 7 is read, block 8 half there")
            << 7 << 8 * kMiB + kMiB / 2 << Runs({run_of(kMiB, SCAN_BLOCK_GOOD, 8), run_of(kMiB, SCAN_BLOCK_BAD, 8)});
        QTest::newRow("at the last block: to 15 MiB while block 14 is read")
            << 14 << 15 * kMiB << Runs({run_of(kMiB, SCAN_BLOCK_GOOD, 15), run_of(kMiB, SCAN_BLOCK_BAD, 1)});
        QTest::newRow("vanished: to 0 bytes while block 3 is read")
            << 3 << 0ULL << Runs({run_of(kMiB, SCAN_BLOCK_GOOD, 3), run_of(kMiB, SCAN_BLOCK_BAD, 13)});
    }

    void diskShrinksDuringTheScan()
    {
        QFETCH(int, heldBlock);
        QFETCH(qulonglong, newSize);
        QFETCH(Runs, expected);
        const qint64 lastPage = qint64(heldBlock + 1) * qint64(kMiB) - 4096;
        testing::FaultyDisk disk(16 * kMiB, {}, 0, lastPage);
        QVERIFY2(!disk.device().isEmpty(), qPrintable(disk.error()));
        QCOMPARE(diskScan(disk.device(), false, 0), int(SERVICE_OK));
        QVERIFY2(disk.waitHeld(), qPrintable(disk.error()));
        const bool shrunk = disk.shrink(newSize);
        QVERIFY(disk.release());
        QVERIFY2(shrunk, qPrintable(disk.error()));
        QVERIFY(m_scan.waitDone());
        QCOMPARE(testing::scanRuns(m_scan.reads()), expected);
        QCOMPARE(testing::scanTotal(m_scan.reads()), 16 * kMiB);
        QCOMPARE(m_scan.done(), QList<int>({SCAN_END_OK}));
    }

    void stopRequest()
    {
        // Every read of the file system waits, so the scan takes seconds.
        testing::FaultyDisk disk(64 * kMiB, {}, 20);
        QVERIFY2(!disk.device().isEmpty(), qPrintable(disk.error()));
        QCOMPARE(diskScan(disk.device(), false, 0), int(SERVICE_OK));
        QVERIFY(m_scan.waitReads(1));
        QCOMPARE(testing::intOf(m_rig.call(QStringLiteral("diskScanStop"))), int(SERVICE_SCAN_STOP_REQUESTED));
        QVERIFY(m_scan.waitDone());
        QCOMPARE(m_scan.done(), QList<int>({SCAN_END_STOPPED}));
        QVERIFY2(m_scan.reads().size() < 64, "the stop request did not end the scan");
        QCOMPARE(testing::scanRuns(m_scan.reads()), Runs({run_of(kMiB, SCAN_BLOCK_GOOD, m_scan.reads().size())}));
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        QVERIFY(m_rig.waitForLog(QStringLiteral("disk scan error read check end. status:21")));
        QVERIFY(m_rig.waitForLog(QStringLiteral("read total size, diskscanstop: ")));
    }

    void secondScanIsRefusedWhileOneRuns()
    {
        testing::FaultyDisk slow(12 * kMiB, {}, 10);
        testing::LoopDevice other;
        QVERIFY2(!slow.device().isEmpty(), qPrintable(slow.error()));
        QVERIFY2(other.attachSparseFile(QString::fromLatin1(kTmpfs), 4 * kMiB), qPrintable(other.error()));
        QCOMPARE(diskScan(slow.device(), false, 0), int(SERVICE_OK));
        QVERIFY(m_scan.waitReads(1));
        QCOMPARE(diskScan(other.device(), true, 2), int(SERVICE_SCAN_REJECTED));
        QCOMPARE(diskScan(slow.device(), false, 0), int(SERVICE_SCAN_REJECTED));
        // The running scan goes on with its own parameters to its end.
        QVERIFY(m_scan.waitDone());
        QCOMPARE(testing::scanRuns(m_scan.reads()), Runs({run_of(kMiB, SCAN_BLOCK_GOOD, 12)}));
        QCOMPARE(m_scan.done(), QList<int>({SCAN_END_OK}));
    }

    void rejectedDevices_data()
    {
        QTest::addColumn<QString>("device");
        QTest::newRow("missing") << QStringLiteral("/dev/morvik-no-such-disk");
        QTest::newRow("character device") << QStringLiteral("/dev/null");
        QTest::newRow("directory") << QStringLiteral("/dev");
        QTest::newRow("regular file") << QCoreApplication::applicationFilePath();
        QTest::newRow("empty") << QString();
    }

    void rejectedDevices()
    {
        QFETCH(QString, device);
        QCOMPARE(diskScan(device, false, 0), int(SERVICE_SCAN_REJECTED));
        // No scan starts: nothing arrives before a scan of a real disk ends.
        testing::LoopDevice disk;
        QVERIFY2(disk.attachSparseFile(QString::fromLatin1(kTmpfs), kMiB), qPrintable(disk.error()));
        QCOMPARE(diskScan(disk.device(), false, 0), int(SERVICE_OK));
        QVERIFY(m_scan.waitDone());
        QCOMPARE(m_scan.reads().size(), 1);
        QCOMPARE(m_scan.done(), QList<int>({SCAN_END_OK}));
    }

    // Opening a FIFO for reading would wait for a writer and hold the service.
    void fifoDoesNotBlock()
    {
        // In a directory that only root may write, so that the name gets as
        // far as being opened.
        QTemporaryDir dir(testing::rootOnlyDirTemplate());
        QVERIFY(dir.isValid());
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        QVERIFY(mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
        QCOMPARE(diskScan(fifo, false, 0), int(SERVICE_SCAN_REJECTED));
    }

    // The device name goes into shell commands when the write path is
    // looked for; a name that is not a plain /dev path never gets there,
    // even when it leads to a real disk.
    void shellCharactersInTheNameAreNotRun()
    {
        testing::LoopDevice disk;
        QVERIFY2(disk.attachSparseFile(QString::fromLatin1(kTmpfs), 2 * kMiB), qPrintable(disk.error()));
        QTemporaryDir dir(testing::rootOnlyDirTemplate());
        QVERIFY(dir.isValid());
        // A command without slashes, so it fits in a file name; it would
        // run in the service's working directory.
        const QString markerName = QStringLiteral("morvik-scan-ran-%1").arg(getpid());
        const QString marker = QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(m_rig.servicePid()))
            + QLatin1Char('/') + markerName;
        const QString link = dir.path() + QStringLiteral("/x;touch ") + markerName + QStringLiteral(";#");
        QVERIFY(QFile::link(disk.device(), link));
        QCOMPARE(diskScan(link, false, 0), int(SERVICE_OK));
        QVERIFY(m_scan.waitDone());
        QCOMPARE(m_scan.reads().size(), 2);
        const bool ran = QFile::exists(marker);
        QFile::remove(marker);
        QVERIFY2(!ran, "a shell ran a command taken from the device name");
    }

    void refusedCallerStartsNoScan()
    {
        testing::LoopDevice disk;
        QVERIFY2(disk.attachSparseFile(QString::fromLatin1(kTmpfs), kMiB), qPrintable(disk.error()));
        int exitCode = -1;
        const QString answer =
            m_rig.gdbusCallAs(65534, QStringLiteral("diskScan"),
                              {disk.device(), QStringLiteral("false"), QStringLiteral("0")}, &exitCode);
        QCOMPARE(answer, QStringLiteral("(%1,)").arg(SERVICE_NOT_AUTHORIZED));
        QCOMPARE(diskScan(disk.device(), true, 1), int(SERVICE_OK));
        QVERIFY(m_scan.waitDone());
        QCOMPARE(m_scan.reads().size(), 1);
        QCOMPARE(m_scan.done(), QList<int>({SCAN_END_OK}));
    }

    void cleanupTestCase() { m_rig.stop(); }
};

QTEST_GUILESS_MAIN(ScanReadTest)
#include "tst_scan_read.moc"
