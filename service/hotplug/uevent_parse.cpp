// Reading one uevent message: a sequence of zero-terminated KEY=value
// strings. The kernel's messages start with "action@devpath"; the udev
// daemon's start with a binary header that names where its properties begin.
#include "HotPlugThread.h"

#include "result_codes.h"
#include "servicelog.h"

#include <cstdint>
#include <cstring>
#include <endian.h>

namespace {

// Longest value copied out of a message, as the buffers below hold it.
const int kValueMax = 127;

const char kUdevPrefix[] = "libudev";
const uint32_t kUdevMagic = 0xfeedcafe;
const int kUdevHeaderSize = 40;

uint32_t read_u32(const char* at)
{
    uint32_t value;
    memcpy(&value, at, sizeof(value));
    return value;
}

// Where the properties of a udev daemon message begin; 0 for any other
// message. The header's last bytes are a bit mask that need not end in a
// zero byte, so walking the strings from the start could run the header into
// the first property and miss it.
int properties_offset(const char* buf, int len)
{
    if (len < kUdevHeaderSize || memcmp(buf, kUdevPrefix, sizeof(kUdevPrefix)) != 0)
        return 0;
    const uint32_t magic = be32toh(read_u32(buf + 8));
    const uint32_t offset = read_u32(buf + 16); // host order
    if (magic != kUdevMagic || offset < static_cast<uint32_t>(kUdevHeaderSize) || offset >= static_cast<uint32_t>(len))
        return 0;
    return static_cast<int>(offset);
}

// Copies the value at value (ending at its zero or at end) into out. False
// when it does not fit; *next is set past its terminator.
bool copy_value(const char* value, const char* end, char (&out)[kValueMax + 1], const char** next)
{
    const size_t length = strnlen(value, static_cast<size_t>(end - value));
    *next = value + length + 1 > end ? end : value + length + 1;
    if (length > static_cast<size_t>(kValueMax))
        return false;
    memcpy(out, value, length);
    out[length] = '\0';
    return true;
}

// Finds key in [from, end) and copies its value; false when it is missing or
// too long.
bool find_value(HotPlugThread* parser, const char* from, const char* end, const char* key, char (&out)[kValueMax + 1],
                const char** next)
{
    if (from >= end)
        return false;
    const char* value = parser->parse_key_value(from, static_cast<int>(end - from), key);
    return value && copy_value(value, end, out, next);
}

} // namespace

const char* HotPlugThread::parse_key_value(const char* buf, int len, const char* key)
{
    if (!buf || !key || len < 1)
        return nullptr;
    const size_t keyLength = strlen(key);
    size_t offset = 0;
    const size_t size = static_cast<size_t>(len);
    while (offset < size) {
        if (size - offset >= keyLength && memcmp(buf + offset, key, keyLength) == 0)
            return buf + offset + keyLength;
        offset += strnlen(buf + offset, size - offset) + 1;
    }
    return nullptr;
}

void HotPlugThread::parse_udevent_data(char* buf, int len)
{
    if (!buf || len < 1)
        return;
    const char* end = buf + len;
    char action[kValueMax + 1];
    char devname[kValueMax + 1];
    char devtype[kValueMax + 1];
    const char* next = nullptr;

    if (!find_value(this, buf + properties_offset(buf, len), end, "ACTION=", action, &next))
        return;
    const bool add = strcmp(action, "add") == 0;
    if (!add && strcmp(action, "remove") != 0)
        return;
    // The kernel names the node without "/dev/"; the udev daemon's message,
    // sent once the node exists, carries the full path.
    if (!find_value(this, next, end, "DEVNAME=", devname, &next) || strncmp(devname, "/dev/", 5) != 0)
        return;
    if (!find_value(this, next, end, "DEVTYPE=", devtype, &next) || strcmp(devtype, "disk") != 0)
        return;

    if (add) {
        service_log(LOG_INFO, "hot plug add disk: %s", devname);
        emit thread_hotplus_signal(HOTPLUG_DISK_ADDED, QString::fromLocal8Bit(devname));
    } else {
        service_log(LOG_INFO, "hot plug remove disk:%s", devname);
        emit thread_hotplus_signal(HOTPLUG_DISK_REMOVED, QString::fromLocal8Bit(devname));
    }
}
