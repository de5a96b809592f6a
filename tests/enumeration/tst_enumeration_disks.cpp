// getDisklist, getSysdiskname and getDiskinfo of the real service on
// simulated SATA disks: real partition tables and file systems, read by the
// real lsblk, fdisk, df and libblkid.
#include "bus_reply.h"
#include "machine.h"
#include "private_mount_main.h"
#include "service_records.h"

#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <memory>
#include <unistd.h>

using testing::DriveRecord;
using testing::PartitionSpec;

namespace {

const qint64 kMiB = 1024 * 1024;

struct FsSize {
    quint64 total = 0;
    quint64 available = 0;
};

FsSize fs_size(const QString& dir)
{
    struct statvfs fs;
    if (statvfs(dir.toLocal8Bit().constData(), &fs) != 0)
        return FsSize();
    return {static_cast<quint64>(fs.f_blocks) * fs.f_frsize, static_cast<quint64>(fs.f_bavail) * fs.f_frsize};
}

PartitionSpec part(qint64 bytes, const QString& fs, const QString& label, const QString& mountPoint)
{
    PartitionSpec part;
    part.sizeBytes = bytes;
    part.fileSystem = fs;
    part.label = label;
    part.mountPoint = mountPoint;
    return part;
}

QByteArray diskInfo(testing::Machine& machine, const QString& device)
{
    const QDBusMessage reply = machine.call(QStringLiteral("getDiskinfo"), {device});
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toByteArray()
                                                      : QByteArray("no reply");
}

// A machine with one disk sda on the first SATA port, its partitions laid
// out, formatted, mounted and shown in the mount table as specs say.
bool addDisk(testing::Machine& machine, const QVector<PartitionSpec>& partitions)
{
    return machine.addLoopBackedDrive(QStringLiteral("sda"), testing::driveText(), partitions);
}

// The machine's root file system changes under other programs; its free
// space is compared with what was seen around the call.
bool available_near(quint64 value, quint64 before, quint64 after)
{
    const quint64 slack = 256 * kMiB;
    return value + slack >= qMin(before, after) && value <= qMax(before, after) + slack;
}

// One more folder of /dev than the links udev makes, of 255 characters (the
// longest name of one folder entry).
QString longest_entry()
{
    return QStringLiteral("ata-VELTA_SSD_512G_") + QString(236, QLatin1Char('9'));
}

// sda with its root partition, started, and names that reach it: udev's
// links (in any characters, of any length the kernel takes), links in
// folders that users other than root may change, and a link to a device
// that is no disk.
bool build_linked_machine(testing::Machine& machine)
{
    const QString entry64(QStringLiteral("ata-") + QString(44, QLatin1Char('6'))); // "/dev/disk/by-id/" + 48
    const bool built = addDisk(machine, {part(16 * kMiB, QStringLiteral("ext4"), QString(), QStringLiteral("/"))})
        && machine.addDeviceLink(QStringLiteral("disk/by-id/ata-VELTA_SSD_512G_VLT5120A00009999"),
                                 QStringLiteral("sda"))
        && machine.addDeviceLink(QStringLiteral("disk/by-id/usb-Velta+Card_Reader_000001-0:0"), QStringLiteral("sda"))
        && machine.addDeviceLink(QStringLiteral("disk/by-path/pci-0000:00:1f.2-ata-1"), QStringLiteral("sda"))
        && machine.addDeviceLink(QStringLiteral("disk/by-id/") + entry64, QStringLiteral("sda"))
        && machine.addDeviceLink(QStringLiteral("disk/by-id/") + longest_entry(), QStringLiteral("sda"))
        && machine.addDeviceLink(QStringLiteral("disk/by-id/null"), QStringLiteral("null"))
        && machine.addDeviceLink(QStringLiteral("shared/sda"), QStringLiteral("sda"))
        && machine.addDeviceLink(QStringLiteral("users/sda"), QStringLiteral("sda"));
    if (!built)
        return false;
    const QByteArray shared = QFile::encodeName(machine.deviceFolder(QStringLiteral("shared")));
    const QByteArray users = QFile::encodeName(machine.deviceFolder(QStringLiteral("users")));
    return ::chmod(shared.constData(), 01777) == 0 && ::chown(users.constData(), 65534, 65534) == 0 && machine.start();
}

} // namespace

class DisksTest : public QObject
{
    Q_OBJECT

public:
    explicit DisksTest(const QString& namespaceError)
        : m_namespaceError(namespaceError)
    {
    }

private:
    QString m_namespaceError;
    QTemporaryDir m_scratch;
    // The machine of linkedNames, made for its first row.
    std::unique_ptr<testing::Machine> m_linked;

