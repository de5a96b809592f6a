// The read check: every block of the disk (or one block per part in a quick
// scan) is read and reported readable or unreadable.
#include "DiskErrorScan.h"

#include "lm_file.h"
#include "servicelog.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

int DiskErrorScan::read_block(int fd, char* buffer, unsigned long long length, unsigned long long position)
{
    // A read that fails part-way returns the readable head as a short count
    // and the error only on the next read, so the block is read to its end.
    unsigned long long done = 0;
    while (done < length) {
        const ssize_t got = pread(fd, buffer + done, length - done, static_cast<off_t>(position + done));
        if (got > 0) {
            done += static_cast<unsigned long long>(got);
        } else if (got == 0) {
            // Every block lies before the end measured when the scan began:
            // the disk has shrunk or gone (a removed disk's size drops to 0),
            // and what is no longer there cannot be read.
            return SCAN_BLOCK_BAD;
        } else if (errno != EINTR) {
            if (errno == EIO)
                service_log(LOG_ERR, "disk scan error read failed. lm error:%d", errno);
            return SCAN_BLOCK_BAD;
        }
    }
    return SCAN_BLOCK_GOOD;
}

int DiskErrorScan::read_check()
{
    service_log(LOG_INFO, "disk scan error read check begin.");
    const unsigned long long blockSize = m_param.blocksize;
    char* buffer = blockSize ? static_cast<char*>(calloc(1, blockSize)) : nullptr;
    int status = DISK_SCAN_OK;
    int fd = -1;
    if (!buffer) {
        status = DISK_SCAN_NO_MEMORY;
    } else if ((status = lm_open(m_param.name.toLocal8Bit().constData(), LM_OPEN_READ, &fd)) != 0) {
        service_log(LOG_INFO, "disk scan error: open disk failed");
    } else if (lseek(fd, static_cast<off_t>(m_param.begin), SEEK_SET) < 0) {
        status = errno;
        service_log(LOG_INFO, "disk scan error: start seek failed");
    }

    unsigned long long position = m_param.begin;
    unsigned long long remaining = m_param.end > m_param.begin ? m_param.end - m_param.begin : 0;
    while (status == DISK_SCAN_OK && remaining != 0 && m_running) {
        const unsigned long long length = std::min(remaining, blockSize);
        const int result = read_block(fd, buffer, length, position);
        unsigned long long covered = length;
        // A quick scan skips ahead; the last stride stops at the disk's end.
        if (m_param.skip != 0 && m_param.skip < remaining)
            covered += std::min(m_param.skip, remaining - length);
        position += covered;
        remaining -= covered;
        m_readTotal += covered;
        emit result_ready(covered, result);
    }

    free(buffer);
    if (fd >= 0)
        close(fd);
    if (!m_running)
        status = DISK_SCAN_STOPPED;
    service_log(LOG_INFO, "disk scan error read check end. status:%d", status);
    return status;
}
