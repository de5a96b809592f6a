/*
 * Builds a simulated SATA disk out of real kernel objects. build writes a DOS partition table into
 * an image file, attaches one loop device over the whole image and one per partition at its
 * offset, and adds their nodes to the device overlay. It then makes and mounts the file systems
 * and registers the disk and its partitions with the testbed. mountInfo and swaps describe the
 * result as text, so they mean something only after build. The destructor unmounts and removes
 * what build made, and run_tool is how every external tool here is run.
 */
#include "fixture_disk.h"

#include "fixture_namespace.h"
#include "fixture_testbed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/mount.h>
#include <sys/sysmacros.h>

namespace {

const qint64 kSector = 512;
// In sectors: 2048 × 512 bytes = 1 MiB.
const qint64 kAlign = 2048; // sectors

qint64 sectors_of(qint64 bytes)
{
    // Rounds up: 1000 bytes gives 2 sectors, so a partition is never shorter than its layout's
    // size.
    return (bytes + kSector - 1) / kSector;
}

} // namespace

// Merges stdout and stderr, writes input, then closes stdin so a tool reading a script from it, as
// sfdisk does here, sees the end. Returns true only for a normal exit with code 0 within 120 s;
// output is filled even on failure.
bool run_tool(const QString &program, const QStringList &args, QString *output, const QByteArray &input)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return false;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(120000);
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

SimulatedDisk::SimulatedDisk(DevOverlay &overlay, BlockTestbed &testbed, const QString &name, int port)
    : m_overlay(overlay), m_testbed(testbed), m_name(name), m_port(port)
{
}

SimulatedDisk::~SimulatedDisk()
{
    // Lazy unmounts, newest first. A build that stopped halfway is undone too, since each list
    // holds only what was actually done.
    for (int i = m_mounted.size() - 1; i >= 0; --i)
        umount2(m_mounted[i].toLocal8Bit().constData(), MNT_DETACH);
    // m_createdDirs is filled by prepend, so directories go newest first; rmdir removes only empty
    // ones.
    for (const QString &dir : m_createdDirs)
        QDir().rmdir(dir);
    // mid(5) strips "/dev/" to give the name the overlay uses.
    for (int i = 0; i < m_parts.size(); ++i)
        m_overlay.removeNode(partitionPath(i).mid(5));
    m_overlay.removeNode(m_name);
    // The loop devices detach themselves when their objects go.
}

QString SimulatedDisk::partitionPath(int index) const
{
    return QStringLiteral("/dev/%1%2").arg(m_name).arg(index + 1);
}

bool SimulatedDisk::fail(const QString &message)
{
    m_error = message;
    return false;
}

bool SimulatedDisk::build(const QVector<PartitionLayout> &partitions)
{
    m_layouts = partitions;
    if (!m_dir.isValid() || !makeImage())
        return false;
    const QString image = m_dir.filePath(QStringLiteral("disk.img"));
    const qint64 imageSize = QFileInfo(image).size();
    m_disk.reset(new LoopDevice);
    // The whole-disk loop device covers the entire image, partition table included.
    if (!m_disk->attach(image, 0, imageSize, m_dir.path()))
        return fail(m_disk->error());
    QVector<TestbedBlock> blocks;
    for (int i = 0; i < m_layouts.size(); ++i) {
        auto loop = std::make_shared<LoopDevice>();
        const qint64 sectors = sectors_of(m_layouts[i].sizeBytes);
        // Each partition's loop device is a window onto the same image, starting at the sector
        // that makeImage chose.
        if (!loop->attach(image, m_starts[i] * kSector, sectors * kSector, m_dir.path()))
            return fail(loop->error());
        m_parts << loop;
        // Partition numbers start at 1, matching partitionPath.
        blocks.append({partitionPath(i).mid(5), loop->device(), sectors, m_starts[i], i + 1});
        if (!m_overlay.addBlockNode(blocks.last().name, loop->device()))
            return fail(QStringLiteral("no node for ") + blocks.last().name);
    }
    // All file systems first: mkfs.btrfs takes a partition for mounted when
    // another loop device over the same image is.
    for (int i = 0; i < m_layouts.size(); ++i) {
        if (!makeFileSystem(i))
            return false;
    }
    for (int i = 0; i < m_layouts.size(); ++i) {
        if (!mountPartition(i))
            return false;
    }
    if (!m_overlay.addBlockNode(m_name, m_disk->device()))
        return fail(QStringLiteral("no node for ") + m_name);
    // The whole disk has start 0 and number 0; its size is the image length divided by 512.
    const TestbedBlock disk{m_name, m_disk->device(), imageSize / kSector, 0, 0};
    if (!m_testbed.addSataDisk(m_port, disk, blocks))
        return fail(QStringLiteral("testbed: ") + m_testbed.error());
    return true;
}

