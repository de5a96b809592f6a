#pragma once

#include <string>

// Reading of the tools' output lines: pure text in, values out.

// The line without one trailing newline.
std::string without_newline(const std::string& line);

// The disk of a file-system device as df prints it: from the end, every
// character not above '9' is dropped up to the first one that is, which takes
// the partition number with the newline and any '-' or blank before it
// ("/dev/sda2" gives "/dev/sda", "/dev/dm-0" gives "/dev/dm").
std::string disk_of_partition(const std::string& line);

// True for a partition that is shown: mounted (the lsblk mount point is not
// empty), and neither a boot partition nor swap.
bool mountpoint_is_visible(const std::string& mountpoint);

// The unsigned decimal number at the start of text (after blanks); 0 when
// there is none.
unsigned long long parse_decimal(const std::string& text);
