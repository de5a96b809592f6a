#pragma once

#include "loop_device.h"
#include "sim_testbed.h"

#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <sys/types.h>

namespace testing {

// One partition of a loop-backed drive, in partition-table order.
struct PartitionSpec {
    qint64 sizeBytes = 0; // rounded up to whole 512-byte sectors
    QString fileSystem;   // "ext4", "btrfs", "swap", or empty for none
    QString label;        // the file system's label; empty for none
    // Where the machine's mount table shows the partition from the start:
    // empty for nowhere; kRootFileSystem as the machine's root file system,
    // which it is not really (its sizes are those of the real root);
    // kActiveSwap as active swap; any other folder is a real mount of its
    // file system there (Machine::addLoopBackedDrive mounts it).
    QString mountPoint;
};

// The mount points of PartitionSpec that are only shown, never mounted.
extern const char kRootFileSystem[]; // "/"
extern const char kActiveSwap[];     // "[SWAP]", as lsblk shows it

// The blocks of a simulated drive as real block devices: a sparse image in
// RAM with a DOS partition table (sfdisk) and real file systems (mkfs.ext4,
// mkfs.btrfs, mkswap), one loop device over the whole image and one kernel
// partition of it per table entry (added with BLKPG: this kernel reads no
// partition tables itself). Partitions start on MiB boundaries from 1 MiB on; the last
// MiB of the disk belongs to none. The destructor unmounts what mount() did,
// lets the loop device go (it detaches itself once nobody holds it, taking
// its partitions along) and removes the image.
class LoopBackedDisk
{
public:
    LoopBackedDisk();
    ~LoopBackedDisk();
    LoopBackedDisk(const LoopBackedDisk&) = delete;
    LoopBackedDisk& operator=(const LoopBackedDisk&) = delete;

    bool build(const QVector<PartitionSpec>& partitions);
    QString error() const { return m_error; }

    // The image, the loop device and its partitions, for the drive model.
    simdrive::BlockBacking backing() const;
    qint64 sizeBytes() const { return m_sizeBytes; }
    int partitionCount() const { return m_specs.size(); }
    // Partition `number` counts from 1, as in /dev/sda1.
    PartitionSpec partitionSpec(int number) const { return m_specs.value(number - 1); }
    dev_t partitionDevice(int number) const { return m_partitionDevices.value(number - 1); }
    // Nodes of the loop device and of a partition in a folder of this disk,
    // for the test process (which sees the machine's /dev, not the testbed's).
    QString diskNode() const;
    QString partitionNode(int number) const;

    // Mounts a partition's file system at a new folder of this disk, or at
    // dir (made when it is missing, and then removed again after unmounting):
    // that folder, or empty on failure.
    QString mount(int number);
    QString mountAt(int number, const QString& dir);
    QString mountPoint(int number) const { return m_mountPoints.value(number - 1); }
    bool unmount(int number);
    // Where the mount table shows the partition: its mount point, or "/" for
    // a layout whose mount point is kRootFileSystem; empty for nowhere (swap included).
    QString shownMountPoint(int number) const;
    bool shownAsSwap(int number) const { return partitionSpec(number).mountPoint == QLatin1String(kActiveSwap); }

    // Makes the disk's last `bytes` unreadable: the image is cut short, so
    // that reads of the loop device there fail with EIO, and the device's
    // cached blocks are dropped. The disk keeps its size.
    bool makeTailUnreadable(qint64 bytes);

private:
    bool makeImage();
    bool addPartitions();
    bool makeFileSystem(int number);
    QString imagePath() const;
    bool fail(const QString& message);

    // The loop device goes before its folder, which holds its node.
    QTemporaryDir m_dir;
    LoopDevice m_loop;
    QVector<PartitionSpec> m_specs;
    QVector<qint64> m_starts; // sectors
    qint64 m_sizeBytes = 0;
    QVector<dev_t> m_partitionDevices;
    QVector<QString> m_mountPoints;
    QVector<QString> m_madeMountPoints; // folders mountAt() made, by partition
    QString m_error;
};

} // namespace testing
