#pragma once

#include <string>

// The file-system label of a partition as libblkid reads it from the device;
// empty when it has none or cannot be read.
std::string partition_label(const char* part);
