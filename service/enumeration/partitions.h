#pragma once

#include "drive_info.h"

#include <QString>

#include <cstddef>

// Counts the partitions that fdisk lists for the disk that devname reaches
// (resolve_device_name). 0, or -1 when the pipe cannot be opened (or the name
// is refused).
int getdiskpartions(int& count, QString devname);

// Fills the partition records after the header for the disk that the name in
// the header reaches, at most `capacity` of them, and the header's sums and
// count. 0, or -1 when the pipe cannot be opened (or the name is refused).
int getDriveInformationLinux(DRIVE_INFO_SERVICE* info, int capacity);

// 1 when the partition is mounted and is neither a boot partition nor swap.
int PartationIsVisible_kylin(const char* part);

// Display name (into a zero-padded field of nameSize bytes, which a name that
// fits fills up to its last byte), total and available bytes of a partition.
// 1 when done, -1 when an argument is missing or the mount point cannot be
// read.
int setPartationInfo_kylin(const char* part, char* name, size_t nameSize, unsigned long long& total,
                           unsigned long long& avail);

// The size text of a partition (see partition_size_text) into out, a C string
// of outSize bytes with its zero; out is left as it is when the size does not
// fit the units.
void getpartname_kylin(const char* part, char* out, size_t outSize);

// The mount point df reports for a partition into out, a C string of outSize
// bytes with its zero (empty when none).
void getMountPoint(char* out, size_t outSize, const char* part);
