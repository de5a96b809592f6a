#pragma once

#include <string>

// Display name of the root file system.
#define PARTITION_NAME_ROOT "文件系统"
// Display name of a desktop data partition.
#define PARTITION_NAME_DATA "数据盘"
// Suffix of the size text of an unlabelled partition ("volume").
#define PARTITION_SIZE_SUFFIX "卷"

// The size of an unlabelled partition as shown to the user: the first unit of
// KB, MB, GB, TB (powers of 1000) in which the value is below 1024, with one
// decimal, the unit and the volume suffix ("500.1GB卷"). Empty when even the
// value in TB is 1024 or more.
std::string partition_size_text(unsigned long long bytes);

// The display name of a mounted partition. A label names the partition,
// except that the desktop's data label mounted at /data and the root label
// mounted at / get the fixed names; without a label the size text names it,
// or the root name when it is mounted at /. mountPoint is the one df reports.
std::string partition_display_name(const std::string& label, const std::string& sizeText,
                                   const std::string& mountPoint);
