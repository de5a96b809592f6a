#include "DiskErrorScanParam.h"

#include "device_name.h"
#include "protocol_interface.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

int DISK_ERRORSCAN_PARAM::PARAM_SETVALUE(const QString& devname, bool isquick, int cubenumbers)
{
    end = 0;
    begin = 0;
    // A name under /dev that reaches a disk through root's directories, such
    // as one of udev's links, is scanned by the kernel's node it reaches: the
    // node the write check looks for partitions of, fixed for the whole scan.
    const std::string device = resolve_device_name(devname.toUtf8().toStdString());
    name = device.empty() ? devname : QString::fromStdString(device);
    writeblocksize = DISK_SCAN_BLOCK_SIZE;
    blocksize = DISK_SCAN_BLOCK_SIZE;
    writesize = DISK_SCAN_WRITE_SIZE;

    // The scan opens the name again later, on its own thread: only a path
    // that no caller can turn into another file in between is taken.
    const QByteArray path = name.toLocal8Bit();
    if (!path_in_root_owned_dirs(path.constData()))
        return EACCES;
    // The size first: a name that is no block device needs no shell commands.
    unsigned long long size = 0;
    const int status = lm_get_disk_size(path.constData(), &size);
    if (status != 0)
        return status;
    end = size;

    writepath = getdiskavailablespace(name);
    isreadwriteverify = writepath.isEmpty() ? 0 : 1;

    skip = isquick ? quick_scan_skip(end - begin, blocksize, cubenumbers) : 0;
    return 0;
}

int DISK_ERRORSCAN_PARAM::lm_get_disk_size(const char* path, unsigned long long* size)
{
    // Non-blocking: a caller's name may be a FIFO, which must not hold the
    // service up.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    unsigned long sectors = 0;
    const int result = ioctl(fd, BLKGETSIZE, &sectors);
    const int error = errno;
    close(fd);
    if (result != 0)
        return error;
    *size = static_cast<unsigned long long>(sectors) * 512ULL;
    return 0;
}

QString DISK_ERRORSCAN_PARAM::toStr() const
{
    return QStringLiteral("disk error scan param name:") + name + QStringLiteral(" writepath:") + writepath
        + QStringLiteral("  write size:") + QString::number(writesize) + QStringLiteral("  writeblock size:")
        + QString::number(writeblocksize) + QStringLiteral("  isreadwriteverify:") + QString::number(isreadwriteverify)
        + QStringLiteral("  begin:") + QString::number(begin) + QStringLiteral("  end:") + QString::number(end)
        + QStringLiteral("  block size:") + QString::number(blocksize) + QStringLiteral("  skip:")
        + QString::number(skip);
}

unsigned long long quick_scan_skip(unsigned long long total, unsigned long long blocksize, int cubes)
{
    if (cubes <= 0)
        return 0;
    const unsigned long long part = total / static_cast<unsigned long long>(cubes);
    if (part <= blocksize)
        return 0;
    return (part - blocksize) / 1024 * 1024;
}
