/*
 * Builds a partitioned disk out of real block devices for a simulated drive. build() lays out a
 * sparse image with an sfdisk script and attaches a loop device with partition scanning and a
 * private node folder. It then adds each partition to the kernel with BLKPG and gives it a node
 * and a file system. m_specs, m_starts and m_partitionDevices are indexed by partition number
 * minus one and must stay in step, because backing() reads all three together. m_mountPoints and
 * m_madeMountPoints track mounts per partition, so unmount() and the destructor undo only what
 * this object did.
 */
#include "loop_backed_drive.h"

#include "run_command.h"
#include "unmount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <linux/blkpg.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace testing {

// Compared as text with PartitionSpec::mountPoint; partitions with these values are only shown in
// the mount table, never mounted.
const char kRootFileSystem[] = "/";
const char kActiveSwap[] = "[SWAP]";

namespace {

const qint64 kSector = 512;
// 2048 sectors of 512 bytes make 1 MiB.
const qint64 kMiBSectors = 2048;

qint64 sectorsOf(qint64 bytes)
{
    // Rounds up to whole sectors: 1000 bytes give 2 sectors, and 1024 bytes give exactly 2.
    return (bytes + kSector - 1) / kSector;
}

qint64 nextMiB(qint64 sector)
{
    // Rounds up to the next MiB boundary: sector 2049 gives 4096, while 2048 stays 2048.
    return (sector + kMiBSectors - 1) / kMiBSectors * kMiBSectors;
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The device numbers of a block device the kernel lists under /sys/block.
dev_t sysfsDevice(const QString& path)
{
    // The sysfs dev file holds "major:minor"; 0 means unreadable or malformed, and callers treat
    // it as failure.
    QFile dev(path + QStringLiteral("/dev"));
    if (!dev.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = dev.readAll().trimmed().split(':');
    return parts.size() == 2 ? makedev(parts[0].toUInt(), parts[1].toUInt()) : 0;
}

bool makeNode(const QString& path, dev_t device)
{
    const QByteArray name = QFile::encodeName(path);
    ::unlink(name.constData());
    return ::mknod(name.constData(), S_IFBLK | 0600, device) == 0;
}

// One block-device request on the node; false with errno set on failure.
bool blockRequest(const QString& node, unsigned long request, void* argument)
{
    const int fd = ::open(QFile::encodeName(node).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool done = ::ioctl(fd, request, argument) == 0;
    // close() may change errno, so it is saved and restored for the caller's errnoText().
    const int error = errno;
    ::close(fd);
    errno = error;
    return done;
}

} // namespace

// The folder holds the disk's image, its nodes and its mount points.
LoopBackedDisk::LoopBackedDisk()
    : m_dir(QStringLiteral("/dev/shm/morvik-loop-drive-XXXXXX"))
{
}

LoopBackedDisk::~LoopBackedDisk()
{
    // Unmounts only what this object mounted; failures are not reported here. Members then go in
    // reverse order, so m_loop is released before m_dir is removed.
    for (int number = 1; number <= m_mountPoints.size(); ++number)
        unmount(number);
}

bool LoopBackedDisk::fail(const QString& message)
{
    m_error = message;
    return false;
}

QString LoopBackedDisk::imagePath() const
{
    return m_dir.filePath(QStringLiteral("disk.img"));
}

bool LoopBackedDisk::build(const QVector<PartitionSpec>& partitions)
{
    // Every file of the disk lives in this temporary folder.
    if (!m_dir.isValid())
        return fail(QStringLiteral("no folder for the disk image: ") + m_dir.errorString());
    m_specs = partitions;
    // One empty entry per partition, so mountPoint() and unmount() can index by number before
    // anything is mounted.
    m_mountPoints.fill(QString(), partitions.size());
    m_madeMountPoints.fill(QString(), partitions.size());
    LoopOptions options;
    // Partition scanning lets partitions be added, and drops them on detach.
    options.partitionScan = true;
    // The loop node goes into the disk's own folder, not the machine's /dev.
    options.nodeDir = m_dir.path();
    // The image must exist before it can be attached, and the partitions need the attached
    // device's name.
    if (!makeImage())
        return false;
    if (!m_loop.attach(imagePath(), options))
        return fail(m_loop.error());
    if (!addPartitions())
        return false;
    // Stops at the first partition whose file system cannot be made.
    for (int number = 1; number <= m_specs.size(); ++number) {
        if (!makeFileSystem(number))
            return false;
    }
    return true;
}

// A sparse image with the partition table written by sfdisk.
bool LoopBackedDisk::makeImage()
{
    QByteArray script("label: dos\n");
    // The first partition starts at 1 MiB, sector 2048.
    qint64 next = kMiBSectors;
    for (const PartitionSpec& layout : qAsConst(m_specs)) {
        const qint64 sectors = sectorsOf(layout.sizeBytes);
        // addPartitions() and backing() read these starts later.
        m_starts << next;
        // 82 is the DOS type for Linux swap and 83 for a Linux file system.
        const char* type = layout.fileSystem == QLatin1String("swap") ? "82" : "83";
        script +=
            QStringLiteral("start=%1, size=%2, type=%3\n").arg(next).arg(sectors).arg(QLatin1String(type)).toUtf8();
        // Example: a 10 MiB partition at 2048 has 20480 sectors, so the next one starts at
        // nextMiB(22528) = 22528. A 3000-byte partition takes 6 sectors, and the next one starts
        // at 4096.
        next = nextMiB(next + sectors);
    }
    // Leaves one spare MiB: a single 10 MiB partition gives (22528 + 2048) * 512 = 12582912 bytes.
    m_sizeBytes = (next + kMiBSectors) * kSector;
    QFile image(imagePath());
    // resize() on a fresh file makes it sparse, so the image costs no RAM until written.
    if (!image.open(QIODevice::WriteOnly) || !image.resize(m_sizeBytes))
        return fail(QStringLiteral("cannot make the disk image ") + image.fileName());
    image.close();
    QString output;
    // The script goes to sfdisk on stdin; a non-zero exit puts its output into the error.
    if (runCommand(QStringLiteral("sfdisk"), {QStringLiteral("-q"), image.fileName()}, script, &output) != 0)
        return fail(QStringLiteral("sfdisk: ") + output);
    return true;
}

// The kernel partitions of the loop device, where the table puts them.
bool LoopBackedDisk::addPartitions()
{
    // For example "loop3", the device's file name, which names its sysfs entries.
    const QString loopName = QFileInfo(m_loop.device()).fileName();
    for (int number = 1; number <= m_specs.size(); ++number) {
        struct blkpg_partition partition;
        std::memset(&partition, 0, sizeof(partition));
        // BLKPG takes byte offsets, so starts and lengths in sectors are multiplied by 512.
        partition.start = m_starts[number - 1] * kSector;
        // The same rounded length as in the partition table.
        partition.length = sectorsOf(m_specs[number - 1].sizeBytes) * kSector;
        partition.pno = number;
        struct blkpg_ioctl_arg request;
        std::memset(&request, 0, sizeof(request));
        request.op = BLKPG_ADD_PARTITION;
        request.datalen = sizeof(partition);
        request.data = &partition;
        // For example /sys/block/loop3/loop3p1.
        const QString sysfs = QStringLiteral("/sys/block/%1/%1p%2").arg(loopName).arg(number);
        // A kernel that reads partition tables itself has made it already.
        if (!blockRequest(m_loop.device(), BLKPG, &request) && !QFile::exists(sysfs))
            return fail(QStringLiteral("partition %1 of %2: %3").arg(number).arg(loopName, errnoText()));
        // The number the kernel gave the partition, used for a node in this disk's folder.
        const dev_t device = sysfsDevice(sysfs);
        if (device == 0 || !makeNode(partitionNode(number), device))
            return fail(QStringLiteral("no node for partition %1 of %2").arg(number).arg(loopName));
        // Appended in partition order, so index number - 1 matches m_specs.
        m_partitionDevices << device;
    }
    return true;
}

bool LoopBackedDisk::makeFileSystem(int number)
{
    // number runs from 1 to the partition count; build() passes only those.
    const PartitionSpec& layout = m_specs[number - 1];
    QString program;
    QStringList args;
    if (layout.fileSystem == QLatin1String("ext4")) {
        program = QStringLiteral("mkfs.ext4");
        // -q keeps the tools quiet; -F and -f make them write without asking.
        args << QStringLiteral("-q") << QStringLiteral("-F");
    } else if (layout.fileSystem == QLatin1String("btrfs")) {
        program = QStringLiteral("mkfs.btrfs");
        args << QStringLiteral("-q") << QStringLiteral("-f");
    } else if (layout.fileSystem == QLatin1String("swap")) {
        program = QStringLiteral("mkswap");
    } else if (layout.fileSystem.isEmpty()) {
        // An empty file system leaves the partition unformatted, and that counts as success.
        return true;
    } else {
        return fail(QStringLiteral("no maker for the file system ") + layout.fileSystem);
    }
    // All three tools take the label with -L.
    if (!layout.label.isEmpty())
        args << QStringLiteral("-L") << layout.label;
    QString output;
    // The partition node is the last argument.
    if (runCommand(program, args << partitionNode(number), QByteArray(), &output) != 0)
        return fail(program + QStringLiteral(": ") + output);
    return true;
}

simdrive::BlockBacking LoopBackedDisk::backing() const
{
    simdrive::BlockBacking backing;
    backing.image = imagePath().toStdString();
    // The loop device's number stands for the whole disk; starts and lengths are in 512-byte
    // sectors.
    backing.disk = m_loop.number();
    for (int i = 0; i < m_partitionDevices.size(); ++i) {
        simdrive::BlockPartition partition;
        partition.device = m_partitionDevices[i];
        partition.start = static_cast<uint64_t>(m_starts[i]);
        partition.sectors = static_cast<uint64_t>(sectorsOf(m_specs[i].sizeBytes));
        backing.partitions.push_back(partition);
    }
    return backing;
}

QString LoopBackedDisk::diskNode() const
{
    return m_loop.device();
}

QString LoopBackedDisk::partitionNode(int number) const
{
    // For example loop3p2 in this disk's folder, matching the kernel's partition name.
    return m_dir.filePath(QStringLiteral("%1p%2").arg(QFileInfo(m_loop.device()).fileName()).arg(number));
}

QString LoopBackedDisk::mount(int number)
{
    // The default mount point is mnt<number> inside the disk's folder.
    return mountAt(number, m_dir.filePath(QStringLiteral("mnt%1").arg(number)));
}

QString LoopBackedDisk::mountAt(int number, const QString& dir)
{
    // The range check uses m_partitionDevices, so mounting works only after addPartitions()
    // succeeded.
    if (number < 1 || number > m_partitionDevices.size() || !mountPoint(number).isEmpty()) {
        fail(QStringLiteral("partition %1 is missing or mounted already").arg(number));
        return QString();
    }
    if (!QFileInfo::exists(dir)) {
        if (!QDir().mkpath(dir)) {
            fail(QStringLiteral("cannot make ") + dir);
            return QString();
        }
        // Only folders made here are recorded, so unmount() removes those and never a folder that
        // already existed.
        m_madeMountPoints[number - 1] = dir;
    }
    // The spec's file system name is passed to mount(2) as the type.
    const QByteArray fileSystem = m_specs[number - 1].fileSystem.toLatin1();
    if (::mount(QFile::encodeName(partitionNode(number)).constData(), QFile::encodeName(dir).constData(),
                fileSystem.constData(), 0, nullptr)
        != 0) {
        fail(QStringLiteral("cannot mount partition %1 at %2: %3").arg(number).arg(dir, errnoText()));
        return QString();
    }
    // Recorded only after a successful mount.
    m_mountPoints[number - 1] = dir;
    return dir;
}

bool LoopBackedDisk::unmount(int number)
{
    // Not mounted, or out of range (value() gives empty): nothing to do, and that counts as
    // success.
    const QString dir = mountPoint(number);
    if (dir.isEmpty())
        return true;
    // Cleared before unmounting, so the destructor does not try again after a failure.
    m_mountPoints[number - 1].clear();
    if (!testing::unmount(dir))
        return fail(QStringLiteral("cannot unmount ") + dir);
    const QString made = m_madeMountPoints[number - 1];
    m_madeMountPoints[number - 1].clear();
    // Removes the folder only if mountAt() made it; a failed removal is reported.
    return made.isEmpty() || QDir().rmdir(made) || fail(QStringLiteral("cannot remove ") + made);
}

QString LoopBackedDisk::shownMountPoint(int number) const
{
    // A root-shown partition appears as "/" even though it is never mounted; any other partition
    // shows its real mount point, if any.
    if (partitionSpec(number).mountPoint == QLatin1String(kRootFileSystem))
        return QStringLiteral("/");
    return mountPoint(number);
}

bool LoopBackedDisk::makeTailUnreadable(qint64 bytes)
{
    const QByteArray image = QFile::encodeName(imagePath());
    // bytes must be between 1 and the disk size. The loop device is not told, so it keeps its
    // size: on a 12 MiB disk, cutting 1 MiB leaves an 11 MiB file, and reads of the device's last
    // MiB find no data.
    if (bytes <= 0 || bytes > m_sizeBytes || ::truncate(image.constData(), m_sizeBytes - bytes) != 0)
        return fail(QStringLiteral("cannot cut the image short: ") + errnoText());
    // Without this, blocks already read from the tail would still come from the cache instead of
    // failing.
    if (!blockRequest(m_loop.device(), BLKFLSBUF, nullptr))
        return fail(QStringLiteral("cannot drop the loop device's cached blocks: ") + errnoText());
    return true;
}

} // namespace testing
