/*
 * Attaches a region of an image file to a free loop device and gives that device a private block
 * node. attach asks /dev/loop-control for a free device number, reads the kernel's device number
 * for it from sysfs, and hands over to configure, which makes the node, opens it and binds the
 * backing file with the region's offset and size limit. The open node stays held by the object;
 * the destructor closes it and removes the node, after which autoclear lets the kernel detach the
 * device.
 */
#include "fixture_loop.h"

#include <QFile>

#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The device number the kernel gave loop device n, from its sysfs entry.
dev_t loop_device_number(int number)
{
    QFile dev(QStringLiteral("/sys/block/loop%1/dev").arg(number));
    if (!dev.open(QIODevice::ReadOnly))
        return 0;
    // sysfs holds the number as "major:minor"; any failure yields 0, which configure refuses as no
    // device.
    const QList<QByteArray> parts = dev.readAll().trimmed().split(':');
    if (parts.size() != 2)
        return 0;
    return makedev(parts[0].toUInt(), parts[1].toUInt());
}

} // namespace

LoopDevice::~LoopDevice()
{
    if (m_fd >= 0)
        close(m_fd);
    if (!m_node.isEmpty())
        unlink(m_node.toLocal8Bit().constData());
}

bool LoopDevice::attach(const QString &image, qint64 offset, qint64 size, const QString &nodeDir)
{
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int backing = open(image.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    bool attached = false;
    // Another process may take the free device first: try again.
    for (int attempt = 0; control >= 0 && backing >= 0 && attempt < 20 && !attached; ++attempt) {
        // A negative answer means no free device can be had, and the loop ends.
        const int number = ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0)
            break;
        m_device = loop_device_number(number);
        m_node = QStringLiteral("%1/loop%2").arg(nodeDir).arg(number);
        attached = configure(backing, offset, size);
    }
    // errno is that of the last failed call; a message already set is kept.
    if (!attached && m_error.isEmpty())
        m_error = QStringLiteral("no loop device for %1: %2").arg(image, QString::fromLocal8Bit(strerror(errno)));
    // Both descriptors can go once configured: the loop device holds the backing file itself.
    if (control >= 0)
        close(control);
    if (backing >= 0)
        close(backing);
    return attached;
}

bool LoopDevice::configure(int backing, qint64 offset, qint64 size)
{
    const QByteArray node = m_node.toLocal8Bit();
    // Removes a node left by an earlier attempt so mknod does not fail on an existing entry.
    unlink(node.constData());
    if (m_device == 0 || mknod(node.constData(), S_IFBLK | 0600, m_device) != 0)
        return false;
    m_fd = open(node.constData(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    struct loop_config config;
    memset(&config, 0, sizeof(config));
    config.fd = static_cast<__u32>(backing);
    config.info.lo_offset = static_cast<__u64>(offset);
    config.info.lo_sizelimit = static_cast<__u64>(size);
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (ioctl(m_fd, LOOP_CONFIGURE, &config) == 0)
        return true;
    // Undoes node and descriptor so the next attempt in attach starts clean.
    close(m_fd);
    m_fd = -1;
    unlink(node.constData());
    return false;
}
