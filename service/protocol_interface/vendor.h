#pragma once
/*
 * Vendor commands: a knock sequence of reads at fixed block addresses that
 * opens the drive's vendor mode, and single log-page transfers.
 */

#include "protocol_interface.h"

typedef struct vl_vendor_cmd {
    unsigned char rw; /* non-zero: the data phase reads from the drive */
    char* args;       /* argument sectors */
    uint32_t args_sectors;
    char* data; /* data sectors */
    uint32_t data_sectors;
    uint32_t args_timeout; /* seconds */
    uint32_t data_timeout; /* seconds */
    SELECT_PROTOCOL_TYPE ptl;
} VL_VENDOR_CMD;

typedef struct vl_vendor_one_cmd {
    uint32_t timeout; /* seconds */
    uint32_t rw;      /* non-zero: read */
    uint64_t lba;
    unsigned char* buffer;
    uint32_t buffer_len;
    SELECT_PROTOCOL_TYPE ptl;
    int disk_handle;
} VL_VENDOR_ONE_CMD;

/* Block addresses of the five steps: three knocks, then arguments and data. */
extern const uint32_t G_VL_VENDOR_CMD[5];

/* PROTOCOL_ERR_NOT_SUPPORTED without a protocol; PROTOCOL_ERR_VENDOR_KNOCK
 * when a knock read failed, then _ARGS_WRITE, _DATA_READ or _DATA_WRITE for
 * the step that failed; PROTOCOL_OK when every step succeeded. A step whose
 * sector count its command cannot carry (ATA: 1 to 256, SCSI: up to 65535)
 * fails with its number before anything of it is sent. */
PROTOCOL_STATUS vl_vendor(int v_handle, VL_VENDOR_CMD* v_vl_vendor_cmd);

/* One READ LOG EXT (rw non-zero) or WRITE LOG EXT of buffer_len bytes at lba,
 * always through the SCSI/ATA protocol. PROTOCOL_ERR_BUFFER_SIZE without
 * sending anything when the buffer is missing or not 1 to 65535 whole sectors. */
PROTOCOL_STATUS vl_vendor_one_cmd(VL_VENDOR_ONE_CMD* v_vl_vendor_one_cmd);
