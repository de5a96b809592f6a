#pragma once

#include "sim_drive.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;

namespace simdrive {

struct DriveSlot;

// One partition of a drive whose blocks are a real block device.
struct BlockPartition {
    dev_t device = 0;   // the real partition device behind /dev/<disk><number>
    uint64_t start = 0; // first sector on the disk
    uint64_t sectors = 0;
};

// Where the blocks of such a drive really are: `disk` is a block device
// (a loop device) over the file `image`, `partitions` its partitions in
// order, numbered from 1.
struct BlockBacking {
    std::string image;
    dev_t disk = 0;
    std::vector<BlockPartition> partitions;
};

// A umockdev testbed holding simulated drives as /dev/sda, /dev/sdb, ...
// (block devices with their /sys/block entries, so that lsblk lists them).
// Each node file is the drive's sector image; SG_IO, BLKGETSIZE,
// BLKGETSIZE64 and BLKSSZGET on it are answered by the drive model on
// umockdev's worker thread, which needs no main loop in this process.
//
// A program sees the drives when started with serviceEnvironment() added to
// its environment. Stop such programs before the testbed is destroyed: a
// process inside an emulated ioctl at that moment waits for ever. A process
// can hold at most 50 emulated descriptors at once, fstat() on them reports
// a regular file (stat() reports the block device), and paths the testbed
// does not hold reach the real machine.
class SimTestbed
{
public:
    // The drives' firmware, log page and command log files go to workDir (an
    // existing directory), or to a folder inside the testbed when it is empty.
    explicit SimTestbed(const std::string& workDir = std::string());
    ~SimTestbed();
    SimTestbed(const SimTestbed&) = delete;
    SimTestbed& operator=(const SimTestbed&) = delete;

    bool isValid() const { return m_testbed != nullptr; }

    // Adds /dev/<name> (one of "sda" to "sdp"); null (with *error) on failure.
    // The drive's firmware, log pages and command log live in workDir().
    SimDrive* addDrive(const std::string& name, const DriveDescription& description, std::string* error);
    SimDrive* addDriveFromFile(const std::string& name, const std::string& descriptionPath, std::string* error);
    SimDrive* drive(const std::string& name) const;
    // Adds /dev/<name> as a node of the real block device backing.disk, and
    // /dev/<name>1, ... as nodes of its real partitions, each listed in sysfs
    // with its real device numbers. Reads and writes of the nodes reach the
    // real devices; SG_IO and the size requests on /dev/<name> are answered
    // by the drive model, whose media is backing.image, and every other
    // request runs on the real device. The description's sector count must
    // be the size of the image.
    SimDrive* addBlockBackedDrive(const std::string& name, const DriveDescription& description,
                                  const BlockBacking& backing, std::string* error);
    // Puts the drive /dev/<name> (added before) behind its SCSI device, bound
    // to the sd driver, on an AHCI controller bound to the ahci driver, with
    // the drivers' modules: the way from a SATA disk to the machine that
    // sysfs shows, where hwinfo reads a disk's driver modules.
    bool addSataHost(const std::string& name, std::string* error);
    // Writes a file of the machine as programs under the testbed see it, such
    // as "proc/cpuinfo" or "sys/firmware/dmi/tables/DMI" (relative to
    // umockdevDir(); folders are made as needed).
    bool writeFile(const std::string& relativePath, const std::string& contents, std::string* error) const;

    std::string umockdevDir() const { return m_rootDir; }
    std::string workDir() const { return m_workDir; }
    // "LD_PRELOAD=libumockdev-preload.so.0" and "UMOCKDEV_DIR=<dir>".
    std::vector<std::string> serviceEnvironment() const;
    // The drive's command log file (one line per command).
    std::string commandLogPath(const std::string& name) const;

    // A program's uevent (netlink) socket becomes a datagram socket
    // "event<N>" in umockdevDir() once the program has bound it: its path,
    // waiting up to timeoutMs for it to appear; empty when it does not.
    std::string eventSocket(int timeoutMs = 10000) const;
    // Sends one message to such a socket, as the kernel sends a uevent.
    static bool sendToEventSocket(const std::string& socketPath, const void* message, size_t size);

private:
    bool addSysfsEntry(const std::string& name, unsigned index, uint64_t sectors, std::string* error);
    bool addRecord(const std::string& record, std::string* error);
    bool attachHandler(DriveSlot* slot, std::string* error);
    bool addRealPartition(const std::string& diskName, unsigned index, unsigned number, const BlockPartition& partition,
                          std::string* error);
    bool useRealNode(const std::string& nodeName, dev_t device, std::string* error);

    UMockdevTestbed* m_testbed = nullptr;
    std::string m_rootDir;
    std::string m_workDir;
    std::map<std::string, std::unique_ptr<DriveSlot>> m_drives;
    // Partition nodes of block-backed drives and the handlers that run
    // their requests on the real partitions.
    std::map<std::string, UMockdevIoctlBase*> m_passThroughNodes;
};

} // namespace simdrive