// A sparse image with a DOS partition table made by sfdisk.
bool SimulatedDisk::makeImage()
{
    QByteArray script("label: dos\n");
    // The first partition starts at sector 2048, and each next start is rounded up to a multiple
    // of 2048. A 1 MiB first partition (2048 sectors) ends where the second starts, at 4096.
    qint64 next = kAlign;
    for (const PartitionLayout &part : m_layouts) {
        // build places the partition loop devices from m_starts, so it must match the starts in
        // the script.
        m_starts << next;
        const qint64 sectors = sectors_of(part.sizeBytes);
        const char *type = part.fileSystem == QLatin1String("swap") ? "82" : "83";
        script += QStringLiteral("start=%1, size=%2, type=%3\n").arg(next).arg(sectors).arg(QLatin1String(type)).toUtf8();
        next = (next + sectors + kAlign - 1) / kAlign * kAlign;
    }
    QFile image(m_dir.filePath(QStringLiteral("disk.img")));
    // One more alignment unit follows the last partition: for a single 1 MiB partition the image
    // is (4096 + 2048) × 512 bytes = 3 MiB.
    if (!image.open(QIODevice::WriteOnly) || !image.resize((next + kAlign) * kSector))
        return fail(QStringLiteral("cannot make the disk image"));
    image.close();
    QString output;
    // sfdisk reads the script from standard input and writes the table into the image.
    if (!run_tool(QStringLiteral("sfdisk"), {QStringLiteral("-q"), image.fileName()}, &output, script))
        return fail(QStringLiteral("sfdisk: ") + output);
    return true;
}

bool SimulatedDisk::makeFileSystem(int index)
{
    const PartitionLayout &part = m_layouts[index];
    const QString node = m_parts[index]->node();
    QStringList args;
    QString program;
    if (part.fileSystem == QLatin1String("ext4")) {
        program = QStringLiteral("mkfs.ext4");
        args << QStringLiteral("-q") << QStringLiteral("-F");
    } else if (part.fileSystem == QLatin1String("btrfs")) {
        program = QStringLiteral("mkfs.btrfs");
        args << QStringLiteral("-q") << QStringLiteral("-f");
    } else if (part.fileSystem == QLatin1String("swap")) {
        program = QStringLiteral("mkswap");
    } else {
        // Any other file system name gets no mkfs at all.
        return true;
    }
    // All three tools take -L, so the label goes after each tool's own flags.
    if (!part.label.isEmpty())
        args << QStringLiteral("-L") << part.label;
    QString output;
    // The partition's device node goes last on the command line.
    if (!run_tool(program, args << node, &output))
        return fail(program + QStringLiteral(": ") + output);
    return true;
}

bool SimulatedDisk::mountPartition(int index)
{
    const PartitionLayout &part = m_layouts[index];
    const QString &dir = part.mountPoint;
    // "/" is never mounted over, and swap partitions are reported only by swaps().
    if (dir.isEmpty() || dir == QLatin1String("/") || dir == QLatin1String("[SWAP]"))
        return true;
    if (!QFileInfo::exists(dir)) {
        if (!QDir().mkpath(dir))
            return fail(QStringLiteral("cannot make ") + dir);
        // Only directories this object made are removed by the destructor.
        m_createdDirs.prepend(dir);
    }
    const QByteArray node = m_parts[index]->node().toLocal8Bit();
    if (mount(node.constData(), dir.toLocal8Bit().constData(), part.fileSystem.toLatin1().constData(), 0, nullptr) != 0)
        return fail(QStringLiteral("cannot mount %1 at %2").arg(partitionPath(index), dir));
    m_mounted << dir;
    return true;
}

QByteArray SimulatedDisk::mountInfo(int firstId) const
{
    QByteArray lines;
    // Lines in the mountinfo field layout, with mount ids running from firstId by partition index,
    // so skipped partitions leave gaps. Unlike mountPartition, "/" is listed here too. The m_parts
    // bound covers a build that stopped early.
    for (int i = 0; i < m_layouts.size() && i < m_parts.size(); ++i) {
        const QString &dir = m_layouts[i].mountPoint;
        if (dir.isEmpty() || dir == QLatin1String("[SWAP]"))
            continue;
        const dev_t device = m_parts[i]->device();
        lines += QStringLiteral("%1 1 %2:%3 / %4 rw,relatime shared:1 - %5 %6 rw\n")
                     .arg(firstId + i)
                     .arg(major(device))
                     .arg(minor(device))
                     .arg(dir, m_layouts[i].fileSystem, partitionPath(i))
                     .toUtf8();
    }
    return lines;
}

QByteArray SimulatedDisk::swaps() const
{
    QByteArray lines;
    // Size column in KiB: a 1 MiB swap partition gives 1024.
    for (int i = 0; i < m_layouts.size(); ++i) {
        if (m_layouts[i].mountPoint == QLatin1String("[SWAP]"))
            lines += QStringLiteral("%1\tpartition\t%2\t0\t-2\n").arg(partitionPath(i)).arg(m_layouts[i].sizeBytes / 1024).toUtf8();
    }
    return lines;
}
