// Drives whose blocks are a real block device: the drive model answers the
// ATA commands, the real device (a loop device) holds the sectors.
#include "sim_testbed.h"

#include "ioctl_bridge.h"
#include "sysfs_records.h"

#include <umockdev.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace simdrive {

namespace {

uint64_t fileSize(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

} // namespace

SimDrive* SimTestbed::addBlockBackedDrive(const std::string& name, const DriveDescription& description,
                                          const BlockBacking& backing, std::string* error)
{
    const int index = diskIndex(name);
    if (index < 0 || m_drives.count(name) != 0 || backing.partitions.size() > 15) {
        *error = "drive names are unused names from sda to sdp, with at most 15 partitions: " + name;
        return nullptr;
    }
    if (description.sectors * 512 != fileSize(backing.image)) {
        *error = name + ": the drive's sector count is not the size of " + backing.image;
        return nullptr;
    }
    const unsigned disk = static_cast<unsigned>(index);
    if (!addRecord(diskRecord(name, disk, description.sectors, major(backing.disk), minor(backing.disk)), error))
        return nullptr;
    for (size_t i = 0; i < backing.partitions.size(); ++i) {
        if (!addRealPartition(name, disk, static_cast<unsigned>(i + 1), backing.partitions[i], error))
            return nullptr;
    }
    DriveFiles files;
    files.image = backing.image;
    files.firmware = workDir() + "/" + name + ".firmware";
    files.logPages = workDir() + "/" + name + ".logpages";
    files.commandLog = commandLogPath(name);
    std::unique_ptr<DriveSlot> slot(new DriveSlot(name, description, files));
    slot->passUnknownRequests = true;
    if (!slot->drive.init(error) || !attachHandler(slot.get(), error) || !useRealNode(name, backing.disk, error))
        return nullptr;
    SimDrive* drive = &slot->drive;
    m_drives[name] = std::move(slot);
    return drive;
}

// A partition under its disk in sysfs (and, as on a real system, not in
// /sys/block), whose node runs every request on the real partition.
bool SimTestbed::addRealPartition(const std::string& diskName, unsigned index, unsigned number,
                                  const BlockPartition& partition, std::string* error)
{
    const std::string name = diskName + std::to_string(number);
    if (!addRecord(partitionRecord(diskName, index, number, partition.start, partition.sectors, major(partition.device),
                                   minor(partition.device)),
                   error))
        return false;
    ::unlink((m_rootDir + "/sys/block/" + name).c_str());
    UMockdevIoctlBase* handler = newPassThroughHandler();
    m_passThroughNodes[name] = handler;
    GError* gerror = nullptr;
    if (!umockdev_testbed_attach_ioctl(m_testbed, ("/dev/" + name).c_str(), handler, &gerror)) {
        *error = gerror != nullptr ? gerror->message : "umockdev refused the handler of " + name;
        if (gerror != nullptr)
            g_error_free(gerror);
        return false;
    }
    return useRealNode(name, partition.device, error);
}

// umockdev redirects /dev/<name> to the file it made for the node: that file
// becomes a real block node, so opens reach the real device while requests
// still go to the handler. umockdev's stat() reports a node file in its /dev
// as a block device only with the sticky bit set (it marks its own block
// nodes so), and takes the device numbers from the link it keeps in
// dev/.node, made from the same numbers as the node.
bool SimTestbed::useRealNode(const std::string& nodeName, dev_t device, std::string* error)
{
    const std::string path = m_rootDir + "/dev/" + nodeName;
    ::unlink(path.c_str());
    const mode_t mode = S_ISVTX | 0660;
    if (::mknod(path.c_str(), S_IFBLK | mode, device) != 0 || ::chmod(path.c_str(), mode) != 0) {
        *error = "cannot make the block node " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace simdrive