    QString scratch(const QString& name) const { return m_scratch.filePath(name); }

private slots:
    void initTestCase()
    {
        if (!m_namespaceError.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no private mount namespace: ") + m_namespaceError));
        QVERIFY(m_scratch.isValid());
    }

    // /boot, / and an unmounted partition: only the root is listed, under the
    // root's name and with the machine's root file system's sizes.
    void rootBootAndUnmountedPartition()
    {
        testing::Machine machine;
        QVERIFY2(addDisk(machine,
                         {part(8 * kMiB, QStringLiteral("ext4"), QString(), QStringLiteral("/boot")),
                          part(24 * kMiB, QStringLiteral("ext4"), QString(), QStringLiteral("/")),
                          part(16 * kMiB, QStringLiteral("ext4"), QString(), QString())}),
                 qPrintable(machine.error()));
        QVERIFY2(machine.start(), qPrintable(machine.error()));
        ServiceRig& rig = machine.rig();
        QCOMPARE(machine.callList(QStringLiteral("getDisklist")), QStringList{QStringLiteral("/dev/sda")});
        QCOMPARE(testing::stringOf(machine.call(QStringLiteral("getSysdiskname"))), QStringLiteral("/dev/sda"));

        const FsSize before = fs_size(QStringLiteral("/"));
        const QByteArray reply = diskInfo(machine, QStringLiteral("/dev/sda"));
        const FsSize after = fs_size(QStringLiteral("/"));
        QCOMPARE(reply.size(), 88 + 3 * 80);
        const DriveRecord drive = testing::decodeDriveRecord(reply);
        QCOMPARE(drive.devname, QByteArray("/dev/sda"));
        QCOMPARE(drive.count, 1);
        QCOMPARE(drive.reserved, 0u);
        QCOMPARE(drive.records[0].name, QByteArray("文件系统"));
        QCOMPARE(drive.records[0].total, before.total);
        QVERIFY(available_near(drive.records[0].available, before.available, after.available));
        QCOMPARE(drive.total, drive.records[0].total);
        QCOMPARE(drive.available, drive.records[0].available);
        QVERIFY(drive.records[1].allZero);
        QVERIFY(drive.records[2].allZero);

        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        QVERIFY(rig.waitForLog(QStringLiteral("getDiskinfo start")));
        const QStringList log = rig.serviceLog();
        QVERIFY(log.contains(QStringLiteral("getDisklist WEXITSTATUS '0'")));
        QVERIFY(log.contains(QStringLiteral("getSysdiskname WEXITSTATUS '0'")));
    }

    // Labels give the names; the root label at / and the data label at /data
    // get the fixed names, an unlabelled partition its size; swap is hidden.
    void labelledPartitionsGetTheirNames()
    {
        testing::Machine machine;
        const QString home = scratch(QStringLiteral("home"));
        QVERIFY2(
            addDisk(machine,
                    {part(24 * kMiB, QStringLiteral("ext4"), QStringLiteral("Roota"), QStringLiteral("/")),
                     part(32 * kMiB, QStringLiteral("ext4"), QStringLiteral("DATA_dde_data"), QStringLiteral("/data")),
                     part(1000000000, QStringLiteral("ext4"), QString(), home),
                     part(8 * kMiB, QStringLiteral("swap"), QString(), QStringLiteral("[SWAP]"))}),
            qPrintable(machine.error()));
        QVERIFY2(machine.start(), qPrintable(machine.error()));

        const QByteArray reply = diskInfo(machine, QStringLiteral("/dev/sda"));
        QCOMPARE(reply.size(), 88 + 4 * 80);
        const DriveRecord drive = testing::decodeDriveRecord(reply);
        QCOMPARE(drive.count, 3);
        QCOMPARE(drive.records[0].name, QByteArray("文件系统"));
        QCOMPARE(drive.records[0].total, fs_size(QStringLiteral("/")).total);
        QCOMPARE(drive.records[1].name, QByteArray("数据盘"));
        const FsSize data = fs_size(QStringLiteral("/data"));
        QCOMPARE(drive.records[1].total, data.total);
        QCOMPARE(drive.records[1].available, data.available);
        QCOMPARE(drive.records[2].name, QByteArray("1000.0MB卷"));
        const FsSize homeSize = fs_size(home);
        QCOMPARE(drive.records[2].total, homeSize.total);
        QCOMPARE(drive.records[2].available, homeSize.available);
        QVERIFY(drive.records[3].allZero);
        QCOMPARE(drive.total, drive.records[0].total + data.total + homeSize.total);
        QCOMPARE(drive.available, drive.records[0].available + data.available + homeSize.available);
    }

    // The fixed names need their exact mount points; elsewhere the label
    // stays, and a label longer than the field is cut at a character boundary
    // to as much of the field as it can fill.
    void labelsKeptElsewhereAndCutToTheField()
    {
        QByteArray longLabel("A");
        for (int i = 0; i < 22; ++i)
            longLabel += "卷"; // 3 bytes each: 67 bytes in all
        testing::Machine machine;
        QVERIFY2(
            addDisk(machine,
                    {part(24 * kMiB, QStringLiteral("ext4"), QStringLiteral("Roota"), scratch(QStringLiteral("home"))),
                     part(24 * kMiB, QStringLiteral("ext4"), QStringLiteral("DATA_dde_data"),
                          scratch(QStringLiteral("data"))),
                     part(120 * kMiB, QStringLiteral("btrfs"), QString::fromUtf8(longLabel),
                          scratch(QStringLiteral("long"))),
                     part(24 * kMiB, QStringLiteral("ext4"), QStringLiteral("Home"), QStringLiteral("/"))}),
            qPrintable(machine.error()));
        QVERIFY2(machine.start(), qPrintable(machine.error()));

        const DriveRecord drive = testing::decodeDriveRecord(diskInfo(machine, QStringLiteral("/dev/sda")));
        QVERIFY(drive.valid);
        QCOMPARE(drive.count, 4);
        QCOMPARE(drive.records[0].name, QByteArray("Roota"));
        QCOMPARE(drive.records[1].name, QByteArray("DATA_dde_data"));
        QCOMPARE(drive.records[2].name, longLabel.left(64));
        QCOMPARE(drive.records[2].total, fs_size(scratch(QStringLiteral("long"))).total);
        QCOMPARE(drive.records[3].name, QByteArray("Home"));
        QVERIFY(!drive.nameFieldsTerminated);
    }

    // Whole disks are told by lsblk's TYPE column: a partition whose mount
    // point has "disk" in its path (a desktop's /media/<user>/disk) is no
    // disk of the list.
    void partitionMountedAtDiskFolderIsNoDisk()
    {
        testing::Machine machine;
        QVERIFY2(addDisk(machine,
                         {part(16 * kMiB, QStringLiteral("ext4"), QString(), QStringLiteral("/")),
                          part(16 * kMiB, QStringLiteral("ext4"), QString(), scratch(QStringLiteral("media/u/disk")))}),
                 qPrintable(machine.error()));
        QVERIFY2(machine.start(), qPrintable(machine.error()));
        QCOMPARE(machine.callList(QStringLiteral("getDisklist")), QStringList{QStringLiteral("/dev/sda")});
    }

    // A name is taken when it reaches a block device under /dev through
    // folders only root may change: the tools run on the disk, and the header
    // shows the caller's name when it fits its field, else the kernel's name.
    // Other names are refused.
    void linkedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("header"); // empty: refused
        const QString byId = QStringLiteral("/dev/disk/by-id/");
        QTest::newRow("kernel's name: shown") << "/dev/sda" << QByteArray("/dev/sda");
        QTest::newRow("udev's by-id link: shown") << "/dev/disk/by-id/ata-VELTA_SSD_512G_VLT5120A00009999"
                                                  << QByteArray("/dev/disk/by-id/ata-VELTA_SSD_512G_VLT5120A00009999");
        QTest::newRow("link with ':' and '+': shown") << "/dev/disk/by-id/usb-Velta+Card_Reader_000001-0:0"
                                                      << QByteArray("/dev/disk/by-id/usb-Velta+Card_Reader_000001-0:0");
        QTest::newRow("by-path link: shown")
            << "/dev/disk/by-path/pci-0000:00:1f.2-ata-1" << QByteArray("/dev/disk/by-path/pci-0000:00:1f.2-ata-1");
        const QString name64 = byId + QStringLiteral("ata-") + QString(44, QLatin1Char('6'));
        QTest::newRow("name filling the field: shown whole") << name64 << name64.toUtf8();
        QTest::newRow("name longer than the field: the kernel's name shown")
            << byId + longest_entry() << QByteArray("/dev/sda");
        QTest::newRow("link to a device that is no disk: refused") << byId + QStringLiteral("null") << QByteArray();
        QTest::newRow("link in a folder others may write: refused") << "/dev/shared/sda" << QByteArray();
        QTest::newRow("link in a folder a user owns: refused") << "/dev/users/sda" << QByteArray();
        QTest::newRow("no such name: refused") << byId + QStringLiteral("ata-NONE") << QByteArray();
    }

