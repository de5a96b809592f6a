#pragma once
/*
 * Linux transport of the protocol layer: command blocks go to the kernel
 * through the SG_IO request on the device's descriptor.
 */

#include "protocol_interface.h"

#include <scsi/sg.h>

#define SG_SENSE_LEN 64

/* Fills an SG_IO request; zeroes it and the SG_SENSE_LEN sense bytes. */
void init_sg(sg_io_hdr_t* v_io, unsigned char* v_cdb, unsigned int v_cdb_len, int v_data_to, char* v_buffer,
             unsigned int v_buffer_len, unsigned int v_timeout, char* v_sense);

/* Status of a completed SG_IO request: the first non-zero of status,
 * masked_status, msg_status, host_status and driver_status (each with its
 * PROTOCOL_ERR_*_STATUS number), then the sense category (PROTOCOL_ERR_SENSE);
 * PROTOCOL_OK when all are clean. */
PROTOCOL_STATUS check_sg_status(sg_io_hdr_t* v_io);

/* Sends one command block. A handle of -1 gives PROTOCOL_ERR_HANDLE; a
 * failing SG_IO request gives (errno << 8) | PROTOCOL_ERR_SG_IO; otherwise
 * check_sg_status. v_timeout in seconds. */
PROTOCOL_STATUS sg_scsi_cdb(int v_handle, unsigned char* v_cdb, unsigned int v_cdb_len, int v_data_to, char* v_buffer,
                            unsigned int v_buffer_len, unsigned int v_timeout, char* v_sense);

/* Sends a command block on the record's handle with its buffer, timeout
 * and sense area (ext) in direction v_data_to. */
PROTOCOL_STATUS sg_send_record_cdb(const PPROTOCOL_CMD_S v_cmd, unsigned char* v_cdb, unsigned int v_cdb_len,
                                   int v_data_to);

/* PROTOCOL_OK for a clean transport result, else (errno << 8) | v_number. */
PROTOCOL_STATUS errno_status(PROTOCOL_STATUS v_result, int v_number);

/* ATA IDENTIFY DEVICE through ATA PASS-THROUGH(16) with v_count in the
 * count byte, direction from device. A buffer below 512 bytes gives
 * PROTOCOL_ERR_BUFFER_SIZE, a handle of 0 PROTOCOL_ERR_HANDLE, a failed
 * transport (errno << 8) | PROTOCOL_ERR_COMMAND. */
PROTOCOL_STATUS sg_ata_identify(const PPROTOCOL_CMD_S v_cmd, unsigned char v_count);

/* The protocols that the Linux sources provide. */
void register_scsi(void);     /* SELECT_SCSI_TYPE */
void register_scsi_ata(void); /* SELECT_SCSI_ATA_TYPE */

/* Operation answering PROTOCOL_ERR_NOT_SUPPORTED for what a protocol lacks. */
int protocol_not_supported(const PPROTOCOL_CMD_S v_cmd);
