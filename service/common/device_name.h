#pragma once

#include <string>

// The kernel's path of the block device that a caller's device name reaches,
// such as "/dev/sda" for "/dev/disk/by-id/ata-..." or "/dev/disk/by-path/
// pci-0000:00:17.0-ata-1"; empty when the name is refused. A name is taken
// when it is a path under /dev (of any length the kernel takes, in any
// characters but the zero byte) that leads to a block device node under /dev
// through directories only root may change: every directory on the way,
// those that symbolic links lead through included, belongs to root and
// neither its group nor others may write it, so that no other user can make
// the name lead elsewhere. The name is resolved here, link by link; tools
// are given the kernel's path, quoted for the shell (shell_quote.h).
std::string resolve_device_name(const std::string& name);
