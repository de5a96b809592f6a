/*
 * Gives the process its own mount space and a writable /dev. enter_private_mount_namespace
 * unshares the mount namespace and marks every mount under / private. DevOverlay then mounts a
 * tmpfs in a temporary directory, bind-mounts the real /dev into it as "real", and mounts an
 * overlay on /dev whose lower layer is the real /dev and whose upper and work directories lie in
 * the tmpfs, so new nodes land only in the tmpfs. Three flags record which mounts took hold; the
 * destructor detaches just those, last mounted first.
 */
#include "fixture_namespace.h"


#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <unistd.h>

bool enter_private_mount_namespace(QString *error)
{
    if (unshare(CLONE_NEWNS) != 0) {
        *error = QStringLiteral("unshare(CLONE_NEWNS): %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // Without this, later mounts would still reach the machine through shared propagation.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *error = QStringLiteral("making / private: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    return true;
}

DevOverlay::DevOverlay()
{
    const QByteArray base = m_dir.path().toLocal8Bit();
    if (!m_dir.isValid() || mount("enum-dev", base.constData(), "tmpfs", 0, "mode=0755") != 0) {
        m_error = QStringLiteral("tmpfs for the /dev overlay: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    m_tmpfs = true;
    // Upper and work directories share one file system, as overlayfs requires.
    const QByteArray upper = base + "/upper";
    const QByteArray work = base + "/work";
    mkdir(upper.constData(), 0755);
    mkdir(work.constData(), 0755);
    const QByteArray real = base + "/real";
    mkdir(real.constData(), 0755);
    // Keeps the real /dev reachable after the overlay hides it; its log socket is taken from here.
    if (mount("/dev", real.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_error = QStringLiteral("keeping the real /dev: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    m_realBound = true;
    const QByteArray options = "lowerdir=/dev,upperdir=" + upper + ",workdir=" + work;
    if (mount("enum-dev", "/dev", "overlay", 0, options.constData()) != 0) {
        m_error = QStringLiteral("overlay on /dev: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    m_mounted = true;
    // A socket is reached through its own inode only: the system log socket
    // of the machine is bound over its overlay copy.
    const QByteArray realLog = real + "/log";
    struct stat log;
    if (lstat(realLog.constData(), &log) == 0 && S_ISSOCK(log.st_mode))
        mount(realLog.constData(), "/dev/log", nullptr, MS_BIND, nullptr);
}

DevOverlay::~DevOverlay()
{
    // Lazy detaches let busy mounts go; /dev/log lies on the overlay and goes first.
    if (m_mounted) {
        umount2("/dev/log", MNT_DETACH);
        umount2("/dev", MNT_DETACH);
    }
    if (m_realBound)
        umount2((m_dir.path() + QStringLiteral("/real")).toLocal8Bit().constData(), MNT_DETACH);
    if (m_tmpfs)
        umount2(m_dir.path().toLocal8Bit().constData(), MNT_DETACH);
}

bool DevOverlay::addBlockNode(const QString &name, dev_t device)
{
    const QByteArray path = QStringLiteral("/dev/%1").arg(name).toLocal8Bit();
    // A node of the same name is removed first so mknod can make the new one.
    unlink(path.constData());
    return m_mounted && mknod(path.constData(), S_IFBLK | 0660, device) == 0;
}

void DevOverlay::removeNode(const QString &name)
{
    if (m_mounted)
        unlink(QStringLiteral("/dev/%1").arg(name).toLocal8Bit().constData());
}
