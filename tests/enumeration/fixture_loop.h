#ifndef ENUMERATION_FIXTURE_LOOP_H
#define ENUMERATION_FIXTURE_LOOP_H

#include <QString>

#include <sys/types.h>

// A loop device over a region of an image file: a real block device with the
// region's bytes. It detaches itself when this object and every mount of it
// are gone (autoclear), also when the test process dies.
class LoopDevice
{
public:
    LoopDevice() = default;
    ~LoopDevice();
    LoopDevice(const LoopDevice &) = delete;
    LoopDevice &operator=(const LoopDevice &) = delete;

    // nodeDir: where a private node for the device is made (the machine's
    // /dev may be hidden by an overlay).
    bool attach(const QString &image, qint64 offset, qint64 size, const QString &nodeDir);
    QString error() const { return m_error; }
    // Path of the private node, usable for mkfs and mount.
    QString node() const { return m_node; }
    dev_t device() const { return m_device; }

private:
    bool configure(int backing, qint64 offset, qint64 size);

    int m_fd = -1;
    dev_t m_device = 0;
    QString m_node;
    QString m_error;
};

#endif
