/*
 * Runs the fault-injecting file system program, with a temporary folder as its mount, until its
 * disk image has the asked size, then attaches a read-only loop device with no read-ahead over
 * that image. startFileSystem() records in m_mounted and m_holds what it set up, and release() and
 * the destructor check them before acting. pull() and release() signal the process directly:
 * SIGKILL ends it and SIGUSR1 lets a held read go on. Teardown order matters: the held read goes
 * first, then the loop device, then the process, and a mount it left behind is unmounted last.
 */
#include "faulty_disk.h"

#include "unmount.h"
#include "wait.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <signal.h>
#include <unistd.h>

namespace testing {

FaultyDisk::FaultyDisk(qulonglong size, const QStringList& badRegions, int delayMs, qint64 holdAt)
{
    // On failure m_error is already set and the loop stays unattached, so device() returns empty.
    if (!startFileSystem(size, badRegions, delayMs, holdAt))
        return;
    LoopOptions options;
    options.readOnly = true;
    // Without read-ahead every read asks for exactly its own block.
    if (!m_loop.attach(image(), options) || !m_loop.setReadAhead(0)) {
        m_error = m_loop.error();
        // m_error is copied before detaching, and detaching clears the node, so device() is empty
        // whenever setup failed.
        m_loop.detach();
    }
}

bool FaultyDisk::startFileSystem(qulonglong size, const QStringList& badRegions, int delayMs, qint64 holdAt)
{
    if (!m_mount.isValid()) {
        m_error = QStringLiteral("no mount point for morvik-faultfs");
        return false;
    }
    // The mount folder and the size as decimal text come first; options follow.
    QStringList args{m_mount.path(), QString::number(size)};
    for (const QString& region : badRegions)
        args << QStringLiteral("--bad=") + region;
    if (delayMs > 0)
        args << QStringLiteral("--delay-ms=%1").arg(delayMs);
    // Any negative holdAt, such as the default -1, means no hold; m_holds then makes waitHeld()
    // and release() return false.
    m_holds = holdAt >= 0;
    if (m_holds)
        args << QStringLiteral("--hold-at=%1").arg(holdAt);
    m_fs.reset(new QProcess);
    // The program's output goes straight to this process's own output.
    m_fs->setProcessChannelMode(QProcess::ForwardedChannels);
    m_fs->start(QStringLiteral(MORVIK_FAULTFS), args);
    if (!m_fs->waitForStarted(5000)) {
        m_error = QStringLiteral("morvik-faultfs did not start");
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    // The image only exists once the process serves it, so its size is polled every 20 ms for up
    // to 10 s. For example, a 1048576-byte disk waits until the file reports exactly 1048576
    // bytes. A process that exits in the meantime ends the wait at once.
    while (QFileInfo(image()).size() != static_cast<qint64>(size)) {
        if (timer.elapsed() > 10000 || m_fs->state() != QProcess::Running) {
            m_error = QStringLiteral("morvik-faultfs did not serve its file");
            return false;
        }
        QThread::msleep(20);
    }
    // Set only once the image is served, so the destructor unmounts only a mount that really came
    // up.
    m_mounted = true;
    return true;
}

bool FaultyDisk::pull()
{
    if (!m_fs || m_fs->state() != QProcess::Running)
        return false;
    // A file system process that dies takes its connection with it: the
    // kernel fails every request that is waiting or still to come.
    ::kill(static_cast<pid_t>(m_fs->processId()), SIGKILL);
    // True when the process is gone within 10 s.
    return m_fs->waitForFinished(10000);
}

bool FaultyDisk::waitHeld(int timeoutMs)
{
    // A file named held in the mount is the sign that a read is waiting at the hold byte.
    const QString held = m_mount.path() + QStringLiteral("/held");
    // Without a hold this fails at once, without waiting.
    if (!m_holds || !waitUntil([&held] { return QFileInfo::exists(held); }, timeoutMs)) {
        m_error = QStringLiteral("no read waits at the hold byte");
        return false;
    }
    return true;
}

bool FaultyDisk::shrink(qulonglong size)
{
    // The image is cut through the mount; the loop device keeps its old size until
    // updateCapacity().
    if (::truncate(image().toLocal8Bit().constData(), static_cast<off_t>(size)) != 0) {
        m_error = QStringLiteral("cannot cut the disk's file: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    if (!m_loop.updateCapacity()) {
        m_error = m_loop.error();
        return false;
    }
    return true;
}

bool FaultyDisk::release()
{
    // Only meaningful when a hold byte was set and the process still runs.
    if (!m_holds || !m_fs || m_fs->state() != QProcess::Running)
        return false;
    return ::kill(static_cast<pid_t>(m_fs->processId()), SIGUSR1) == 0;
}

FaultyDisk::~FaultyDisk()
{
    // A read still held would keep the file system from ending.
    release();
    // The loop device lets go of the image before the process that serves it ends.
    m_loop.detach();
    if (m_fs && m_fs->state() == QProcess::Running) {
        // The file system unmounts itself when told to end.
        m_fs->terminate();
        // After a clean end the process has unmounted itself, so no unmount is needed.
        if (m_fs->waitForFinished(10000))
            return;
        // Killed after 10 s without ending; then the mount stays and is removed below.
        m_fs->kill();
        m_fs->waitForFinished(5000);
    }
    // A killed file system leaves its mount behind.
    if (m_mounted)
        unmount(m_mount.path());
}

} // namespace testing
