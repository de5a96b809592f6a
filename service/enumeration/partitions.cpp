/*
 * Enumerates a disk's partitions for the drive-information reply. fdisk, read through a
 * CommandPipe, lists the partition device paths. lsblk gives each partition's mount point, which
 * decides whether it is shown, and statfs on that mount point gives its sizes. The blkid label,
 * lsblk's byte size and df's mount point make its display name. getdiskpartions counts the listed
 * partitions so the caller can size the buffer; getDriveInformationLinux then fills at most that
 * many records right after the header, storing sizes and count in little-endian.
 */
#include "partitions.h"

#include "command_pipe.h"
#include "partition_label.h"
#include "partition_naming.h"
#include "text_field.h"
#include "tool_text.h"

#include <QtEndian>

#include <sys/vfs.h>

#include <cstring>

namespace {

// Prints the first column of fdisk's lines that begin with /dev, one partition path per line.
const char kFdiskPartitions[] = "fdisk -l %s | grep \"^/dev\" |awk '{print $1}'";
const char kLsblkMountPoint[] = "lsblk -n %s |awk '{print $7}'";
const char kLsblkSizeBytes[] = "lsblk -b -l %s | grep \"^sd\" |awk '{print $4}'";
const char kDfMountPoint[] = "df -h %s | grep %s |awk '{print $6}'";

// Longest mount point kept from the tools' output.
const size_t kMountPointSize = COMMAND_LINE_MAX + 1;

PARTITION_INFO_S* partition_records(DRIVE_INFO_SERVICE* info)
{
    // Records start immediately after the header, so the caller's buffer needs
    // sizeof(DRIVE_INFO_SERVICE) plus capacity times sizeof(PARTITION_INFO_S) bytes.
    return reinterpret_cast<PARTITION_INFO_S*>(reinterpret_cast<char*>(info) + sizeof(DRIVE_INFO_SERVICE));
}

// The lsblk mount point of a partition; false when lsblk cannot be run.
bool lsblk_mountpoint(const char* part, std::string& mountPoint)
{
    return first_output_line(device_command(kLsblkMountPoint, part), COMMAND_LINE_MAX, mountPoint);
}

} // namespace

int getdiskpartions(int& count, QString devname)
{
    // count is zeroed first, so a failed pipe leaves 0. Every fdisk line is counted, visible or
    // not, so the count can exceed the records later filled.
    count = 0;
    const std::string command = device_command(kFdiskPartitions, devname.toUtf8().toStdString());
    CommandPipe pipe;
    if (command.empty() || !pipe.open(command))
        return -1;
    std::string line;
    while (pipe.readLine(line, COMMAND_LINE_MAX))
        ++count;
    pipe.close();
    return 0;
}

int getDriveInformationLinux(DRIVE_INFO_SERVICE* info, int capacity)
{
    if (!info)
        return -1;
    // Cleared before any early return, so a failed call reports no records.
    info->count = 0;
    char devname[DRIVE_NAME_SIZE + 1] = {};
    // The header's name field may fill all DRIVE_NAME_SIZE bytes with no zero, so it is copied
    // into a buffer one byte longer.
    memcpy(devname, info->devname, DRIVE_NAME_SIZE);
    const std::string command = device_command(kFdiskPartitions, devname);
    CommandPipe pipe;
    if (command.empty() || !pipe.open(command))
        return -1;

    PARTITION_INFO_S* records = partition_records(info);
    int filled = 0;
    unsigned long long sumTotal = 0;
    unsigned long long sumAvailable = 0;
    std::string line;
    // The partition list can grow between counting and filling: no more
    // records are written than were counted.
    while (pipe.readLine(line, COMMAND_LINE_MAX) && filled < capacity) {
        const std::string part = without_newline(line);
        // A hidden partition is skipped without using a record slot.
        if (!PartationIsVisible_kylin(part.c_str()))
            continue;
        char name[PARTITION_NAME_SIZE] = {};
        unsigned long long total = 0;
        unsigned long long available = 0;
        // The result is ignored. When it fails, the name stays zeroed and both sizes stay 0.
        setPartationInfo_kylin(part.c_str(), name, sizeof(name), total, available);
        PARTITION_INFO_S& record = records[filled++];
        memcpy(record.name, name, PARTITION_NAME_SIZE);
        record.total = qToLittleEndian<quint64>(total);
        record.available = qToLittleEndian<quint64>(available);
        // The sums add host-order values; only the stored copies are converted to little-endian.
        sumTotal += total;
        sumAvailable += available;
    }
    pipe.close();
    info->total = qToLittleEndian<quint64>(sumTotal);
    info->available = qToLittleEndian<quint64>(sumAvailable);
    info->count = qToLittleEndian<qint32>(filled);
    return 0;
}

int PartationIsVisible_kylin(const char* part)
{
    std::string mountPoint;
    if (!lsblk_mountpoint(part, mountPoint))
        return 0;
    return mountpoint_is_visible(mountPoint) ? 1 : 0;
}

int setPartationInfo_kylin(const char* part, char* name, size_t nameSize, unsigned long long& total,
                           unsigned long long& avail)
{
    if (!part || !name || nameSize == 0)
        return -1;
    total = 0;
    avail = 0;
    std::string mounted;
    if (!lsblk_mountpoint(part, mounted))
        return -1;
    // An unmounted partition counts as done, with no name and zero sizes.
    if (mounted.empty())
        return 1;

    struct statfs fs;
    if (statfs(mounted.c_str(), &fs) == 0) {
        // statfs counts blocks of f_bsize bytes, so 1000 blocks of 4096 bytes give 4096000. A
        // failed statfs leaves both sizes at 0 but naming still goes on.
        total = static_cast<unsigned long long>(static_cast<double>(fs.f_blocks) * static_cast<double>(fs.f_bsize));
        avail = static_cast<unsigned long long>(static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_bsize));
    }

    const std::string label = partition_label(part);
    char sizeText[PARTITION_NAME_SIZE] = {};
    // The size text only names an unlabelled partition, so it is read only then.
    if (label.empty())
        getpartname_kylin(part, sizeText, sizeof(sizeText));
    char mountPoint[kMountPointSize] = {};
    // Naming uses df's mount point, not the lsblk one used above for statfs.
    getMountPoint(mountPoint, sizeof(mountPoint), part);
    copy_text_field(name, nameSize, partition_display_name(label, sizeText, mountPoint));
    return 1;
}

void getpartname_kylin(const char* part, char* out, size_t outSize)
{
    std::string line;
    // The first lsblk line starting with "sd" supplies the size column in bytes. A pipe that
    // cannot be run leaves out untouched.
    if (!out || !first_output_line(device_command(kLsblkSizeBytes, part), COMMAND_LINE_MAX, line))
        return;
    const std::string text = partition_size_text(parse_decimal(line));
    if (!text.empty())
        copy_text_string(out, outSize, text);
}

void getMountPoint(char* out, size_t outSize, const char* part)
{
    if (!out || outSize == 0)
        return;
    memset(out, 0, outSize);
    const std::string command = device_command(kDfMountPoint, part);
    CommandPipe pipe;
    if (command.empty() || !pipe.open(command))
        return;
    // Every line replaces the one before: the last one counts.
    std::string line;
    while (pipe.readLine(line, COMMAND_LINE_MAX))
        copy_text_string(out, outSize, without_newline(line));
    pipe.close();
}
