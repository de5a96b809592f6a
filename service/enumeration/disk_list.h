#pragma once

#include <QString>
#include <QStringList>

// The whole disks lsblk lists, as /dev paths in lsblk's order; empty when
// there are none or lsblk cannot be run. Logged under method's name.
QStringList list_whole_disks(const char* method);

// The disk holding the root file system according to df (partition number
// removed); empty when df cannot be run or names none.
QString find_system_disk(const char* method);

// Logs how a command read through a pipe ended, from its wait status.
void log_command_end(const char* method, int status);
