#pragma once

#include <cstdint>
#include <string>

namespace simdrive {

// sda..sdp: the disks that major 8 numbers, minor 16 apart; their index
// 0..15, or -1 for another name.
int diskIndex(const std::string& name);

// umockdev records of a whole SATA disk under its own AHCI port (port
// index + 1) and of its partitions, as lsblk reads them from sysfs. The
// device numbers are those that stat() of the disk's /dev node reports.
std::string diskSysfsPath(const std::string& name, unsigned index);
std::string diskRecord(const std::string& name, unsigned index, uint64_t sectors, unsigned devMajor, unsigned devMinor);
// Partition `number` of disk `diskName`: /dev/<diskName><number>, first
// sector `start`, `sectors` long.
std::string partitionRecord(const std::string& diskName, unsigned index, unsigned number, uint64_t start,
                            uint64_t sectors, unsigned devMajor, unsigned devMinor);

// The SCSI device above disk `index` (sd driver) and the AHCI controller
// above all disks (ahci driver), as hwinfo reads a disk's driver modules;
// model is the SCSI model text, 16 characters at most.
std::string scsiDevicePath(unsigned index);
std::string scsiDeviceRecord(unsigned index, const std::string& model);
extern const char kAhciControllerPath[];
std::string ahciControllerRecord();

} // namespace simdrive
