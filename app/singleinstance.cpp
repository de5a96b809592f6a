/*
 * Finds this user's private runtime folder, names the lock file and instance socket in it, and
 * takes a process-wide lock with lockf. userLockFile and userInstanceSocket both go through
 * inRuntimeFolder, which returns an empty string whenever userRuntimeFolder does.
 */
#include "singleinstance.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of this user that no one else may enter.
bool privateFolder(const QString& path)
{
    struct stat info = {};
    // stat follows symbolic links, so a link is judged by the folder it leads to; any stat failure
    // counts as not private.
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // 0077 masks the group and other permission bits, and all of them must be clear.
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 0077) == 0;
}

QString inRuntimeFolder(const char* suffix)
{
    const QString folder = userRuntimeFolder();
    if (folder.isEmpty())
        return QString();
    return QStringLiteral("%1/morvik-gui-%2%3").arg(folder).arg(geteuid()).arg(QLatin1String(suffix));
}

} // namespace

LockResult checkOnly(const char* lockFilePath)
{
    const int fd = open(lockFilePath, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        perror("open lockfile");
        return LockResult::Failed;
    }
    if (lockf(fd, F_TLOCK, 0) < 0) {
        const int error = errno;
        perror("lock file error");
        close(fd);
        // EACCES and EAGAIN are what lockf reports when another process holds the lock; any other
        // error counts as Failed.
        return (error == EACCES || error == EAGAIN) ? LockResult::HeldByOther : LockResult::Failed;
    }
    // The descriptor stays open: the lock ends with the process.
    return LockResult::Acquired;
}

QString userRuntimeFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return !runtime.isEmpty() && privateFolder(runtime) ? runtime : QString();
}

QString userLockFile()
{
    return inRuntimeFolder(".lock");
}

QString userInstanceSocket()
{
    return inRuntimeFolder(".socket");
}