    void linkedNames()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, header);
        if (!m_linked) {
            m_linked.reset(new testing::Machine);
            QVERIFY2(build_linked_machine(*m_linked), qPrintable(m_linked->error()));
        }
        const QByteArray reply = diskInfo(*m_linked, name);
        if (header.isEmpty()) {
            QCOMPARE(reply, QByteArray());
            return;
        }
        QCOMPARE(reply.size(), 88 + 80);
        const DriveRecord drive = testing::decodeDriveRecord(reply);
        QCOMPARE(drive.devname, header);
        QCOMPARE(reply.mid(header.size(), 64 - header.size()), QByteArray(64 - header.size(), '\0'));
        QCOMPARE(drive.count, 1);
        QCOMPARE(drive.records[0].name, QByteArray("文件系统"));
    }

    // No disk in sysfs: an empty list. The system disk of a device-mapper
    // root keeps the name without its number and dash.
    void machineWithoutDisks()
    {
        testing::Machine machine;
        QVERIFY(machine.addOtherMounts("20 1 254:0 / / rw,relatime shared:1 - ext4 /dev/dm-0 rw\n"));
        QVERIFY2(machine.start(), qPrintable(machine.error()));
        const QDBusMessage list = machine.call(QStringLiteral("getDisklist"));
        QVERIFY(testing::isAnswer(list));
        QCOMPARE(testing::listOf(list), QStringList());
        QCOMPARE(testing::stringOf(machine.call(QStringLiteral("getSysdiskname"))), QStringLiteral("/dev/dm"));
        QCOMPARE(diskInfo(machine, QStringLiteral("/dev/sda")), QByteArray());
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        QVERIFY(machine.rig().waitForLog(QStringLiteral("getDiskinfo devname refused")));
    }

    // A disk whose partition table lists no partition has no record.
    void diskWithoutPartitions()
    {
        testing::Machine machine;
        QVERIFY2(addDisk(machine, {}), qPrintable(machine.error()));
        QVERIFY2(machine.start(), qPrintable(machine.error()));
        QCOMPARE(machine.callList(QStringLiteral("getDisklist")), QStringList{QStringLiteral("/dev/sda")});
        QCOMPARE(diskInfo(machine, QStringLiteral("/dev/sda")), QByteArray());
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        QVERIFY(machine.rig().waitForLog(QStringLiteral("getdiskpartions failed or parttions is 0")));
    }

    // Names that a shell would read as more than a device, and names that
    // reach no device, are refused before any command line is built; nothing
    // they carry runs.
    void hostileNamesRunNothing()
    {
        testing::Machine machine;
        QVERIFY2(addDisk(machine, {part(16 * kMiB, QStringLiteral("ext4"), QString(), QStringLiteral("/"))}),
                 qPrintable(machine.error()));
        QVERIFY2(machine.start(), qPrintable(machine.error()));
        ServiceRig& rig = machine.rig();
        // The plain name works on this machine.
        QCOMPARE(testing::decodeDriveRecord(diskInfo(machine, QStringLiteral("/dev/sda"))).count, 1);

        const QString marker = scratch(QStringLiteral("marker"));
        const QStringList hostile{QStringLiteral("/dev/sda;touch %1").arg(marker),
                                  QStringLiteral("/dev/sda$(touch %1)").arg(marker),
                                  QStringLiteral("/dev/sda`touch %1`").arg(marker),
                                  QStringLiteral("/dev/sda|touch %1").arg(marker),
                                  QStringLiteral("/dev/sda&touch %1").arg(marker),
                                  QStringLiteral("/dev/sda\ntouch %1").arg(marker),
                                  QStringLiteral("/dev/sda /dev/sda;touch %1").arg(marker),
                                  QStringLiteral("/dev/") + QString(59, QLatin1Char('a'))};
        for (const QString& device : hostile) {
            const QByteArray reply = diskInfo(machine, device);
            QVERIFY2(!QFileInfo::exists(marker), qPrintable(device));
            QVERIFY2(reply.isEmpty(), qPrintable(device));
        }
        const QString noDevice = QStringLiteral("/dev/") + QString(58, QLatin1Char('a'));
        QCOMPARE(diskInfo(machine, noDevice), QByteArray());

        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        QVERIFY(rig.waitForLog(QStringLiteral("getDiskinfo devname refused")));
        QTRY_COMPARE(rig.serviceLog().count(QStringLiteral("getDiskinfo devname refused")), hostile.size() + 1);
    }

    void cleanupTestCase() { m_linked.reset(); }
};

MORVIK_PRIVATE_MOUNT_TEST_MAIN(DisksTest)
#include "tst_enumeration_disks.moc"
