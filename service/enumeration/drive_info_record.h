#pragma once

#include <QByteArray>
#include <QString>

// The getDiskinfo reply for the disk that devname reaches (resolve_device_name):
// header and 80 bytes per partition that fdisk lists, of which the visible
// ones are filled. The header's name field holds devname when it fits, else
// the kernel's name of the disk. Empty when the name is refused, fdisk cannot
// be run or lists no partition.
QByteArray drive_information_record(const QString& devname);
