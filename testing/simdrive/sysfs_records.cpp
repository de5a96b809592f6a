/*
 * Produces text records in the P:/N:/E:/A:/L: line form that describe a simulated SATA disk, its
 * partitions, the SCSI device above it and the AHCI controller. All sysfs paths hang off one
 * controller path, and a disk's path is derived from its index alone. As a result, the records
 * that diskRecord, partitionRecord and scsiDeviceRecord give for the same index nest under one
 * another. Callers supply the index and device numbers.
 */
#include "sysfs_records.h"

namespace simdrive {

namespace {

std::string numbers(unsigned devMajor, unsigned devMinor)
{
    return std::to_string(devMajor) + ":" + std::to_string(devMinor);
}

} // namespace

int diskIndex(const std::string& name)
{
    // Only three-character names made of "sd" plus a letter from a to p pass, so "sdq", "sdaa" and
    // "hda" give -1. For example, "sdc" gives 2.
    if (name.size() != 3 || name.compare(0, 2, "sd") != 0 || name[2] < 'a' || name[2] > 'p')
        return -1;
    return name[2] - 'a';
}

const char kAhciControllerPath[] = "/devices/pci0000:00/0000:00:1f.2";

std::string scsiDevicePath(unsigned index)
{
    // Port numbers start at 1, while host and target numbers equal the index. Index 2 gives
    // .../ata3/host2/target2:0:0/2:0:0:0.
    const std::string port = std::to_string(index + 1);
    const std::string host = std::to_string(index);
    return std::string(kAhciControllerPath) + "/ata" + port + "/host" + host + "/target" + host + ":0:0/" + host
        + ":0:0:0";
}

std::string diskSysfsPath(const std::string& name, unsigned index)
{
    return scsiDevicePath(index) + "/block/" + name;
}

std::string diskRecord(const std::string& name, unsigned index, uint64_t sectors, unsigned devMajor, unsigned devMinor)
{
    return "P: " + diskSysfsPath(name, index) + "\n" + "N: " + name + "\n"
        + "E: SUBSYSTEM=block\nE: DEVTYPE=disk\nE: DEVNAME=/dev/" + name + "\n" + "E: MAJOR=" + std::to_string(devMajor)
        + "\nE: MINOR=" + std::to_string(devMinor) + "\n" + "A: dev=" + numbers(devMajor, devMinor)
        + "\nA: size=" + std::to_string(sectors) + "\n" + "A: ro=0\nA: removable=0\nA: queue/rotational=0\n"
        + "A: queue/logical_block_size=512\nA: queue/physical_block_size=512\n";
}

std::string partitionRecord(const std::string& diskName, unsigned index, unsigned number, uint64_t start,
                            uint64_t sectors, unsigned devMajor, unsigned devMinor)
{
    // The partition name is the disk name with the number appended, so sda and 1 give sda1. Its
    // path nests directly under the disk's path.
    const std::string name = diskName + std::to_string(number);
    return "P: " + diskSysfsPath(diskName, index) + "/" + name + "\n" + "N: " + name + "\n"
        + "E: SUBSYSTEM=block\nE: DEVTYPE=partition\nE: DEVNAME=/dev/" + name + "\n"
        + "E: MAJOR=" + std::to_string(devMajor) + "\nE: MINOR=" + std::to_string(devMinor) + "\n"
        + "A: dev=" + numbers(devMajor, devMinor) + "\nA: size=" + std::to_string(sectors) + "\n"
        + "A: partition=" + std::to_string(number) + "\nA: start=" + std::to_string(start) + "\nA: ro=0\n";
}

std::string scsiDeviceRecord(unsigned index, const std::string& model)
{
    // Longer models are cut to 16 characters and shorter ones padded with blanks. This keeps the
    // model field exactly 16 wide, like the fixed 8-character vendor field below it.
    std::string paddedModel = model.substr(0, 16);
    paddedModel.resize(16, ' ');
    return "P: " + scsiDevicePath(index) + "\nE: DEVTYPE=scsi_device\nE: DRIVER=sd\nE: SUBSYSTEM=scsi\nA: type=0\n"
        + "A: vendor=ATA     \nA: model=" + paddedModel + "\nA: rev=0001\n"
        + "L: driver=../../../../../../../bus/scsi/drivers/sd\n";
}

std::string ahciControllerRecord()
{
    return "P: " + std::string(kAhciControllerPath)
        + "\nE: DRIVER=ahci\nE: SUBSYSTEM=pci\nE: PCI_CLASS=10601\nA: class=0x010601\n"
        + "A: vendor=0x8086\nA: device=0x2922\nL: driver=../../../bus/pci/drivers/ahci\n";
}

} // namespace simdrive
