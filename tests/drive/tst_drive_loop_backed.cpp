// A drive whose ATA commands the drive model answers while its blocks are a
// real loop device with real partitions and file systems, in front of the
// real service on a private bus: the disk list, IDENTIFY, the partition
// records of getDiskinfo, a file written through a mounted partition, and a
// surface scan that reads the real blocks.
#include "machine.h"
#include "private_mount_namespace.h"
#include "result_codes.h"
#include "scan_recorder.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>
#include <QtTest>

#include <sys/statvfs.h>

#include <memory>
#include <unistd.h>

namespace {

const qint64 kMiB = 1024 * 1024;
const char kSda[] = "/dev/sda";
const char kModel[] = "VELTA SSD LOOP";
const char kSerial[] = "VLTLOOP000042";
// 46875 sectors: lsblk gives 24000000 bytes, which the service names "24.0MB卷".
const qint64 kUnlabelledBytes = 24000000;

// An IDENTIFY text field: two characters per word, the first in the high byte.
QString identifyText(const QByteArray& sector, int firstWord, int words)
{
    QByteArray text;
    for (int word = firstWord; word < firstWord + words; ++word)
        text += sector.mid(2 * word + 1, 1) + sector.mid(2 * word, 1);
    return QString::fromLatin1(text).trimmed();
}

quint64 identifyQuad(const QByteArray& sector, int word)
{
    return qFromLittleEndian<quint64>(reinterpret_cast<const uchar*>(sector.constData() + 2 * word));
}

// One partition record of the getDiskinfo reply: a 64-byte name, then the
// file system's total and available bytes, little-endian.
struct PartitionRecord {
    QByteArray name;
    quint64 total = 0;
    quint64 available = 0;
};

const int kHeaderSize = 88;
const int kRecordSize = 80;

// The filled records of a reply (its header's count at byte 80).
QVector<PartitionRecord> filledRecords(const QByteArray& reply)
{
    QVector<PartitionRecord> records;
    if (reply.size() < kHeaderSize)
        return records;
    const uchar* bytes = reinterpret_cast<const uchar*>(reply.constData());
    const int count = qFromLittleEndian<qint32>(bytes + 80);
    for (int i = 0; i < count && kHeaderSize + (i + 1) * kRecordSize <= reply.size(); ++i) {
        const int at = kHeaderSize + i * kRecordSize;
        PartitionRecord record;
        record.name = QByteArray(reply.constData() + at, 64);
        record.name.truncate(record.name.indexOf('\0') < 0 ? 64 : record.name.indexOf('\0'));
        record.total = qFromLittleEndian<quint64>(bytes + at + 64);
        record.available = qFromLittleEndian<quint64>(bytes + at + 72);
        records << record;
    }
    return records;
}

struct FsSize {
    quint64 total = 0;
    quint64 available = 0;
};

FsSize fsSize(const QString& dir)
{
    struct statvfs fs;
    if (statvfs(QFile::encodeName(dir).constData(), &fs) != 0)
        return FsSize();
    return {quint64(fs.f_blocks) * fs.f_frsize, quint64(fs.f_bavail) * fs.f_frsize};
}

testing::PartitionSpec partition(qint64 bytes, const QString& fileSystem, const QString& label)
{
    testing::PartitionSpec layout;
    layout.sizeBytes = bytes;
    layout.fileSystem = fileSystem;
    layout.label = label;
    return layout;
}

QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 4096) & 0xff);
    return bytes;
}

} // namespace

class DriveLoopBackedTest : public QObject
{
    Q_OBJECT

public:
    explicit DriveLoopBackedTest(const QString& namespaceError)
        : m_namespaceError(namespaceError)
    {
    }

private:
    QString m_namespaceError;
    std::unique_ptr<testing::Machine> m_machine;
    testing::ScanRecorder m_scan;

