/*
 * Attaches loop devices through the kernel's loop control. attach() opens the backing file, asks
 * /dev/loop-control for a free device and sets it up with one LOOP_CONFIGURE call, trying again
 * when another process takes that device first. configure() fills m_number, m_node and m_fd;
 * releaseDevice() resets them, and detach() also removes a file that attachSparseFile() made.
 * Every device gets autoclear, so closing m_fd lets the kernel detach it once no other user holds
 * it. With a private node folder, the node is made there and removed again on release.
 */
#include "loop_device.h"

#include <QFile>

#include <linux/fs.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace testing {

namespace {

// The device number the kernel gave loop device n, from its sysfs entry.
dev_t loopDeviceNumber(int number)
{
    // The dev file holds "major:minor"; 0 stands for failure.
    QFile dev(QStringLiteral("/sys/block/loop%1/dev").arg(number));
    if (!dev.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = dev.readAll().trimmed().split(':');
    if (parts.size() != 2)
        return 0;
    return makedev(parts[0].toUInt(), parts[1].toUInt());
}

// What the device's sysfs entry says about a setting, e.g. "loop/dio".
QByteArray sysfsValue(dev_t number, const QString& name)
{
    // Settings are read under /sys/dev/block/<major>:<minor>/; an unreadable entry gives an empty
    // value.
    QFile value(QStringLiteral("/sys/dev/block/%1:%2/").arg(major(number)).arg(minor(number)) + name);
    return value.open(QIODevice::ReadOnly) ? value.readAll().trimmed() : QByteArray();
}

quint32 loopFlags(const LoopOptions& options)
{
    // Autoclear is always set, so the device never outlives its users.
    quint32 flags = LO_FLAGS_AUTOCLEAR;
    if (options.readOnly)
        flags |= LO_FLAGS_READ_ONLY;
    if (options.partitionScan)
        flags |= LO_FLAGS_PARTSCAN;
    if (options.directIo)
        flags |= LO_FLAGS_DIRECT_IO;
    return flags;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

} // namespace

LoopDevice::~LoopDevice()
{
    detach();
}

bool LoopDevice::fail(const QString& message)
{
    m_error = message;
    return false;
}

bool LoopDevice::attachSparseFile(const QString& dir, qint64 size, const LoopOptions& options)
{
    // Refused while attached, or while a file this object made still exists.
    if (m_fd >= 0 || !m_file.isEmpty())
        return fail(QStringLiteral("the loop device is attached already"));
    // mkostemp replaces the XXXXXX in place with a unique name.
    QByteArray path = (dir + QStringLiteral("/morvik-loop.XXXXXX")).toLocal8Bit();
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("no file in %1: %2").arg(dir, errorText(errno)));
    m_file = QString::fromLocal8Bit(path);
    // From here on, detach() or the destructor removes the file, even if sizing or attaching
    // fails.
    m_ownsFile = true;
    const bool sized = ftruncate(fd, size) == 0;
    // errno is saved before close() can change it.
    const int error = errno;
    close(fd);
    if (!sized)
        return fail(QStringLiteral("cannot make %1 %2 bytes long: %3").arg(m_file).arg(size).arg(errorText(error)));
    // m_fd is still -1 here, so attach() goes ahead.
    return attach(m_file, options);
}

bool LoopDevice::attach(const QString& file, const LoopOptions& options)
{
    if (m_fd >= 0)
        return fail(QStringLiteral("the loop device is attached already"));
    // A read-only device gets a read-only backing file; direct I/O also opens the file with
    // O_DIRECT.
    const int openFlags = (options.readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | (options.directIo ? O_DIRECT : 0);
    const int backing = open(file.toLocal8Bit().constData(), openFlags);
    if (backing < 0)
        return fail(QStringLiteral("cannot open %1: %2").arg(file, errorText(errno)));
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    // Starting at EBUSY makes the loop run at least once when the control node opened.
    int error = control < 0 ? errno : EBUSY;
    // Another process may take the free device first: try again.
    for (int attempt = 0; control >= 0 && attempt < 20 && error == EBUSY; ++attempt) {
        const int number = ioctl(control, LOOP_CTL_GET_FREE);
        error = number < 0 ? errno : configure(number, backing, file, options);
    }
    if (control >= 0)
        close(control);
    // The backing descriptor is not needed after configuration, because the loop device holds the
    // file itself.
    close(backing);
    if (error != 0)
        return fail(QStringLiteral("no loop device for %1: %2").arg(file, errorText(error)));
    m_file = file;
    // The sysfs dio setting must read "1"; any other value lets the device go and reports failure.
    if (options.directIo && sysfsValue(m_number, QStringLiteral("loop/dio")) != "1") {
        detach();
        return fail(QStringLiteral("the loop device over %1 does not use direct I/O").arg(file));
    }
    return true;
}

// Sets up loop device number over backing; 0 or the errno of the step that
// failed (EBUSY when another process took the device first).
int LoopDevice::configure(int number, int backing, const QString& file, const LoopOptions& options)
{
    // ENODEV when sysfs has no entry for that loop number.
    m_number = loopDeviceNumber(number);
    if (m_number == 0)
        return ENODEV;
    m_privateNode = !options.nodeDir.isEmpty();
    // A private node uses the same loopN name inside nodeDir.
    m_node = m_privateNode ? QStringLiteral("%1/loop%2").arg(options.nodeDir).arg(number)
                           : QStringLiteral("/dev/loop%1").arg(number);
    const QByteArray node = m_node.toLocal8Bit();
    if (m_privateNode) {
        // A stale node from an earlier use would make mknod fail.
        unlink(node.constData());
        if (mknod(node.constData(), S_IFBLK | 0600, m_number) != 0)
            return errno;
    }
    m_fd = open(node.constData(), O_RDWR | O_CLOEXEC);
    if (m_fd >= 0) {
        struct loop_config config;
        memset(&config, 0, sizeof(config));
        config.fd = static_cast<__u32>(backing);
        config.info.lo_offset = static_cast<__u64>(options.offset);
        // A size limit of 0 means up to the end of the file.
        config.info.lo_sizelimit = static_cast<__u64>(options.size);
        config.info.lo_flags = loopFlags(options);
        // At most LO_NAME_SIZE - 1 bytes are copied, and the memset above keeps the name
        // zero-terminated.
        strncpy(reinterpret_cast<char*>(config.info.lo_file_name), file.toLocal8Bit().constData(), LO_NAME_SIZE - 1);
        // On success m_fd stays open; that descriptor keeps the autoclear device attached.
        if (ioctl(m_fd, LOOP_CONFIGURE, &config) == 0)
            return 0;
    }
    // The errno of the failed open or ioctl; EBUSY makes attach() try another free device.
    const int error = errno;
    // Clears the node and number, so a retry starts fresh.
    releaseDevice();
    return error;
}

bool LoopDevice::setReadAhead(unsigned long sectors)
{
    // BLKRASET takes the value itself, not a pointer, counted in 512-byte sectors.
    if (m_fd < 0 || ioctl(m_fd, BLKRASET, sectors) != 0)
        return fail(QStringLiteral("cannot set the read-ahead of %1: %2").arg(m_node, errorText(errno)));
    return true;
}

bool LoopDevice::updateCapacity()
{
    // LOOP_SET_CAPACITY makes the device take the file's present size.
    if (m_fd < 0 || ioctl(m_fd, LOOP_SET_CAPACITY, 0) != 0)
        return fail(QStringLiteral("cannot update the capacity of %1: %2").arg(m_node, errorText(errno)));
    return true;
}

void LoopDevice::detach()
{
    releaseDevice();
    // Only a file that attachSparseFile() made is removed.
    if (m_ownsFile)
        QFile::remove(m_file);
    m_ownsFile = false;
    m_file.clear();
}

void LoopDevice::releaseDevice()
{
    // With autoclear, the kernel detaches the device once the last user
    // closes it.
    if (m_fd >= 0)
        close(m_fd);
    // Resetting every field lets attach() be called again.
    m_fd = -1;
    if (m_privateNode)
        unlink(m_node.toLocal8Bit().constData());
    m_privateNode = false;
    m_node.clear();
    m_number = 0;
}

} // namespace testing
