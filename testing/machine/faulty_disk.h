#pragma once

#include "loop_device.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testing {

// A read-only loop device over the file that morvik-faultfs serves: zero
// bytes, except that reads touching a bad region ("5M:1M", "9961472:4K")
// fail with EIO; every read of the file system waits delayMs first. The
// device has no read-ahead, so a failing region never fails the block
// before it. pull() kills the file system, as if the disk were pulled out:
// from then on every read the page cache cannot answer fails with EIO.
// With holdAt (0 or more), the first read of that byte waits until
// release(): meanwhile shrink() can make the disk smaller under its reader
// at a known moment. Everything is torn down by the destructor, a dead mount
// included.
class FaultyDisk
{
public:
    FaultyDisk(qulonglong size, const QStringList& badRegions, int delayMs = 0, qint64 holdAt = -1);
    ~FaultyDisk();
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // Empty when the disk could not be set up (error() tells why).
    QString device() const { return m_loop.device(); }
    QString error() const { return m_error; }
    bool pull();
    // True once a read waits at the hold byte; false after timeoutMs.
    bool waitHeld(int timeoutMs = 30000);
    // Cuts the disk's file to size bytes and has the loop device take the
    // new size, as `losetup -c` does.
    bool shrink(qulonglong size);
    // Lets the held read go on.
    bool release();

private:
    bool startFileSystem(qulonglong size, const QStringList& badRegions, int delayMs, qint64 holdAt);
    QString image() const { return m_mount.path() + QStringLiteral("/disk.img"); }

    QTemporaryDir m_mount;
    std::unique_ptr<QProcess> m_fs;
    bool m_mounted = false;
    bool m_holds = false;
    LoopDevice m_loop;
    QString m_error;
};

} // namespace testing
