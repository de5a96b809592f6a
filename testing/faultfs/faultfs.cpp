// morvik-faultfs: serves one read-only file, MOUNTPOINT/disk.img, whose
// contents are zero bytes except that reads touching a bad region fail with
// EIO. A loop device on that file passes the errors on as the block layer's
// own I/O errors.
//
//   morvik-faultfs MOUNTPOINT SIZE [--bad=OFFSET:LENGTH]... [--delay-ms=N]
//
// It runs in the foreground until it is sent SIGTERM or the file system is
// unmounted.
#define FUSE_USE_VERSION 31

#include "fault_regions.h"

#include <fuse.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kFileName[] = "disk.img";
const char kFilePath[] = "/disk.img";
FaultConfig g_config;

int fs_getattr(const char *path, struct stat *st, struct fuse_file_info *)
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
        st->st_size = static_cast<off_t>(g_config.size);
        return 0;
    }
    return -ENOENT;
}

int fs_readdir(const char *path, void *buf, fuse_fill_dir_t fill, off_t, struct fuse_file_info *,
               enum fuse_readdir_flags)
{
    if (strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buf, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buf, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buf, kFileName, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int fs_open(const char *path, struct fuse_file_info *fi)
{
    if (strcmp(path, kFilePath) != 0)
        return -ENOENT;
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    return 0;
}

int fs_read(const char *path, char *buf, size_t size, off_t offset, struct fuse_file_info *)
{
    if (strcmp(path, kFilePath) != 0)
        return -ENOENT;
    if (g_config.delayMs)
        usleep(g_config.delayMs * 1000);
    const uint64_t start = static_cast<uint64_t>(offset);
    if (start >= g_config.size)
        return 0;
    const uint64_t length = size < g_config.size - start ? size : g_config.size - start;
    if (g_config.touchesBad(start, length))
        return -EIO;
    memset(buf, 0, length);
    return static_cast<int>(length);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s MOUNTPOINT SIZE [--bad=OFFSET:LENGTH]... [--delay-ms=N]\n", argv[0]);
        return 2;
    }
    const char *error = "";
    if (!parse_fault_config(argc - 2, argv + 2, &g_config, &error)) {
        fprintf(stderr, "%s: %s\n", argv[0], error);
        return 2;
    }

    struct fuse_operations operations;
    memset(&operations, 0, sizeof(operations));
    operations.getattr = fs_getattr;
    operations.readdir = fs_readdir;
    operations.open = fs_open;
    operations.read = fs_read;

    // Foreground and single-threaded: the delay then holds back every read.
    char *fuseArgv[] = {argv[0], const_cast<char *>("-f"), const_cast<char *>("-s"), argv[1], nullptr};
    return fuse_main(4, fuseArgv, &operations, nullptr);
}
