// The write check: a known pattern is written block by block into a scratch
// file on the chosen partition, forced to the disk, read back and compared.
// The file is started anew at every 1 GiB, so it never grows beyond that.
#include "DiskErrorScan.h"

#include "lm_file.h"
#include "servicelog.h"

#include <QDebug>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const char kScratchName[] = "/diskreadwriteverify.txt";
const unsigned char kPattern = 0xA5;
const unsigned long long kScratchMax = 0x40000000ULL;

// Errno of a failed step, 0 when it went through.
int seek_to(int fd, unsigned long long offset)
{
    return lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

int transfer_error(ssize_t done, unsigned long long length)
{
    if (done < 0)
        return errno;
    return static_cast<unsigned long long>(done) == length ? 0 : EIO;
}

// Makes the scratch file anew. The partition may belong to a user, who could
// have put a link of that name to any file: whatever has the name is removed
// first (a link goes, never what it points to), and the file is created only
// if nothing of that name is there by then, so the service writes nothing it
// did not create itself.
int create_scratch(const char* path, int extraFlags, int* fd)
{
    unlink(path);
    const int flags = LM_OPEN_READWRITE | LM_OPEN_CREATE | LM_OPEN_EXCLUSIVE | LM_OPEN_NOFOLLOW | LM_OPEN_TRUNCATE;
    return lm_open(path, flags | extraFlags, fd);
}

} // namespace

int DiskErrorScan::write_block(int fd, const char* pattern, char* back, unsigned long long length,
                               unsigned long long offset)
{
    memset(back, 0, length);
    int seekError = seek_to(fd, offset);
    int ioError = seekError ? 0 : transfer_error(write(fd, pattern, length), length);
    if (!seekError && !ioError && fsync(fd) != 0)
        ioError = errno;
    if (!seekError && !ioError)
        seekError = seek_to(fd, offset);
    if (!seekError && !ioError)
        ioError = transfer_error(read(fd, back, length), length);
    if (seekError || ioError) {
        qWarning() << "lm read or wriet failed. lm error[" << seekError << "]";
        qWarning() << "lm read or wriet failed. lm error[" << ioError << "]";
        return SCAN_BLOCK_BAD;
    }
    const int compared = memcmp(pattern, back, length);
    if (compared != 0) {
        qWarning() << "lm data verify failed. lm error[" << compared << "]";
        return SCAN_BLOCK_BAD;
    }
    return SCAN_BLOCK_GOOD;
}

int DiskErrorScan::write_check()
{
    const unsigned long long blockSize = m_param.writeblocksize;
    char* pattern = blockSize ? static_cast<char*>(malloc(blockSize)) : nullptr;
    char* back = blockSize ? static_cast<char*>(malloc(blockSize)) : nullptr;
    if (!pattern || !back) {
        free(pattern);
        free(back);
        return DISK_SCAN_NO_MEMORY;
    }
    service_log(LOG_INFO, "disk scan error write check begin.");
    memset(pattern, kPattern, blockSize);
    memset(back, 0, blockSize);

    const QByteArray path = (m_param.writepath + QLatin1String(kScratchName)).toLocal8Bit();
    int fd = -1;
    int status = DISK_SCAN_OK;
    const int createError = create_scratch(path.constData(), 0, &fd);
    if (createError != 0) {
        // The partition was chosen for its free space, yet nothing can be
        // written there (a failing disk's file system remounted read-only,
        // say): the check fails, it does not pass unwritten.
        fd = -1;
        status = DISK_SCAN_CREATE_FAILED;
        service_log(LOG_ERR, "disk scan error write check: scratch file cannot be created. lm error:%d", createError);
    } else if (seek_to(fd, 0) != 0) {
        status = DISK_SCAN_SEEK_FAILED;
    }

    unsigned long long remaining = m_param.writesize;
    unsigned long long offset = 0;
    while (status == DISK_SCAN_OK && remaining != 0 && fd >= 0 && m_running) {
        const unsigned long long length = std::min(remaining, blockSize);
        emit result_write(length, write_block(fd, pattern, back, length, offset));
        offset += length;
        remaining -= length;
        if (offset >= kScratchMax && remaining != 0) {
            close(fd);
            fd = -1;
            // Without the file the rest of the check cannot run: that is a
            // failed check, not a passed one.
            if (create_scratch(path.constData(), LM_OPEN_SYNC, &fd) != 0) {
                fd = -1;
                status = DISK_SCAN_CREATE_FAILED;
                service_log(LOG_ERR, "disk scan error write check: scratch file cannot be made anew.");
            }
            offset = 0;
        }
    }

    free(pattern);
    free(back);
    if (fd >= 0)
        close(fd);
    unlink(path.constData());
    if (!m_running)
        status = DISK_SCAN_STOPPED;
    service_log(LOG_INFO, "disk scan error write check end. status:%d", status);
    return status;
}