    QByteArray diskInfo() { return m_machine->callBytes(QStringLiteral("getDiskinfo"), {QString::fromLatin1(kSda)}); }
    testing::LoopBackedDisk& disk() { return *m_machine->loopBackedDisk(QStringLiteral("sda")); }

private slots:
    // sda: 1 labelled ext4 partition, 2 an unlabelled one, both mounted;
    // 3 swap, not in use.
    void initTestCase()
    {
        if (!m_namespaceError.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no private mount namespace: ") + m_namespaceError));
        m_machine.reset(new testing::Machine);
        const QString text = testing::driveText(
            QStringLiteral("model = %1\nserial = %2\n").arg(QLatin1String(kModel), QLatin1String(kSerial)));
        QVERIFY2(m_machine->addLoopBackedDrive(QStringLiteral("sda"), text,
                                               {partition(32 * kMiB, QStringLiteral("ext4"), QStringLiteral("DATA")),
                                                partition(kUnlabelledBytes, QStringLiteral("ext4"), QString()),
                                                partition(8 * kMiB, QStringLiteral("swap"), QString())}),
                 qPrintable(m_machine->error()));
        for (int number : {1, 2})
            QVERIFY2(!m_machine->mountPartition(QStringLiteral("sda"), number).isEmpty(),
                     qPrintable(m_machine->error()));
        QVERIFY2(m_machine->start(), qPrintable(m_machine->error()));
        QVERIFY(m_scan.listen(m_machine->rig()));
    }

    void cleanupTestCase()
    {
        // The service goes first, then the drives, the mounts and the loop device.
        m_machine.reset();
    }

    void diskListHasTheDrive()
    {
        QCOMPARE(m_machine->callList(QStringLiteral("getDisklist")), QStringList{QString::fromLatin1(kSda)});
    }

    // The drive model answers IDENTIFY with the description's texts and the
    // loop device's size.
    void identifyComesFromTheDriveModel()
    {
        simdrive::SimDrive* drive = m_machine->drive(QStringLiteral("sda"));
        drive->clearCommandLog();
        const QByteArray sector = m_machine->callBytes(QStringLiteral("getIdentify"), {QString::fromLatin1(kSda), 0});
        QCOMPARE(sector.size(), 512);
        const simdrive::Sector identify = drive->identifyData();
        QCOMPARE(sector, QByteArray(reinterpret_cast<const char*>(identify.data()), int(identify.size())));
        QCOMPARE(identifyText(sector, 27, 20), QString::fromLatin1(kModel));
        QCOMPARE(identifyText(sector, 10, 10), QString::fromLatin1(kSerial));
        QCOMPARE(identifyQuad(sector, 100), quint64(disk().sizeBytes() / 512));
        QCOMPARE(drive->commandLog().size(), size_t(1));
    }

    // Each mounted file system is listed under its label, or its size when
    // it has none, with the sizes of the file system itself; the swap
    // partition is not.
    void diskInfoListsTheMountedPartitions_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("labelled: its label") << 1 << QByteArray("DATA");
        QTest::newRow("unlabelled: its size") << 2 << QByteArray("24.0MB卷");
    }

    void diskInfoListsTheMountedPartitions()
    {
        QFETCH(int, number);
        QFETCH(QByteArray, name);
        const QByteArray reply = diskInfo();
        QCOMPARE(reply.size(), kHeaderSize + 3 * kRecordSize);
        const QVector<PartitionRecord> records = filledRecords(reply);
        QCOMPARE(records.size(), 2);
        const FsSize fs = fsSize(disk().mountPoint(number));
        QVERIFY(fs.total > 0);
        QCOMPARE(records[number - 1].name, name);
        QCOMPARE(records[number - 1].total, fs.total);
        QCOMPARE(records[number - 1].available, fs.available);
    }

    // A file written through the mount takes the partition's space, as the
    // service reports it, and is read back from the device after the file
    // system was unmounted and mounted again.
    void fileWrittenThroughTheMountIsOnThePartition()
    {
        const QString before = disk().mountPoint(1);
        const quint64 availableBefore = filledRecords(diskInfo()).value(0).available;
        const QByteArray contents = pattern(int(4 * kMiB));
        QFile file(before + QStringLiteral("/written.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), qint64(contents.size()));
        QVERIFY(file.flush());
        QCOMPARE(fsync(file.handle()), 0);
        file.close();

        const quint64 availableAfter = filledRecords(diskInfo()).value(0).available;
        QVERIFY2(availableBefore >= availableAfter + quint64(4 * kMiB),
                 qPrintable(QStringLiteral("%1 -> %2 bytes available").arg(availableBefore).arg(availableAfter)));

        QVERIFY2(m_machine->unmountPartition(QStringLiteral("sda"), 1), qPrintable(m_machine->error()));
        QVERIFY(!QFile::exists(file.fileName()));
        const QString after = m_machine->mountPartition(QStringLiteral("sda"), 1);
        QVERIFY2(!after.isEmpty(), qPrintable(m_machine->error()));
        QFile again(after + QStringLiteral("/written.bin"));
        QVERIFY(again.open(QIODevice::ReadOnly));
        QVERIFY(again.readAll() == contents);
    }

    // The scan reads the loop device: with the image cut short by its last
    // MiB, every block reads back but that one, which the block layer fails.
    void scanReadsTheRealBlocks()
    {
        QVERIFY2(disk().makeTailUnreadable(kMiB), qPrintable(disk().error()));
        m_scan.clear();
        QCOMPARE(m_machine->callInt(QStringLiteral("diskScan"), {QString::fromLatin1(kSda), false, 0}),
                 int(SERVICE_OK));
        QVERIFY(m_scan.waitDone());
        const int blocks = int(disk().sizeBytes() / kMiB);
        const QList<testing::ScanRun> expected{qMakePair(testing::ScanBlock(kMiB, SCAN_BLOCK_GOOD), blocks - 1),
                                               qMakePair(testing::ScanBlock(kMiB, SCAN_BLOCK_BAD), 1)};
        QCOMPARE(testing::scanRuns(m_scan.reads()), expected);
        QCOMPARE(testing::scanTotal(m_scan.reads()), qulonglong(disk().sizeBytes()));
        QCOMPARE(m_scan.done(), QList<int>{SCAN_END_OK});
    }
};

// The mounts are made in a mount namespace of the test's own, entered before
// any thread starts.
int main(int argc, char** argv)
{
    QString namespaceError;
    testing::enterPrivateMountNamespace(&namespaceError);
    QCoreApplication app(argc, argv);
    DriveLoopBackedTest test(namespaceError);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_drive_loop_backed.moc"
