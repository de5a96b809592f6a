/*
 * Command-block builders for SCSI READ/WRITE and ATA PASS-THROUGH(16), and
 * the table of ATA command attributes they consult.
 */
#ifndef PROTOCOL_COMMON_H
#define PROTOCOL_COMMON_H

#include "protocol_interface.h"

/* (value << 8) | number */
static inline PROTOCOL_STATUS make_protocol_status(int v_value, int v_number)
{
    return (PROTOCOL_STATUS)(((unsigned int)v_value << 8) | (unsigned int)v_number);
}

#define ATA_PASS_THROUGH_16 0x85
#define ATA_PASS_THROUGH_16_LEN 16
#define ATA_SECTOR_SIZE 512

/* Key: ATA command code, or (command << 8) | feature for subcommands. */
typedef struct ata_command_s {
    uint32_t command;
    ATA_COMMAND_BIT_LEN bit;
    ATA_PROTOCOL_TYPE type;
} ATA_COMMAND_S;

extern const ATA_COMMAND_S G_ATA_COMMAND_ARY[];
extern const unsigned int G_ATA_COMMAND_ARY_COUNT;

/* First table entry with this key, or null. */
const ATA_COMMAND_S* find_ata_command(uint32_t v_key);

/* SCSI 10-byte block: byte 0 op, bytes 2-5 LBA 31..0, bytes 7-8 count 15..0. */
void init_scsi_cdb_10(unsigned char* v_cdb, unsigned char v_op, uint64_t v_lba, uint32_t v_sectors);

/* SCSI 16-byte block: byte 0 op, bytes 2-9 LBA, bytes 10-13 count. */
void init_scsi_cdb_16(unsigned char* v_cdb, unsigned char v_op, uint64_t v_lba, uint32_t v_sectors);

/* ATA PASS-THROUGH(16) for a 28-bit command; zeroes the 16 bytes first.
 * LBA bits 27..24 are not placed in the device byte. */
void init_scsi_ata_28(unsigned char* v_cdb, unsigned char v_command, ATA_PROTOCOL_TYPE v_protocol,
                      uint64_t v_lba, uint32_t v_sectors, int v_data_to, uint16_t v_feature,
                      unsigned char v_device, T_LENGTH v_t_length);

/* ATA PASS-THROUGH(16) for a 48-bit command; the caller zeroes the block. */
void init_scsi_ata_48(unsigned char* v_cdb, unsigned char v_command, ATA_PROTOCOL_TYPE v_protocol,
                      uint64_t v_lba, uint32_t v_sectors, int v_data_to, uint16_t v_feature,
                      unsigned char v_device, T_LENGTH v_t_length);

/* ATA PASS-THROUGH(16) with protocol and width from G_ATA_COMMAND_ARY.
 * Returns PROTOCOL_OK, or PROTOCOL_ERR_NO_ATA_COMMAND leaving the block
 * untouched when the key is unknown. */
int init_scsi_ata(unsigned char* v_cdb, unsigned char v_command, uint64_t v_lba, uint32_t v_count,
                  unsigned char v_device, uint16_t v_feature);

/* Zeroes v_len bytes, then builds the 28- or 48-bit block from the record.
 * Always returns PROTOCOL_OK. */
int init_scsi_ata_protocol(unsigned char* v_cdb, unsigned int v_len, int v_data_to,
                           const SCSI_ATA_PROTOCOL_S* v_record);

#endif
