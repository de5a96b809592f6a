#pragma once

// Flag bits of lm_open. Bits 0 and 1 choose the access mode.
enum {
    LM_OPEN_READ = 0x01,
    LM_OPEN_WRITE = 0x02,
    LM_OPEN_READWRITE = 0x03,
    LM_OPEN_CREATE = 0x04,
    LM_OPEN_EXCLUSIVE = 0x08,
    LM_OPEN_SYNC = 0x10,
    LM_OPEN_TRUNCATE = 0x20,
    LM_OPEN_NOFOLLOW = 0x40, // a symbolic link as the last component fails the open
};

// Opens path with the LM_OPEN_* flags; a created file gets the permission
// bits 0777 before the process's file-creation mask. Returns 0 and the
// descriptor in *fd, or errno.
int lm_open(const char* path, int flags, int* fd);
