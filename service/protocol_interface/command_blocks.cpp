/*
 * Fills caller-supplied command blocks in place: big-endian SCSI READ/WRITE blocks and ATA
 * PASS-THROUGH(16) blocks. Every pass-through path writes the shared bytes through
 * init_scsi_ata_low and adds init_scsi_ata_high for 48-bit commands, then sets byte 1 (PROTOCOL,
 * EXTEND) and byte 2 (transfer flags). init_scsi_ata takes protocol and width from the command
 * table; the other builders take them from the caller. Only init_scsi_ata_28 and
 * init_scsi_ata_protocol clear the block, so bytes that other paths skip keep their old contents.
 */
#include "command_blocks.h"

#include "ata_command_table.h"

#include <string.h>

// For example, LBA 0x01020304 with 8 sectors gives bytes 2-5 = 01 02 03 04 and bytes 7-8 = 00 08.
// LBA bits above 31 and count bits above 15 are cut off by the casts, and bytes 1, 6 and 9 stay as
// the caller set them.
void init_scsi_cdb_10(unsigned char* v_cdb, unsigned char v_op, uint64_t v_lba, uint32_t v_sectors)
{
    v_cdb[0] = v_op;
    v_cdb[2] = (unsigned char)(v_lba >> 24);
    v_cdb[3] = (unsigned char)(v_lba >> 16);
    v_cdb[4] = (unsigned char)(v_lba >> 8);
    v_cdb[5] = (unsigned char)v_lba;
    v_cdb[7] = (unsigned char)(v_sectors >> 8);
    v_cdb[8] = (unsigned char)v_sectors;
}

void init_scsi_cdb_16(unsigned char* v_cdb, unsigned char v_op, uint64_t v_lba, uint32_t v_sectors)
{
    v_cdb[0] = v_op;
    for (int i = 0; i < 8; ++i) {
        v_cdb[2 + i] = (unsigned char)(v_lba >> (56 - 8 * i));
    }
    for (int i = 0; i < 4; ++i) {
        v_cdb[10 + i] = (unsigned char)(v_sectors >> (24 - 8 * i));
    }
}

/* Byte 2 of ATA PASS-THROUGH: T_DIR from the direction, BYTE_BLOCK always,
 * T_LENGTH as given (0 meaning the sector count field). */
static unsigned char ata_pass_through_byte2(int v_data_to, T_LENGTH v_t_length)
{
    // With no data phase only BYTE_BLOCK is set, and the requested length is ignored.
    if (v_data_to == DATA_NONE) {
        return 0x04;
    }
    unsigned int t_length = (v_t_length == T_LENGTH_NO_DATA) ? T_LENGTH_SECTORS : v_t_length;
    // The direction is shifted into bits 7..3, which puts its bit 0 in T_DIR, and T_LENGTH fills
    // bits 1..0.
    return (unsigned char)((((unsigned int)v_data_to & 0x1F) << 3) | t_length | 0x04);
}

/* The bytes that the 28- and 48-bit forms share. */
static void init_scsi_ata_low(unsigned char* v_cdb, unsigned char v_command, uint64_t v_lba, uint32_t v_count,
                              uint16_t v_feature, unsigned char v_device)
{
    v_cdb[0] = ATA_PASS_THROUGH_16;
    v_cdb[4] = (unsigned char)v_feature;
    v_cdb[6] = (unsigned char)v_count;
    v_cdb[8] = (unsigned char)v_lba;
    v_cdb[10] = (unsigned char)(v_lba >> 8);
    v_cdb[12] = (unsigned char)(v_lba >> 16);
    v_cdb[13] = (unsigned char)(v_device | 0x40);
    v_cdb[14] = v_command;
}

/* The high-order bytes of the 48-bit form. */
static void init_scsi_ata_high(unsigned char* v_cdb, uint64_t v_lba, uint32_t v_count, uint16_t v_feature)
{
    // Each high byte sits just before its low partner: LBA 0x123456789A puts 0x34, 0x12 and 0x00
    // in bytes 7, 9 and 11, beside 0x9A, 0x78 and 0x56 in bytes 8, 10 and 12.
    v_cdb[3] = (unsigned char)(v_feature >> 8);
    v_cdb[5] = (unsigned char)(v_count >> 8);
    v_cdb[7] = (unsigned char)(v_lba >> 24);
    v_cdb[9] = (unsigned char)(v_lba >> 32);
    v_cdb[11] = (unsigned char)(v_lba >> 40);
}

