// The write check through the bus: a loop disk with one partition holding
// an ext4 file system with more than 3 GiB free, mounted, so the scan picks
// that partition and writes and verifies 3 GiB through its scratch file. The
// disk's backing file is sparse on a tmpfs of the test's own, so the 3,072
// synchronous writes stay fast; the file system is mounted with discard so
// deleted scratch files give their memory back.
#include "bus_reply.h"
#include "loop_device.h"
#include "result_codes.h"
#include "run_command.h"
#include "scan_recorder.h"
#include "servicerig.h"
#include "unmount.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

using testing::runCommand;
using testing::unmount;

namespace {

const qulonglong kMiB = 1ULL << 20;
const qulonglong kDiskSize = 3584 * kMiB;
const int kWriteBlocks = 3072;

// The partitioned, mounted disk; everything is taken down again by the
// destructor, in reverse order.
class Ext4Disk
{
public:
    Ext4Disk()
    {
        if (!m_tmpfs.isValid() || !m_mountPoint.isValid()) {
            m_error = QStringLiteral("no temporary directory");
            return;
        }
        if (!step(QStringLiteral("mount"),
                  {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=4g"),
                   QStringLiteral("morvik-scan"), m_tmpfs.path()}))
            return;
        m_tmpfsMounted = true;
        testing::LoopOptions options;
        options.partitionScan = true;
        if (!m_loop.attachSparseFile(m_tmpfs.path(), qint64(kDiskSize), options)) {
            m_error = m_loop.error();
            return;
        }
        // This kernel reads no partition tables itself: partx adds the partition.
        if (!step(QStringLiteral("sfdisk"), {QStringLiteral("-q"), QStringLiteral("--no-reread"), m_loop.device()},
                  "label: dos\n,,L\n")
            || !step(QStringLiteral("partx"), {QStringLiteral("-a"), m_loop.device()}))
            return;
        m_partition = m_loop.device() + QStringLiteral("p1");
        if (!step(QStringLiteral("mkfs.ext4"),
                  {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"), QStringLiteral("0"), m_partition})
            || !step(QStringLiteral("mount"),
                     {QStringLiteral("-o"), QStringLiteral("discard"), m_partition, m_mountPoint.path()}))
            return;
        m_mounted = true;
    }

    ~Ext4Disk()
    {
        if (m_mounted)
            unmount(m_mountPoint.path());
        if (!m_loop.device().isEmpty())
            runCommand(QStringLiteral("partx"), {QStringLiteral("-d"), m_loop.device()});
        m_loop.detach();
        if (m_tmpfsMounted)
            unmount(m_tmpfs.path());
    }

    bool ready() const { return m_mounted; }
    QString error() const { return m_error; }
    QString device() const { return m_loop.device(); }
    QString mountPoint() const { return m_mountPoint.path(); }
    QString scratchFile() const { return m_mountPoint.path() + QStringLiteral("/diskreadwriteverify.txt"); }

    // KiB the file system has written since it was made.
    qulonglong writtenKiB() const
    {
        QFile counter(QStringLiteral("/sys/fs/ext4/%1/lifetime_write_kbytes").arg(m_partition.mid(5)));
        return counter.open(QIODevice::ReadOnly) ? counter.readAll().trimmed().toULongLong() : 0;
    }

    // What df prints as available, in GiB.
    double availableGiB() const
    {
        QString out;
        runCommand(QStringLiteral("df"), {QStringLiteral("--output=avail"), QStringLiteral("-B1"), m_mountPoint.path()},
                   QByteArray(), &out);
        return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(1).trimmed().toDouble() / (1 << 30);
    }

private:
    // Runs one step of the set-up; on failure keeps what it printed.
    bool step(const QString& program, const QStringList& args, const QByteArray& input = QByteArray())
    {
        QString output;
        if (runCommand(program, args, input, &output) == 0)
            return true;
        m_error = program + QStringLiteral(" failed: ") + output.trimmed();
        return false;
    }

    QString m_error;
    QTemporaryDir m_tmpfs;
    QTemporaryDir m_mountPoint;
    testing::LoopDevice m_loop;
    QString m_partition;
    bool m_tmpfsMounted = false;
    bool m_mounted = false;
};

} // namespace

class ScanWriteTest : public QObject
{
    Q_OBJECT

    ServiceRig m_rig;
    testing::ScanRecorder m_scan;
    Ext4Disk m_disk;

    int diskScan(bool quick, int cubes)
    {
        return testing::intOf(m_rig.call(QStringLiteral("diskScan"), {m_disk.device(), quick, cubes}));
    }

    // Mounts the file system again with mode "ro" or "rw"; the exit code.
    int remount(const QString& mode)
    {
        return runCommand(QStringLiteral("mount"),
                          {QStringLiteral("-o"), QStringLiteral("remount,") + mode, m_disk.mountPoint()});
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_disk.ready(), qPrintable(QStringLiteral("the ext4 loop disk could not be made: ") + m_disk.error()));
        QVERIFY2(m_disk.availableGiB() >= 3.0, "the file system has less than 3 GiB free");
        QVERIFY(m_rig.start());
        QVERIFY(m_scan.listen(m_rig));
    }

    void init() { m_scan.clear(); }

