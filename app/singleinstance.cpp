#include "singleinstance.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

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
        return (error == EACCES || error == EAGAIN) ? LockResult::HeldByOther : LockResult::Failed;
    }
    // The descriptor stays open: the lock ends with the process.
    return LockResult::Acquired;
}
