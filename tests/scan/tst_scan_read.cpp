// The read check through the bus: full and quick scans of real loop disks,
// a stop request, a second request while a scan runs, rejected devices, and
// a disk with unreadable regions (a loop device over a FUSE file that fails
// them, so the errors come from the block layer).
#include "scan_support.h"
#include "servicerig.h"

#include <QFile>
#include <QtTest>

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

typedef QList<QPair<QPair<qulonglong, int>, int>> Runs;
Q_DECLARE_METATYPE(Runs)

namespace {

const qulonglong kMiB = 1ULL << 20;
// Sparse files for the loop disks live in RAM.
const char kTmpfs[] = "/dev/shm";

QPair<QPair<qulonglong, int>, int> run_of(qulonglong size, int status, int count)
{
    return qMakePair(qMakePair(size, status), count);
}

} // namespace

class ScanReadTest : public QObject
{
    Q_OBJECT

    ServiceRig m_rig;
    ScanRecorder m_scan;

    int diskScan(const QString &device, bool quick, int cubes)
    {
        const QDBusMessage reply = m_rig.call(QStringLiteral("diskScan"), {device, quick, cubes});
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toInt() : -100;
    }

    int severityOf(const QString &text) const
    {
        for (const QString &line : m_rig.serviceLog(true)) {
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

    void init()
    {
        m_scan.clear();
    }

    void fullScanReportsEveryMiB()
    {
        LoopFile disk(QString::fromLatin1(kTmpfs), 64 * kMiB);
        QVERIFY(!disk.device().isEmpty());
        QCOMPARE(diskScan(disk.device(), false, 0), 0);
        QVERIFY(m_scan.waitDone());
        QCOMPARE(runs_of(m_scan.reads), Runs({run_of(kMiB, 1, 64)}));
        QCOMPARE(m_scan.done, QList<int>({0}));
        QVERIFY(m_scan.writes.isEmpty());

        // A scan that has ended makes room for the next one at once.
        m_scan.clear();
        QCOMPARE(diskScan(disk.device(), false, 0), 0);
        QVERIFY(m_scan.waitDone());
        QCOMPARE(m_scan.reads.size(), 64);
        QCOMPARE(m_scan.done, QList<int>({0}));
    }

    void strides_data()
    {
        QTest::addColumn<qulonglong>("size");
        QTest::addColumn<bool>("quick");
        QTest::addColumn<int>("cubes");
        QTest::addColumn<Runs>("expected");
        QTest::newRow("100 x 2 MiB, 100 cubes") << 200 * kMiB << true << 100 << Runs({run_of(2 * kMiB, 1, 100)});
        QTest::newRow("3 cubes of 3.5 MiB") << 21 * kMiB / 2 << true << 3 << Runs({run_of(7 * kMiB / 2, 1, 3)});
        // Parts of 1 MiB + 1536 bytes: the skip is rounded down to 1024, so
        // 5120 bytes are left after ten strides; the last one stops there.
        QTest::newRow("last stride shortened") << 10 * kMiB + 10 * 1536 << true << 10
                                               << Runs({run_of(kMiB + 1024, 1, 10), run_of(5120, 1, 1)});
        QTest::newRow("quick with 0 cubes scans fully") << 8 * kMiB << true << 0 << Runs({run_of(kMiB, 1, 8)});
        QTest::newRow("negative cubes scan fully") << 4 * kMiB << true << -3 << Runs({run_of(kMiB, 1, 4)});
        QTest::newRow("parts shorter than a block") << 4 * kMiB << true << 16 << Runs({run_of(kMiB, 1, 4)});
        QTest::newRow("full scan, tail under a block") << 5 * kMiB + 512 << false << 7
                                                       << Runs({run_of(kMiB, 1, 5), run_of(512, 1, 1)});
    }

    void strides()
    {
        QFETCH(qulonglong, size);
        QFETCH(bool, quick);
        QFETCH(int, cubes);
        QFETCH(Runs, expected);
        LoopFile disk(QString::fromLatin1(kTmpfs), size);
        QVERIFY(!disk.device().isEmpty());
        QCOMPARE(diskScan(disk.device(), quick, cubes), 0);
        QVERIFY(m_scan.waitDone());
        QCOMPARE(runs_of(m_scan.reads), expected);
        QCOMPARE(total_of(m_scan.reads), size);
        QCOMPARE(m_scan.done, QList<int>({0}));
    }

    void unreadableRegions()
    {
        // Block 5 fails from its first byte; block 9 fails half-way, where
        // the kernel first answers the readable half and the error only on
        // the next read.
        FaultyDisk disk(16 * kMiB, {QStringLiteral("5M:1M"), QStringLiteral("%1:4K").arg(9 * kMiB + kMiB / 2)});
        QVERIFY(!disk.device().isEmpty());
        QCOMPARE(diskScan(disk.device(), false, 0), 0);
        QVERIFY(m_scan.waitDone());
        QCOMPARE(runs_of(m_scan.reads), Runs({run_of(kMiB, 1, 5), run_of(kMiB, 2, 1), run_of(kMiB, 1, 3),
                                              run_of(kMiB, 2, 1), run_of(kMiB, 1, 6)}));
        // Unreadable blocks do not make the scan fail.
        QCOMPARE(m_scan.done, QList<int>({0}));
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        QVERIFY(m_rig.waitForLog(QStringLiteral("dbus::slot_work_done")));
        const QString failed = QStringLiteral("disk scan error read failed. lm error:5");
        QCOMPARE(m_rig.serviceLog().count(failed), 2);
        QCOMPARE(severityOf(failed), LOG_ERR);
    }

    void stopRequest()
    {
        // Every read of the file system waits, so the scan takes seconds.
        FaultyDisk disk(64 * kMiB, {}, 20);
        QVERIFY(!disk.device().isEmpty());
        QCOMPARE(diskScan(disk.device(), false, 0), 0);
        QVERIFY(m_scan.waitReads(1));
        QCOMPARE(m_rig.call(QStringLiteral("diskScanStop")).arguments().value(0).toInt(), 21);
        QVERIFY(m_scan.waitDone());
        QCOMPARE(m_scan.done, QList<int>({-1}));
        QVERIFY2(m_scan.reads.size() < 64, "the stop request did not end the scan");
        QCOMPARE(runs_of(m_scan.reads), Runs({run_of(kMiB, 1, m_scan.reads.size())}));
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        QVERIFY(m_rig.waitForLog(QStringLiteral("disk scan error read check end. status:21")));
        QVERIFY(m_rig.waitForLog(QStringLiteral("read total size, diskscanstop: ")));
    }

    void secondScanIsRefusedWhileOneRuns()
    {
        FaultyDisk slow(12 * kMiB, {}, 10);
        LoopFile other(QString::fromLatin1(kTmpfs), 4 * kMiB);
        QVERIFY(!slow.device().isEmpty() && !other.device().isEmpty());
        QCOMPARE(diskScan(slow.device(), false, 0), 0);
        QVERIFY(m_scan.waitReads(1));
        QCOMPARE(diskScan(other.device(), true, 2), 17);
        QCOMPARE(diskScan(slow.device(), false, 0), 17);
        // The running scan goes on with its own parameters to its end.
        QVERIFY(m_scan.waitDone());
        QCOMPARE(runs_of(m_scan.reads), Runs({run_of(kMiB, 1, 12)}));
        QCOMPARE(m_scan.done, QList<int>({0}));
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
        QCOMPARE(diskScan(device, false, 0), 17);
        // No scan starts: nothing arrives before a scan of a real disk ends.
        LoopFile disk(QString::fromLatin1(kTmpfs), kMiB);
        QCOMPARE(diskScan(disk.device(), false, 0), 0);
        QVERIFY(m_scan.waitDone());
        QCOMPARE(m_scan.reads.size(), 1);
        QCOMPARE(m_scan.done, QList<int>({0}));
    }

    // Opening a FIFO for reading would wait for a writer and hold the service.
    void fifoDoesNotBlock()
    {
        // In a directory that only root may write, so that the name gets as
        // far as being opened.
        QTemporaryDir dir(rootOnlyDirTemplate());
        QVERIFY(dir.isValid());
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        QVERIFY(mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
        QCOMPARE(diskScan(fifo, false, 0), 17);
    }

    // The device name goes into shell commands when the write path is
    // looked for; a name that is not a plain /dev path never gets there,
    // even when it leads to a real disk.
    void shellCharactersInTheNameAreNotRun()
    {
        LoopFile disk(QString::fromLatin1(kTmpfs), 2 * kMiB);
        QTemporaryDir dir(rootOnlyDirTemplate());
        QVERIFY(!disk.device().isEmpty() && dir.isValid());
        // A command without slashes, so it fits in a file name; it would
        // run in the service's working directory.
        const QString markerName = QStringLiteral("morvik-scan-ran-%1").arg(getpid());
        const QString marker = QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(m_rig.servicePid()))
            + QLatin1Char('/') + markerName;
        const QString link = dir.path() + QStringLiteral("/x;touch ") + markerName + QStringLiteral(";#");
        QVERIFY(QFile::link(disk.device(), link));
        QCOMPARE(diskScan(link, false, 0), 0);
        QVERIFY(m_scan.waitDone());
        QCOMPARE(m_scan.reads.size(), 2);
        const bool ran = QFile::exists(marker);
        QFile::remove(marker);
        QVERIFY2(!ran, "a shell ran a command taken from the device name");
    }

    void refusedCallerStartsNoScan()
    {
        LoopFile disk(QString::fromLatin1(kTmpfs), kMiB);
        int exitCode = -1;
        const QString answer = m_rig.gdbusCallAs(65534, QStringLiteral("diskScan"),
                                                 {disk.device(), QStringLiteral("false"), QStringLiteral("0")},
                                                 &exitCode);
        QCOMPARE(answer, QStringLiteral("(6,)"));
        QCOMPARE(diskScan(disk.device(), true, 1), 0);
        QVERIFY(m_scan.waitDone());
        QCOMPARE(m_scan.reads.size(), 1);
        QCOMPARE(m_scan.done, QList<int>({0}));
    }

    void cleanupTestCase()
    {
        m_rig.stop();
    }
};

QTEST_GUILESS_MAIN(ScanReadTest)
#include "tst_scan_read.moc"
