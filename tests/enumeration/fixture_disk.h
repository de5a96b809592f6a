#ifndef ENUMERATION_FIXTURE_DISK_H
#define ENUMERATION_FIXTURE_DISK_H

#include "fixture_loop.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <memory>

class BlockTestbed;
class DevOverlay;

// One partition of a simulated disk.
struct PartitionLayout {
    qint64 sizeBytes = 0;
    QString fileSystem;  // "ext4", "btrfs", "swap", or empty for none
    QString label;
    // Where the mount table says it is mounted: empty when it is not,
    // "[SWAP]" for active swap. "/" stands for the machine's root file system;
    // any other directory gets the partition's file system really mounted.
    QString mountPoint;
};

// A SATA disk with a real partition table and real file systems in an image
// file: loop devices give the disk and each partition as real block devices,
// nodes named like the disk (/dev/sda, /dev/sda1, ...) in the /dev overlay
// point at them, and the testbed's sysfs describes them as a SATA disk.
class SimulatedDisk
{
public:
    SimulatedDisk(DevOverlay &overlay, BlockTestbed &testbed, const QString &name, int port);
    ~SimulatedDisk();
    SimulatedDisk(const SimulatedDisk &) = delete;
    SimulatedDisk &operator=(const SimulatedDisk &) = delete;

    bool build(const QVector<PartitionLayout> &partitions);
    QString error() const { return m_error; }

    QString devicePath() const { return QStringLiteral("/dev/") + m_name; }
    QString partitionPath(int index) const;
    // The mount-table lines (mountinfo) and active-swap lines (/proc/swaps,
    // without its heading) for the partitions that the specs mount.
    QByteArray mountInfo(int firstId) const;
    QByteArray swaps() const;

private:
    bool makeImage();
    bool makeFileSystem(int index);
    bool mountPartition(int index);
    bool fail(const QString &message);

    DevOverlay &m_overlay;
    BlockTestbed &m_testbed;
    QString m_name;
    int m_port;
    QTemporaryDir m_dir;
    QVector<PartitionLayout> m_layouts;
    QVector<qint64> m_starts; // sectors
    std::unique_ptr<LoopDevice> m_disk;
    QVector<std::shared_ptr<LoopDevice>> m_parts;
    QStringList m_mounted;
    QStringList m_createdDirs;
    QString m_error;
};

// Runs a program and answers whether it ended with status 0; its output goes
// to *output when given.
bool run_tool(const QString &program, const QStringList &args, QString *output = nullptr,
              const QByteArray &input = QByteArray());

#endif
