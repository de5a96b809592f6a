#pragma once

#include <QByteArray>
#include <QString>

// The getDiskinfo reply for a disk: header and 80 bytes per partition that
// fdisk lists, of which the visible ones are filled. Empty when the name is
// refused, fdisk cannot be run or lists no partition.
QByteArray drive_information_record(const QString &devname);
