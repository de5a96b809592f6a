#ifndef MORVIK_LOAD_PULLED_DISK_H
#define MORVIK_LOAD_PULLED_DISK_H

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A loop device over the file that morvik-faultfs serves (zero bytes, every
// read of the file system delayed by delayMs), which can be pulled: pull()
// kills the file system, and from then on every read of the loop device that
// the page cache cannot answer fails with EIO. Everything is torn down by the
// destructor, the dead mount included.
class PulledDisk
{
public:
    PulledDisk(qulonglong size, int delayMs);
    ~PulledDisk();
    PulledDisk(const PulledDisk &) = delete;
    PulledDisk &operator=(const PulledDisk &) = delete;

    QString device() const { return m_device; }
    bool pull();

private:
    QTemporaryDir m_mount;
    std::unique_ptr<QProcess> m_fs;
    QString m_device;
    bool m_mounted = false;
};

#endif
