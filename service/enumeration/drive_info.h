#pragma once

#include <cstdint>

// The getDiskinfo reply: a header followed by one record per partition that
// fdisk lists; only the first `count` records are filled. Numbers are
// little-endian, texts UTF-8 and zero-padded.
#define DRIVE_NAME_SIZE 64
#define PARTITION_NAME_SIZE 64

#pragma pack(push, 1)
typedef struct partition_info_s {
    char name[PARTITION_NAME_SIZE];
    uint64_t total;     // bytes of the mounted file system
    uint64_t available; // bytes available to unprivileged users
} PARTITION_INFO_S;

typedef struct drive_info_service_s {
    char devname[DRIVE_NAME_SIZE];
    uint64_t total;     // sum over the filled records
    uint64_t available; // sum over the filled records
    int32_t count;      // records filled
    uint32_t reserved;
} DRIVE_INFO_SERVICE;
#pragma pack(pop)

static_assert(sizeof(PARTITION_INFO_S) == 80, "partition record is 80 bytes");
static_assert(sizeof(DRIVE_INFO_SERVICE) == 88, "drive header is 88 bytes");
