#pragma once
/*
 * Reading a drive's ATA IDENTIFY DEVICE sector.
 */

#include "protocol_interface.h"

#define IDENTIFY_SECTOR_SIZE 512

typedef struct _read_identify_arg {
    SELECT_PROTOCOL_TYPE ptl;
    const char* name;  /* device path */
    char* data;        /* caller's output buffer, at least data_len bytes */
    uint32_t data_len; /* bytes to deliver */
    uint32_t offset;   /* first byte of the sector to deliver */
    uint32_t reversal; /* non-zero: exchange the bytes of every word delivered */
} IDENTIFY_PARAMETER;

/* PROTOCOL_ERR_NOT_SUPPORTED without a protocol for arg->ptl,
 * PROTOCOL_ERR_HANDLE when the device cannot be opened,
 * PROTOCOL_ERR_BUFFER_SIZE when the requested range does not lie inside
 * the 512-byte sector,
 * otherwise the identify operation's status. Nothing is copied on failure. */
PROTOCOL_STATUS get_identify(IDENTIFY_PARAMETER* arg);

/* The whole IDENTIFY sector of the drive open at handle, through the given
 * protocol, into sector (IDENTIFY_SECTOR_SIZE bytes). PROTOCOL_ERR_NOT_SUPPORTED
 * without a protocol; nothing is copied on failure. */
PROTOCOL_STATUS identify_open_disk(PPROTOCOL_FUNC_S protocol, int handle, char* sector);