void init_scsi_ata_28(unsigned char* v_cdb, unsigned char v_command, ATA_PROTOCOL_TYPE v_protocol, uint64_t v_lba,
                      uint32_t v_sectors, int v_data_to, uint16_t v_feature, unsigned char v_device,
                      T_LENGTH v_t_length)
{
    // Clearing first keeps the 48-bit-only bytes zero, so LBA bits above 23 and count bits above 7
    // never reach the block.
    memset(v_cdb, 0, ATA_PASS_THROUGH_16_LEN);
    init_scsi_ata_low(v_cdb, v_command, v_lba, v_sectors, v_feature, v_device);
    v_cdb[1] = (unsigned char)(v_protocol << 1);
    v_cdb[2] = ata_pass_through_byte2(v_data_to, v_t_length);
}

void init_scsi_ata_48(unsigned char* v_cdb, unsigned char v_command, ATA_PROTOCOL_TYPE v_protocol, uint64_t v_lba,
                      uint32_t v_sectors, int v_data_to, uint16_t v_feature, unsigned char v_device,
                      T_LENGTH v_t_length)
{
    init_scsi_ata_low(v_cdb, v_command, v_lba, v_sectors, v_feature, v_device);
    init_scsi_ata_high(v_cdb, v_lba, v_sectors, v_feature);
    v_cdb[1] = (unsigned char)((v_protocol << 1) | 1);
    v_cdb[2] = ata_pass_through_byte2(v_data_to, v_t_length);
}

int init_scsi_ata(unsigned char* v_cdb, unsigned char v_command, uint64_t v_lba, uint32_t v_count,
                  unsigned char v_device, uint16_t v_feature)
{
    // A nonzero feature always selects the combined key: command 0xB0 with feature 0xD0 looks up
    // 0xB0D0.
    uint32_t key = v_feature != 0 ? (((uint32_t)v_command << 8) | v_feature) : v_command;
    const ATA_COMMAND_S* entry = find_ata_command(key);
    if (entry == nullptr) {
        return PROTOCOL_ERR_NO_ATA_COMMAND;
    }

    init_scsi_ata_low(v_cdb, v_command, v_lba, v_count, v_feature, v_device);
    // Byte 2 follows the table's protocol: 0x0E for in-transfers (T_DIR from the device,
    // BYTE_BLOCK, length in the count field), 0x06 for out-transfers, and 0x04 with no length for
    // all other types.
    if (entry->type == PIO_DATA_IN || entry->type == UDMA_DATA_IN) {
        v_cdb[2] = 0x0E;
    } else if (entry->type == PIO_DATA_OUT || entry->type == UDMA_DATA_OUT) {
        v_cdb[2] = 0x06;
    } else {
        v_cdb[2] = 0x04;
    }
    if (entry->bit == ATA_COMMAND_48_BIT) {
        v_cdb[1] = (unsigned char)((entry->type << 1) | 1);
        init_scsi_ata_high(v_cdb, v_lba, v_count, v_feature);
    } else {
        v_cdb[1] = (unsigned char)(entry->type << 1);
    }
    return PROTOCOL_OK;
}

int init_scsi_ata_protocol(unsigned char* v_cdb, unsigned int v_len, int v_data_to, const SCSI_ATA_PROTOCOL_S* v_record)
{
    // v_len must cover the 16 bytes that are written; this clear is what zeroes the block on the
    // 48-bit path.
    memset(v_cdb, 0, v_len);
    if (v_record->bit == ATA_COMMAND_48_BIT) {
        init_scsi_ata_48(v_cdb, v_record->ata_command, v_record->protocol, v_record->lba, v_record->sectors, v_data_to,
                         v_record->features, v_record->device, v_record->t_length);
    } else {
        init_scsi_ata_28(v_cdb, v_record->ata_command, v_record->protocol, v_record->lba, v_record->sectors, v_data_to,
                         v_record->features, v_record->device, v_record->t_length);
    }
    return PROTOCOL_OK;
}
