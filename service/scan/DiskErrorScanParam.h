#pragma once

#include <QString>

// Bytes per read of the read check and per block of the write check.
#define DISK_SCAN_BLOCK_SIZE 0x100000ULL
// Bytes the write check writes and verifies in all.
#define DISK_SCAN_WRITE_SIZE 0xC0000000ULL

// The parameters of one surface scan.
struct DISK_ERRORSCAN_PARAM {
    QString name;                          // device node of the disk
    QString writepath;                     // mount point for the write check, or empty
    unsigned long long writesize = 0;      // bytes to write and verify in all
    unsigned long long writeblocksize = 0; // bytes per write
    int isreadwriteverify = 0;             // 1 when a write path was found
    unsigned long long begin = 0;          // first byte of the read check
    unsigned long long end = 0;            // size of the disk in bytes
    unsigned long long blocksize = 0;      // bytes per read
    unsigned long long skip = 0;           // bytes skipped after each block in a quick scan

    // Fills the parameters for a scan of the disk name (of the kernel's node
    // it reaches, for a name under /dev that resolve_device_name takes): a
    // full scan, or a quick scan that reads one block in each of cubenumbers
    // equal parts. Returns 0, or the errno of reading the disk's size.
    int PARAM_SETVALUE(const QString& name, bool isquick, int cubenumbers);

    // Mount point of a mounted partition of the disk with at least 3 GiB
    // available, or an empty string. The tools are given the kernel's names
    // of the disk and its partitions; a name that reaches no disk
    // (resolve_device_name) is not looked at.
    QString getdiskavailablespace(const QString& name);

    // Size of the block device at path in bytes: 0, or errno.
    static int lm_get_disk_size(const char* path, unsigned long long* size);

    QString toStr() const;
};

// Bytes to skip after each block so that a quick scan reads one block per
// part when the range of total bytes is cut into cubes equal parts; 0 (a
// full scan) when there are no parts or a part is not longer than a block.
unsigned long long quick_scan_skip(unsigned long long total, unsigned long long blocksize, int cubes);

// Free space in GiB from a size that "df -h" prints ("3.7G", "1.2T");
// -1 for any other unit or text.
double df_size_gib(const QString& text);
