#pragma once
/*
 * Device protocol layer: records, enumerations, protocol registry and device
 * handles. Drive commands are described by a PROTOCOL_CMD_S record and sent
 * through one of the registered protocols (SCSI/ATA pass-through or plain
 * SCSI); every operation answers a PROTOCOL_STATUS.
 */

#include "result_codes.h"

#include <stdint.h>

/* PROTOCOL_OK on success, otherwise (value << 8) | a ProtocolError number. */
typedef int PROTOCOL_STATUS;

typedef enum {
    SELECT_SCSI_ATA_TYPE = 0,
    SELECT_SCSI_TYPE = 1,
    SELECT_ATA_TYPE = 2,
    SELECT_NVME_TYEP = 3
} SELECT_PROTOCOL_TYPE;

typedef enum { DATA_TO_DEV = 0, DATA_FROM_DEV = 1, DATA_TO_FROM_DEV = 2, DATA_UNKOWN = 3, DATA_NONE = 4 } DATA_TO;

typedef enum {
    SCSI_CDB_6_BYTE = 6,
    SCSI_CDB_10_BYTE = 10,
    SCSI_CDB_12_BYTE = 12,
    SCSI_CDB_16_BYTE = 16,
    SCSI_CDB_32_BYTE = 32
} SCSI_CDB_BYTE_LEN;

typedef enum { T_LENGTH_NO_DATA = 0, T_LENGTH_FEATURE = 1, T_LENGTH_SECTORS = 2, T_LENGTH_STPSIU = 3 } T_LENGTH;

typedef enum { ATA_COMMAND_28_BIT = 0, ATA_COMMAND_48_BIT = 1 } ATA_COMMAND_BIT_LEN;

/* PROTOCOL field values of ATA PASS-THROUGH (SCSI/ATA Translation). */
typedef enum {
    HARD_RESET = 0,
    SRST = 1,
    RESERVED = 2,
    NON_DATA = 3,
    PIO_DATA_IN = 4,
    PIO_DATA_OUT = 5,
    PROTOCOL_DMA = 6,
    DMA_QUEUED = 7,
    DEVICE_DIAGNOSTIC = 8,
    DEVICE_RESET = 9,
    UDMA_DATA_IN = 10,
    UDMA_DATA_OUT = 11,
    FPDMA = 12
} ATA_PROTOCOL_TYPE;

/* DOWNLOAD MICROCODE subcommands. */
typedef enum {
    DLFW_DOWNLOAD_ACTIVATE = 3,
    DLFW_DOWNLOAD_ONLY_ONE = 7,
    DLFW_DOWNLOAD = 14,
    DLFW_ACTIVATE = 15
} ATA_FW_DOWNLOAD_MODEL;

typedef enum { SEND_CMD_CDB = 0, SEND_CMD_PROTOCOL = 1 } SEND_CMD_TYPE;

/* Carried in download requests; no operation reads it. */
typedef enum { DOWNLOAD_PIO_MODE = 0, DOWNLOAD_DMA_MODE = 0 } DOWNLOAD_MODE;

/* A ready command block; scsi_cdb_len bytes of cdb are sent. */
typedef struct cdb_cmd {
    unsigned char cdb[32];
    ATA_COMMAND_BIT_LEN ata_bit;
    uint32_t ata_flag;
    SCSI_CDB_BYTE_LEN scsi_cdb_len;
} CDB_CMD_S;

/* A SCSI command given by operation code, LBA and block count. */
typedef struct scsi_protocol {
    uint64_t lba;
    SCSI_CDB_BYTE_LEN len;
    uint32_t sectors;
    unsigned char command;
} SCSI_PROTOCOL_S;

/* An ATA command to be wrapped in ATA PASS-THROUGH(16). */
typedef struct scsi_ata_protocol {
    uint64_t lba;
    ATA_PROTOCOL_TYPE protocol;
    ATA_COMMAND_BIT_LEN bit;
    T_LENGTH t_length;
    uint32_t sectors;
    uint16_t features;
    unsigned char device;
    unsigned char ata_command;
} SCSI_ATA_PROTOCOL_S;

