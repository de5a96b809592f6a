// The scan worker on its own, without the bus: how the end of a scan is
// reported when the disk cannot be opened, when a stop comes before the
// first block, and how the write check behaves on a directory of its own.
#include "DiskErrorScan.h"
#include "loop_device.h"
#include "result_codes.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const qulonglong kMiB = 1ULL << 20;

DISK_ERRORSCAN_PARAM read_only_param(const QString& name, qulonglong size)
{
    DISK_ERRORSCAN_PARAM param;
    param.name = name;
    param.writesize = DISK_SCAN_WRITE_SIZE;
    param.writeblocksize = DISK_SCAN_BLOCK_SIZE;
    param.blocksize = DISK_SCAN_BLOCK_SIZE;
    param.end = size;
    return param;
}

} // namespace

class ScanWorkerTest : public QObject
{
    Q_OBJECT

    // Runs one scan to its end; the spies hold what it reported.
    void runScan(DiskErrorScan& scan, const DISK_ERRORSCAN_PARAM& param, bool stopFirst = false)
    {
        scan.set_param(param);
        if (stopFirst)
            scan.stop();
        scan.start();
        QVERIFY(scan.wait(60000));
        QVERIFY(!scan.busy());
    }

private slots:
    void diskThatCannotBeOpened()
    {
        DiskErrorScan scan;
        QSignalSpy reads(&scan, SIGNAL(result_ready(qulonglong, int)));
        QSignalSpy done(&scan, SIGNAL(work_done(int)));
        DISK_ERRORSCAN_PARAM param = read_only_param(QStringLiteral("/dev/morvik-no-such-disk"), 4 * kMiB);
        // The write check must not run after a failed read check.
        QTemporaryDir dir;
        param.writepath = dir.path();
        param.isreadwriteverify = 1;
        QSignalSpy writes(&scan, SIGNAL(result_write(qulonglong, int)));
        runScan(scan, param);
        QCOMPARE(reads.count(), 0);
        QCOMPARE(writes.count(), 0);
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toInt(), int(SCAN_END_FAILED));
    }

    void stopBeforeTheFirstBlock()
    {
        testing::LoopDevice disk;
        QVERIFY2(disk.attachSparseFile(QStringLiteral("/dev/shm"), 4 * kMiB), qPrintable(disk.error()));
        DiskErrorScan scan;
        QSignalSpy reads(&scan, SIGNAL(result_ready(qulonglong, int)));
        QSignalSpy done(&scan, SIGNAL(work_done(int)));
        runScan(scan, read_only_param(disk.device(), 4 * kMiB), true);
        QCOMPARE(reads.count(), 0);
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toInt(), int(SCAN_END_STOPPED));
        // The next scan runs again: set_param clears the stop.
        runScan(scan, read_only_param(disk.device(), 4 * kMiB));
        QCOMPARE(reads.count(), 4);
        QCOMPARE(done.at(1).at(0).toInt(), int(SCAN_END_OK));
    }

    void writeCheckInADirectory()
    {
        testing::LoopDevice disk;
        QVERIFY2(disk.attachSparseFile(QStringLiteral("/dev/shm"), 2 * kMiB), qPrintable(disk.error()));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        DISK_ERRORSCAN_PARAM param = read_only_param(disk.device(), 2 * kMiB);
        param.writepath = dir.path();
        param.isreadwriteverify = 1;
        param.writesize = 5 * kMiB;
        DiskErrorScan scan;
        QSignalSpy writes(&scan, SIGNAL(result_write(qulonglong, int)));
        QSignalSpy done(&scan, SIGNAL(work_done(int)));
        runScan(scan, param);
        QCOMPARE(writes.count(), 5);
        for (const QList<QVariant>& write : writes) {
            QCOMPARE(write.at(0).toULongLong(), kMiB);
            QCOMPARE(write.at(1).toInt(), int(SCAN_BLOCK_GOOD));
        }
        QCOMPARE(done.at(0).at(0).toInt(), int(SCAN_END_OK));
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // No scratch file can be made there: the write check writes nothing,
    // so it reports no block and the scan fails.
    void writePathThatCannotTakeAFile()
    {
        testing::LoopDevice disk;
        QVERIFY2(disk.attachSparseFile(QStringLiteral("/dev/shm"), kMiB), qPrintable(disk.error()));
        DISK_ERRORSCAN_PARAM param = read_only_param(disk.device(), kMiB);
        param.writepath = QStringLiteral("/proc/morvik-no-such-dir");
        param.isreadwriteverify = 1;
        DiskErrorScan scan;
        QSignalSpy writes(&scan, SIGNAL(result_write(qulonglong, int)));
        QSignalSpy done(&scan, SIGNAL(work_done(int)));
        runScan(scan, param);
        QCOMPARE(writes.count(), 0);
        QCOMPARE(done.at(0).at(0).toInt(), int(SCAN_END_FAILED));
    }
};

QTEST_GUILESS_MAIN(ScanWorkerTest)
#include "tst_scan_worker.moc"
