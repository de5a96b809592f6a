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
    if (name.size() != 3 || name.compare(0, 2, "sd") != 0 || name[2] < 'a' || name[2] > 'p')
        return -1;
    return name[2] - 'a';
}

std::string diskSysfsPath(const std::string& name, unsigned index)
{
    const std::string port = std::to_string(index + 1);
    const std::string host = std::to_string(index);
    return "/devices/pci0000:00/0000:00:1f.2/ata" + port + "/host" + host + "/target" + host + ":0:0/" + host
        + ":0:0:0/block/" + name;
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
    const std::string name = diskName + std::to_string(number);
    return "P: " + diskSysfsPath(diskName, index) + "/" + name + "\n" + "N: " + name + "\n"
        + "E: SUBSYSTEM=block\nE: DEVTYPE=partition\nE: DEVNAME=/dev/" + name + "\n"
        + "E: MAJOR=" + std::to_string(devMajor) + "\nE: MINOR=" + std::to_string(devMinor) + "\n"
        + "A: dev=" + numbers(devMajor, devMinor) + "\nA: size=" + std::to_string(sectors) + "\n"
        + "A: partition=" + std::to_string(number) + "\nA: start=" + std::to_string(start) + "\nA: ro=0\n";
}

} // namespace simdrive
