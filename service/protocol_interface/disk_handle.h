#pragma once
/*
 * An open block device owned by one scope: opened shared (read/write) when
 * it is made, closed when it goes, so no path through the caller can leave
 * it open or close it twice.
 */
#include "protocol_interface.h"

class DiskHandle
{
public:
    explicit DiskHandle(const char* v_disk_name)
        : m_fd(open_disk_handle(v_disk_name, kShared))
    {
    }
    ~DiskHandle()
    {
        if (isOpen()) {
            close_disk_handle(m_fd);
        }
    }
    DiskHandle(const DiskHandle&) = delete;
    DiskHandle& operator=(const DiskHandle&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    /* The descriptor for PROTOCOL_CMD_S.handle; -1 when the open failed. */
    int fd() const { return m_fd; }

private:
    /* The service never asks for exclusive access: a mounted disk must open. */
    static const int kShared = 1;
    const int m_fd;
};
