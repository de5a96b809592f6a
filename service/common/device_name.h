#pragma once

#include <QString>

// Longest device name the service accepts: its records hold 64 bytes with
// the terminating zero.
#define MORVIK_DEVICE_NAME_MAX 63

// True for a device path that is safe to hand to a shell command and to the
// fixed-size records: "/dev/" followed by letters, digits, '_', '-', '.' and
// '/', without "..", at most MORVIK_DEVICE_NAME_MAX bytes.
bool is_safe_device_name(const QString &name);
