/*
 * Builds the getDiskinfo reply for one disk: resolves the name, asks for the partition count,
 * allocates a zeroed header plus one record per partition and has getDriveInformationLinux fill
 * it.
 */
#include "drive_info_record.h"

#include "device_name.h"
#include "drive_info.h"
#include "partitions.h"
#include "servicelog.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

QByteArray drive_information_record(const QString& devname)
{
    // The header shows the caller's name when it fits its field, else the
    // kernel's name of the disk; the tools are given the kernel's name.
    const std::string name = devname.toUtf8().toStdString();
    const std::string device = resolve_device_name(name);
    // A name over 64 bytes is replaced by the kernel's name; if that is also too long, or the name
    // does not resolve, the call is refused.
    const std::string shown = name.size() <= DRIVE_NAME_SIZE ? name : device;
    if (device.empty() || shown.size() > DRIVE_NAME_SIZE) {
        service_log(LOG_WARNING, "getDiskinfo devname refused");
        return QByteArray();
    }
    int count = 0;
    if (getdiskpartions(count, QString::fromStdString(device)) != 0 || count <= 0) {
        service_log(LOG_WARNING, "getdiskpartions failed or parttions is 0");
        return QByteArray();
    }
    // Caps count so that size fits in the int that QByteArray takes: at most (INT_MAX - 88) / 80
    // records.
    const size_t maxCount = (INT_MAX - sizeof(DRIVE_INFO_SERVICE)) / sizeof(PARTITION_INFO_S);
    const size_t size = sizeof(DRIVE_INFO_SERVICE) + sizeof(PARTITION_INFO_S) * static_cast<size_t>(count);
    std::unique_ptr<char, decltype(&free)> buffer(
        static_cast<size_t>(count) <= maxCount ? static_cast<char*>(calloc(1, size)) : nullptr, &free);
    if (!buffer) {
        service_log(LOG_WARNING, "getDiskinfo mall buf failed");
        return QByteArray();
    }
    DRIVE_INFO_SERVICE* info = reinterpret_cast<DRIVE_INFO_SERVICE*>(buffer.get());
    memcpy(info->devname, shown.data(), shown.size());
    // A fill failure is only logged; the reply still goes out with the records calloc left zeroed.
    if (getDriveInformationLinux(info, count) != 0)
        service_log(LOG_WARNING, "getDiskinfo parttions info failed");
    return QByteArray(buffer.get(), static_cast<int>(size));
}