/* Register-level ATA command (native ATA protocol, not registered). */
typedef struct ata_protocol {
    uint64_t lba;
    ATA_COMMAND_BIT_LEN bit;
    uint32_t count;
    uint32_t flag;
    uint16_t feature;
    unsigned char device;
    unsigned char command;
} ATA_PROTOCOL_S;

typedef union send_cmd_u {
    CDB_CMD_S cc;
    SCSI_PROTOCOL_S scsi;
    ATA_PROTOCOL_S ata;
    SCSI_ATA_PROTOCOL_S scsi_ata;
} SEND_CMD_U;

/* One request; the caller zero-fills it before use. */
typedef struct protocol_cmd_s {
    int handle;
    union {
        struct {
            uint64_t lba;
            uint32_t sectors;
            uint16_t feature;
            unsigned char device;
            ATA_COMMAND_BIT_LEN ata_len;
            SCSI_CDB_BYTE_LEN scsi_len;
        } rw;
        struct {
            uint64_t lba;
            uint16_t feature;
            unsigned char count;
            unsigned char device;
        } ata_smart;
        struct {
            unsigned char opcode;
            uint64_t lba;
            uint32_t sectors;
        } vendor;
        struct {
            uint64_t lba;
            uint32_t sectors;
            DOWNLOAD_MODE download_mode;
            ATA_FW_DOWNLOAD_MODEL model;
        } download;
        struct {
            SEND_CMD_TYPE type;
            SEND_CMD_U sc;
        } send_cmd;
    } u;
    unsigned char data_to; /* a DATA_TO value */
    char* buffer;          /* owned by the caller */
    uint32_t buffer_len;
    uint32_t timeout;       /* seconds */
    unsigned char ext[512]; /* the first 64 bytes receive the sense data */
} PROTOCOL_CMD_S, *PPROTOCOL_CMD_S;

typedef struct protocol_list_s {
    struct protocol_list_s* next;
} PROTOCOL_LIST_S;

typedef int (*PROTOCOL_OPERATION)(const PPROTOCOL_CMD_S);

/* A protocol implementation; list must stay the first member. */
typedef struct protocol_func_s {
    PROTOCOL_LIST_S list;
    SELECT_PROTOCOL_TYPE ptl;
    PROTOCOL_OPERATION read;
    PROTOCOL_OPERATION write;
    PROTOCOL_OPERATION identify;
    PROTOCOL_OPERATION smart;
    PROTOCOL_OPERATION vendor;
    PROTOCOL_OPERATION download;
    PROTOCOL_OPERATION send_cmd;
} PROTOCOL_FUNC_S, *PPROTOCOL_FUNC_S;

/* Head of the registry; sg_list.next is the most recently registered. */
extern PROTOCOL_LIST_S sg_list;

/* "libprotocol_interface version:1.1.0 (...)". */
const char* protocol_interface_version(void);

/* Registers the built-in protocols on the first call, then returns the
 * first registered protocol of type ptl, or null. */
PPROTOCOL_FUNC_S get_protocol_func(SELECT_PROTOCOL_TYPE ptl);

/* Pushes a protocol on the front of the registry. */
void register_protocol(PPROTOCOL_FUNC_S v_func);

/* True when every directory on the way to the absolute path v_path (each
 * lexical prefix ending before a '/', with its links followed) belongs to
 * root and is writable by nobody else. Then no other user can swap what the
 * path names between the check and the open: a caller's link in a
 * directory of its own could otherwise turn from a disk into any other
 * device node in that moment. */
bool path_in_root_owned_dirs(const char* v_path);

/* Opens a block-device node read/write, shared (v_share = 1: O_RDWR) or
 * exclusive (O_RDWR | O_EXCL). Any path that is not a block device, is not
 * absolute, lies below a directory that a user other than root owns or that
 * group or others may write, or cannot be opened, gives -1. */
int open_disk_handle(const char* v_disk_name, int v_share);

void close_disk_handle(int v_handle);
