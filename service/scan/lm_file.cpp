/*
 * Turns LM_OPEN_* bits into open flags, always adding close-on-exec.
 */
#include "lm_file.h"

#include <cerrno>
#include <fcntl.h>

int lm_open(const char* path, int flags, int* fd)
{
    int mode = O_CLOEXEC;
    // Only the low two bits choose the access mode, and both 0 and LM_OPEN_READ give O_RDONLY.
    switch (flags & LM_OPEN_READWRITE) {
    case LM_OPEN_WRITE:
        mode |= O_WRONLY;
        break;
    case LM_OPEN_READWRITE:
        mode |= O_RDWR;
        break;
    default:
        mode |= O_RDONLY;
        break;
    }
    if (flags & LM_OPEN_CREATE)
        mode |= O_CREAT;
    if (flags & LM_OPEN_EXCLUSIVE)
        mode |= O_EXCL;
    if (flags & LM_OPEN_SYNC)
        mode |= O_SYNC;
    if (flags & LM_OPEN_TRUNCATE)
        mode |= O_TRUNC;
    if (flags & LM_OPEN_NOFOLLOW)
        mode |= O_NOFOLLOW;
    const int opened = open(path, mode, 0777);
    if (opened < 0)
        return errno;
    *fd = opened;
    return 0;
}