    void writesAndVerifiesThreeGiB()
    {
        const qulonglong writtenBefore = m_disk.writtenKiB();
        // A quick read check (one block in each eighth): reading all of the
        // disk would only fill the page cache with zeros.
        QCOMPARE(diskScan(true, 8), int(SERVICE_OK));
        QVERIFY(m_scan.waitDone(300000));
        QCOMPARE(m_scan.done(), QList<int>({SCAN_END_OK}));
        QCOMPARE(m_scan.reads().size(), 8);
        QCOMPARE(testing::scanTotal(m_scan.reads()), kDiskSize);
        QCOMPARE(testing::scanRuns(m_scan.writes()),
                 QList<testing::ScanRun>{qMakePair(qMakePair(kMiB, int(SCAN_BLOCK_GOOD)), kWriteBlocks)});
        // The blocks really went to the file system.
        QVERIFY2(m_disk.writtenKiB() - writtenBefore >= kWriteBlocks * 1024ULL,
                 qPrintable(QStringLiteral("ext4 wrote %1 KiB").arg(m_disk.writtenKiB() - writtenBefore)));
        QVERIFY(!QFile::exists(m_disk.scratchFile()));
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        QVERIFY(m_rig.waitForLog(QStringLiteral("isreadwriteverify:1")));
        QVERIFY(m_rig.waitForLog(QStringLiteral(" writepath:") + m_disk.mountPoint() + QStringLiteral("  ")));
    }

    void stopDuringWriteCheck()
    {
        // One block per half of the disk: the read check is over at once.
        QCOMPARE(diskScan(true, 2), int(SERVICE_OK));
        QVERIFY(m_scan.waitWrites(5));
        QVERIFY(QFile::exists(m_disk.scratchFile()));
        QCOMPARE(testing::intOf(m_rig.call(QStringLiteral("diskScanStop"))), int(SERVICE_SCAN_STOP_REQUESTED));
        QVERIFY(m_scan.waitDone(60000));
        QCOMPARE(m_scan.done(), QList<int>({SCAN_END_STOPPED}));
        QCOMPARE(m_scan.reads().size(), 2);
        QVERIFY(m_scan.writes().size() < kWriteBlocks);
        QVERIFY(!QFile::exists(m_disk.scratchFile()));
    }

    void plantedLinkIsNotFollowed()
    {
        // The partition's owner names the scratch file as a link to a file
        // elsewhere; the service must write its own file, never the target.
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("victim"));
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("keep me\n") == 8);
        file.close();
        QVERIFY(QFile::link(victim, m_disk.scratchFile()));
        QCOMPARE(diskScan(true, 2), int(SERVICE_OK));
        QVERIFY(m_scan.waitWrites(3));
        QVERIFY(QFileInfo(m_disk.scratchFile()).isFile() && !QFileInfo(m_disk.scratchFile()).isSymLink());
        QCOMPARE(testing::intOf(m_rig.call(QStringLiteral("diskScanStop"))), int(SERVICE_SCAN_STOP_REQUESTED));
        QVERIFY(m_scan.waitDone(60000));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me\n"));
        QVERIFY(!QFileInfo::exists(m_disk.scratchFile()) && !QFileInfo(m_disk.scratchFile()).isSymLink());
    }

    void scratchFileThatCannotBeRenewedFailsTheCheck()
    {
        // Once the check runs, the mount point's directory is made immutable:
        // the open scratch file can still be written, but after its first
        // 1 GiB it can be neither removed nor made anew. The remaining 2 GiB
        // are not checked, and the scan must not end as passed.
        QCOMPARE(diskScan(true, 2), int(SERVICE_OK));
        QVERIFY(m_scan.waitWrites(3));
        QCOMPARE(runCommand(QStringLiteral("chattr"), {QStringLiteral("+i"), m_disk.mountPoint()}), 0);
        const bool done = m_scan.waitDone(300000);
        runCommand(QStringLiteral("chattr"), {QStringLiteral("-i"), m_disk.mountPoint()});
        QFile::remove(m_disk.scratchFile());
        QVERIFY(done);
        QCOMPARE(m_scan.done(), QList<int>({SCAN_END_FAILED}));
        QCOMPARE(m_scan.writes().size(), 1024);
    }

    void readOnlyFileSystemFailsTheCheck()
    {
        // A failing disk's ext4 is remounted read-only: the partition still
        // shows its free space, so it is chosen, but no scratch file can be
        // made on it. A write check that could write nothing has not passed.
        QCOMPARE(remount(QStringLiteral("ro")), 0);
        const int started = diskScan(true, 2);
        const bool done = started == SERVICE_OK && m_scan.waitDone(60000);
        const int remounted = remount(QStringLiteral("rw"));
        QCOMPARE(started, int(SERVICE_OK));
        QVERIFY(done);
        QCOMPARE(remounted, 0);
        QCOMPARE(m_scan.done(), QList<int>({SCAN_END_FAILED}));
        QCOMPARE(m_scan.reads().size(), 2);
        QVERIFY(m_scan.writes().isEmpty());
        QVERIFY(!QFile::exists(m_disk.scratchFile()));
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        QVERIFY(m_rig.waitForLog(QStringLiteral("isreadwriteverify:1")));
        QVERIFY(m_rig.waitForLog(
            QStringLiteral("disk scan error write check: scratch file cannot be created. lm error:%1").arg(EROFS)));
    }

    void cleanupTestCase() { m_rig.stop(); }
};

QTEST_GUILESS_MAIN(ScanWriteTest)
#include "tst_scan_write.moc"
