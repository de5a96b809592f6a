// A scan of a disk named by one of udev's links, with ':' in it: the write
// check finds the disk's mounted partition with more than 3 GiB free and
// writes to it, as for the kernel's name of the disk. The disk is a
// loop-backed drive whose partition is mounted in the test's own mount
// namespace; its image is sparse, and the scan is stopped after its first
// blocks.
#include "machine.h"
#include "private_mount_main.h"
#include "result_codes.h"
#include "scan_recorder.h"
#include "wait.h"

#include <QFile>

namespace {

const qulonglong kMiB = 1ULL << 20;
const char kByPath[] = "/dev/disk/by-path/pci-0000:00:1f.2-ata-1";

testing::PartitionSpec roomyPartition()
{
    testing::PartitionSpec layout;
    layout.sizeBytes = 4096LL * kMiB;
    layout.fileSystem = QStringLiteral("ext4");
    return layout;
}

} // namespace

class ScanLinkedNameTest : public QObject
{
    Q_OBJECT

public:
    explicit ScanLinkedNameTest(const QString& namespaceError)
        : m_namespaceError(namespaceError)
    {
    }

private:
    QString m_namespaceError;

private slots:
    void initTestCase()
    {
        if (!m_namespaceError.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no private mount namespace: ") + m_namespaceError));
    }

    void writeCheckRunsOnTheLinkedDisk()
    {
        testing::Machine machine;
        QVERIFY2(machine.addLoopBackedDrive(QStringLiteral("sda"), testing::driveText(), {roomyPartition()}),
                 qPrintable(machine.error()));
        const QString mountPoint = machine.mountPartition(QStringLiteral("sda"), 1);
        QVERIFY2(!mountPoint.isEmpty(), qPrintable(machine.error()));
        QVERIFY2(machine.addDeviceLink(QString::fromLatin1(kByPath).mid(5), QStringLiteral("sda")),
                 qPrintable(machine.error()));
        QVERIFY2(machine.start(), qPrintable(machine.error()));
        testing::ScanRecorder scan;
        QVERIFY(scan.listen(machine.rig()));

        // One block in each half of the disk, then the write check.
        QCOMPARE(machine.callInt(QStringLiteral("diskScan"), {QString::fromLatin1(kByPath), true, 2}), int(SERVICE_OK));
        QVERIFY(testing::waitUntil([&scan] { return !scan.writes().isEmpty() || !scan.done().isEmpty(); }, 60000));
        QCOMPARE(machine.callInt(QStringLiteral("diskScanStop")), int(SERVICE_SCAN_STOP_REQUESTED));
        QVERIFY(scan.waitDone());
        QCOMPARE(scan.reads().size(), 2);
        QVERIFY2(!scan.writes().isEmpty(), "no write check");
        QCOMPARE(scan.writes().first(), testing::ScanBlock(kMiB, SCAN_BLOCK_GOOD));
        QCOMPARE(scan.done().size(), 1);
        QVERIFY(!QFile::exists(mountPoint + QStringLiteral("/diskreadwriteverify.txt")));
    }
};

MORVIK_PRIVATE_MOUNT_TEST_MAIN(ScanLinkedNameTest)
#include "tst_scan_linked_name.moc"
