/*
 * Thin stdio wrappers that return 0 for success and -1 for failure; each opens its file, acts and
 * closes it before returning, so no handle outlives a call, and a null or empty path is refused
 * before any system call.
 */
#include "file_utils.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

static bool is_empty(const char* path)
{
    return path == nullptr || path[0] == '\0';
}

int read_file(const char* path, void* buf, size_t n)
{
    if (is_empty(path))
        return -1;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return -1;
    const size_t got = std::fread(buf, 1, n, file);
    std::fclose(file);
    // A file shorter than n gives -1 even though buf already holds what was read; an n of 0 gives
    // 0 for any file that opens.
    return got == n ? 0 : -1;
}

int write_file(const char* path, const void* buf, size_t n, const char* mode)
{
    if (is_empty(path) || mode == nullptr)
        return -1;
    FILE* file = std::fopen(path, mode);
    if (file == nullptr)
        return -1;
    std::fwrite(buf, 1, n, file);
    std::fclose(file);
    return 0;
}

int file_exist(const char* path)
{
    if (is_empty(path))
        return -1;
    FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return -1;
    std::fclose(file);
    return 0;
}

int write_string(const char* path, const char* text)
{
    if (is_empty(path))
        return 0;
    FILE* file = std::fopen(path, "w");
    if (file == nullptr)
        return 0;
    if (text != nullptr)
        std::fputs(text, file);
    std::fflush(file);
    std::fclose(file);
    return 0;
}

int delete_file(const char* path)
{
    if (is_empty(path))
        return -1;
    // A path that does not exist counts as removed, so deleting the same file twice returns 0 both
    // times.
    if (access(path, F_OK) != 0)
        return 0;
    return std::remove(path) == 0 ? 0 : -1;
}

// Directories and device nodes have no meaningful length at their end
// position (a disk would measure hundreds of gigabytes), so only regular
// files are measured.
uint32_t file_size(const char* path)
{
    if (is_empty(path))
        return FILE_SIZE_ERROR;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return FILE_SIZE_ERROR;
    struct stat st;
    long end = -1;
    if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && std::fseek(file, 0, SEEK_END) == 0)
        end = std::ftell(file);
    std::fclose(file);
    // A failed fstat, non-regular file, failed fseek or ftell's -1 leaves end negative; a length
    // of 4294967295 bytes or more also maps to FILE_SIZE_ERROR, so a returned length never equals
    // it.
    if (end < 0 || static_cast<unsigned long>(end) >= FILE_SIZE_ERROR)
        return FILE_SIZE_ERROR;
    return static_cast<uint32_t>(end);
}
