#pragma once
/*
 * Command-block builders: SCSI READ/WRITE of 10 and 16 bytes, and ATA
 * PASS-THROUGH(16) from explicit fields, from the ATA command table or from
 * a protocol-form record.
 */
#include "protocol_interface.h"

#define ATA_PASS_THROUGH_16 0x85
#define ATA_PASS_THROUGH_16_LEN 16
#define ATA_SECTOR_SIZE 512

/* SCSI 10-byte block: byte 0 op, bytes 2-5 LBA 31..0, bytes 7-8 count 15..0. */
void init_scsi_cdb_10(unsigned char* v_cdb, unsigned char v_op, uint64_t v_lba, uint32_t v_sectors);

/* SCSI 16-byte block: byte 0 op, bytes 2-9 LBA, bytes 10-13 count. */
void init_scsi_cdb_16(unsigned char* v_cdb, unsigned char v_op, uint64_t v_lba, uint32_t v_sectors);

/* ATA PASS-THROUGH(16) for a 28-bit command; zeroes the 16 bytes first.
 * LBA bits 27..24 are not placed in the device byte. */
void init_scsi_ata_28(unsigned char* v_cdb, unsigned char v_command, ATA_PROTOCOL_TYPE v_protocol, uint64_t v_lba,
                      uint32_t v_sectors, int v_data_to, uint16_t v_feature, unsigned char v_device,
                      T_LENGTH v_t_length);

/* ATA PASS-THROUGH(16) for a 48-bit command; the caller zeroes the block. */
void init_scsi_ata_48(unsigned char* v_cdb, unsigned char v_command, ATA_PROTOCOL_TYPE v_protocol, uint64_t v_lba,
                      uint32_t v_sectors, int v_data_to, uint16_t v_feature, unsigned char v_device,
                      T_LENGTH v_t_length);

/* ATA PASS-THROUGH(16) with protocol and width from G_ATA_COMMAND_ARY.
 * Returns PROTOCOL_OK, or PROTOCOL_ERR_NO_ATA_COMMAND leaving the block
 * untouched when the key is unknown. */
int init_scsi_ata(unsigned char* v_cdb, unsigned char v_command, uint64_t v_lba, uint32_t v_count,
                  unsigned char v_device, uint16_t v_feature);

/* Zeroes v_len bytes, then builds the 28- or 48-bit block from the record.
 * Always returns PROTOCOL_OK. */
int init_scsi_ata_protocol(unsigned char* v_cdb, unsigned int v_len, int v_data_to,
                           const SCSI_ATA_PROTOCOL_S* v_record);
