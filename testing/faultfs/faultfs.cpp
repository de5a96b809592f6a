// morvik-faultfs: serves one read-only file, MOUNTPOINT/disk.img, whose
// contents are zero bytes except that reads touching a bad region fail with
// EIO. A loop device on that file passes the errors on as the block layer's
// own I/O errors.
//
//   morvik-faultfs MOUNTPOINT SIZE [--bad=OFFSET:LENGTH]... [--delay-ms=N] [--hold-at=OFFSET]
//
// With --hold-at, the first read of that byte waits until the process gets
// SIGUSR1; while it waits, MOUNTPOINT/held exists. Meanwhile the file can be
// truncated (to make a disk shrink under its reader at a known moment): the
// file system then answers other requests on threads of their own, and the
// file bypasses the page cache, so truncating it waits for no page the held
// read has locked. A truncated file reads as the shorter file.
//
// It runs in the foreground until it is sent SIGTERM or the file system is
// unmounted.
#define FUSE_USE_VERSION 31

#include "fault_regions.h"

#include <fuse.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kFileName[] = "disk.img";
const char kFilePath[] = "/disk.img";
const char kHeldPath[] = "/held";
FaultConfig g_config;
// The file's size: the configured one until the file is truncated.
std::atomic<uint64_t> g_size{0};
// The first read of the hold's byte takes the hold and waits until SIGUSR1
// sets g_released; g_holding tells that it waits.
std::atomic<bool> g_holdTaken{false};
std::atomic<bool> g_holding{false};
std::atomic<bool> g_released{false};

void on_release(int)
{
    g_released = true;
}

void hold_if_asked(uint64_t offset, uint64_t length)
{
    bool taken = false;
    if (!g_config.touchesHold(offset, length) || !g_holdTaken.compare_exchange_strong(taken, true))
        return;
    g_holding = true;
    while (!g_released)
        usleep(1000);
    g_holding = false;
}

int fs_getattr(const char* path, struct stat* st, struct fuse_file_info*)
{
    memset(st, 0, sizeof(*st));
    if (strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (strcmp(path, kFilePath) == 0) {
        st->st_mode = S_IFREG | 0444;
        st->st_nlink = 1;
        st->st_size = static_cast<off_t>(g_size.load());
        return 0;
    }
    if (strcmp(path, kHeldPath) == 0 && g_holding) {
        st->st_mode = S_IFREG | 0444;
        st->st_nlink = 1;
        return 0;
    }
    return -ENOENT;
}

int fs_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, struct fuse_file_info*,
               enum fuse_readdir_flags)
{
    if (strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buf, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buf, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buf, kFileName, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int fs_open(const char* path, struct fuse_file_info* fi)
{
    if (strcmp(path, kFilePath) != 0)
        return -ENOENT;
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    fi->direct_io = g_config.hold ? 1 : 0;
    return 0;
}

int fs_truncate(const char* path, off_t size, struct fuse_file_info*)
{
    if (strcmp(path, kFilePath) != 0)
        return -EACCES;
    if (size < 0)
        return -EINVAL;
    g_size = static_cast<uint64_t>(size);
    return 0;
}

int fs_read(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info*)
{
    if (strcmp(path, kFilePath) != 0)
        return -ENOENT;
    if (g_config.delayMs)
        usleep(g_config.delayMs * 1000);
    const uint64_t start = static_cast<uint64_t>(offset);
    // Held before the size is taken: the file may shrink while the read waits.
    hold_if_asked(start, size);
    const uint64_t fileSize = g_size;
    if (start >= fileSize)
        return 0;
    const uint64_t length = size < fileSize - start ? size : fileSize - start;
    if (g_config.touchesBad(start, length))
        return -EIO;
    memset(buf, 0, length);
    return static_cast<int>(length);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s MOUNTPOINT SIZE [--bad=OFFSET:LENGTH]... [--delay-ms=N] [--hold-at=OFFSET]\n",
                argv[0]);
        return 2;
    }
    const char* error = "";
    if (!parse_fault_config(argc - 2, argv + 2, &g_config, &error)) {
        fprintf(stderr, "%s: %s\n", argv[0], error);
        return 2;
    }
    g_size = g_config.size;
    struct sigaction release;
    memset(&release, 0, sizeof(release));
    release.sa_handler = on_release;
    release.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &release, nullptr);

    struct fuse_operations operations;
    memset(&operations, 0, sizeof(operations));
    operations.getattr = fs_getattr;
    operations.readdir = fs_readdir;
    operations.open = fs_open;
    operations.read = fs_read;
    operations.truncate = fs_truncate;

    // Foreground and single-threaded, so the delay holds back every read;
    // with a hold, threaded, so the file can be looked at and truncated while
    // the held read waits.
    char foreground[] = "-f";
    char singleThreaded[] = "-s";
    char* singleArgv[] = {argv[0], foreground, singleThreaded, argv[1], nullptr};
    char* threadedArgv[] = {argv[0], foreground, argv[1], nullptr};
    if (g_config.hold)
        return fuse_main(3, threadedArgv, &operations, nullptr);
    return fuse_main(4, singleArgv, &operations, nullptr);
}
