/*
 * Holds the table of ATA command attributes and the builders that write SCSI READ/WRITE or ATA
 * PASS-THROUGH(16) blocks into a caller's buffer. find_ata_command scans G_ATA_COMMAND_ARY
 * linearly, and init_scsi_ata uses the entry it finds to choose the protocol, the direction flags
 * and the 28- or 48-bit layout. init_scsi_ata_28 and init_scsi_ata_48 take those choices from the
 * caller instead, and init_scsi_ata_protocol picks between them from a SCSI_ATA_PROTOCOL_S record
 * after clearing the buffer. The table and its count are const, so the lookups only read them.
 */
#include "common.h"

#include <string.h>

// Each row gives a command's width and data protocol. Keys above 0xFF are (command << 8) |
// feature, so 0xF904 is command 0xF9 with feature 0x04, and it is reached only when init_scsi_ata
// is given that nonzero feature. The search returns the first match, so row order decides which
// entry wins when two rows share a key.
const ATA_COMMAND_S G_ATA_COMMAND_ARY[] = {
    { 0xC0, ATA_COMMAND_28_BIT, NON_DATA },
    { 0x03, ATA_COMMAND_28_BIT, NON_DATA },
    { 0x87, ATA_COMMAND_28_BIT, PIO_DATA_IN },
    { 0xCD, ATA_COMMAND_28_BIT, PIO_DATA_OUT },
    { 0x38, ATA_COMMAND_28_BIT, PIO_DATA_OUT },
    { 0xD1, ATA_COMMAND_28_BIT, NON_DATA },
    { 0xE5, ATA_COMMAND_28_BIT, NON_DATA },
    { 0x51, ATA_COMMAND_48_BIT, NON_DATA },
    { 0x06, ATA_COMMAND_48_BIT, PROTOCOL_DMA },
    { 0x08, ATA_COMMAND_28_BIT, DEVICE_RESET },
    { 0x92, ATA_COMMAND_28_BIT, PIO_DATA_OUT },
    { 0x93, ATA_COMMAND_28_BIT, UDMA_DATA_OUT },
    { 0x90, ATA_COMMAND_28_BIT, DEVICE_RESET },
    { 0xE7, ATA_COMMAND_28_BIT, NON_DATA },
    { 0xEA, ATA_COMMAND_48_BIT, NON_DATA },
    { 0xEC, ATA_COMMAND_28_BIT, PIO_DATA_IN },
    { 0xA1, ATA_COMMAND_28_BIT, PIO_DATA_IN },
    { 0xE3, ATA_COMMAND_28_BIT, NON_DATA },
    { 0xE1, ATA_COMMAND_28_BIT, NON_DATA },
    { 0x00, ATA_COMMAND_28_BIT, NON_DATA },
    { 0xE4, ATA_COMMAND_28_BIT, PIO_DATA_IN },
    { 0xE9, ATA_COMMAND_28_BIT, UDMA_DATA_IN },
    { 0xC8, ATA_COMMAND_28_BIT, UDMA_DATA_IN },
    { 0x25, ATA_COMMAND_48_BIT, UDMA_DATA_IN },
    { 0xC7, ATA_COMMAND_28_BIT, DMA_QUEUED },
    { 0x26, ATA_COMMAND_48_BIT, DMA_QUEUED },
    { 0x60, ATA_COMMAND_48_BIT, DMA_QUEUED },
    { 0x27, ATA_COMMAND_48_BIT, PIO_DATA_IN },
    { 0x47, ATA_COMMAND_48_BIT, UDMA_DATA_IN },
    { 0xC4, ATA_COMMAND_28_BIT, PIO_DATA_IN },
    { 0x29, ATA_COMMAND_48_BIT, PIO_DATA_IN },
    { 0xF8, ATA_COMMAND_28_BIT, NON_DATA },
    { 0x27, ATA_COMMAND_48_BIT, NON_DATA },
    { 0x20, ATA_COMMAND_28_BIT, PIO_DATA_IN },
    { 0x24, ATA_COMMAND_48_BIT, PIO_DATA_IN },
    { 0x2A, ATA_COMMAND_48_BIT, UDMA_DATA_IN },
    { 0x2B, ATA_COMMAND_48_BIT, PIO_DATA_IN },
    { 0x40, ATA_COMMAND_28_BIT, NON_DATA },
    { 0x42, ATA_COMMAND_48_BIT, NON_DATA },
    { 0x0B, ATA_COMMAND_48_BIT, NON_DATA },
    { 0xF6, ATA_COMMAND_28_BIT, PIO_DATA_OUT },
    { 0xF3, ATA_COMMAND_28_BIT, NON_DATA },
    { 0xF4, ATA_COMMAND_28_BIT, PIO_DATA_OUT },
    { 0xF5, ATA_COMMAND_28_BIT, NON_DATA },
    { 0xF1, ATA_COMMAND_28_BIT, PIO_DATA_OUT },
    { 0xF2, ATA_COMMAND_28_BIT, PIO_DATA_OUT },
    { 0xA2, ATA_COMMAND_28_BIT, DMA_QUEUED },
    { 0xEF, ATA_COMMAND_28_BIT, NON_DATA },
    { 0xF9, ATA_COMMAND_28_BIT, NON_DATA },
    { 0xF904, ATA_COMMAND_28_BIT, NON_DATA },
    { 0xF902, ATA_COMMAND_28_BIT, NON_DATA },
    { 0xF901, ATA_COMMAND_28_BIT, PIO_DATA_OUT },
    { 0xF905, ATA_COMMAND_28_BIT, PIO_DATA_OUT },
    { 0xF903, ATA_COMMAND_28_BIT, PIO_DATA_OUT },
    { 0xF906, ATA_COMMAND_28_BIT, UDMA_DATA_OUT },
    { 0x37, ATA_COMMAND_48_BIT, NON_DATA },
    { 0xC6, ATA_COMMAND_28_BIT, NON_DATA },
    { 0xE6, ATA_COMMAND_28_BIT, NON_DATA },
    { 0xB0D9, ATA_COMMAND_28_BIT, NON_DATA },
    { 0xB0D2, ATA_COMMAND_28_BIT, NON_DATA },
    { 0xB0D8, ATA_COMMAND_28_BIT, NON_DATA },
    { 0xB0D4, ATA_COMMAND_28_BIT, NON_DATA },
    { 0xB0D0, ATA_COMMAND_28_BIT, PIO_DATA_IN },
    { 0xB0D1, ATA_COMMAND_28_BIT, PIO_DATA_IN },
    { 0xB0D5, ATA_COMMAND_28_BIT, PIO_DATA_IN },
    { 0xB0DA, ATA_COMMAND_28_BIT, NON_DATA },
    { 0xB0D6, ATA_COMMAND_28_BIT, PIO_DATA_OUT },
    { 0xE2, ATA_COMMAND_28_BIT, NON_DATA },
    { 0xE0, ATA_COMMAND_28_BIT, NON_DATA },
    { 0x5B, ATA_COMMAND_28_BIT, NON_DATA },
    { 0x5C, ATA_COMMAND_28_BIT, PIO_DATA_IN },
    { 0x5D, ATA_COMMAND_28_BIT, UDMA_DATA_IN },
    { 0x5E, ATA_COMMAND_28_BIT, PIO_DATA_OUT },
    { 0x5F, ATA_COMMAND_28_BIT, UDMA_DATA_OUT },
    { 0xE8, ATA_COMMAND_28_BIT, PIO_DATA_OUT },
    { 0xEB, ATA_COMMAND_28_BIT, UDMA_DATA_OUT },
    { 0xCA, ATA_COMMAND_28_BIT, UDMA_DATA_OUT },
    { 0x35, ATA_COMMAND_48_BIT, UDMA_DATA_OUT },
    { 0x3D, ATA_COMMAND_48_BIT, UDMA_DATA_OUT },
    { 0xCC, ATA_COMMAND_28_BIT, DMA_QUEUED },
    { 0x36, ATA_COMMAND_48_BIT, DMA_QUEUED },
    { 0x3E, ATA_COMMAND_48_BIT, DMA_QUEUED },
    { 0x61, ATA_COMMAND_48_BIT, DMA_QUEUED },
    { 0x3F, ATA_COMMAND_48_BIT, PIO_DATA_OUT },
    { 0x57, ATA_COMMAND_48_BIT, UDMA_DATA_OUT },
    { 0xC5, ATA_COMMAND_28_BIT, PIO_DATA_OUT },
    { 0x39, ATA_COMMAND_48_BIT, PIO_DATA_OUT },
    { 0xCE, ATA_COMMAND_48_BIT, PIO_DATA_OUT },
    { 0x30, ATA_COMMAND_28_BIT, PIO_DATA_OUT },
    { 0x34, ATA_COMMAND_48_BIT, PIO_DATA_OUT },
    { 0x3A, ATA_COMMAND_48_BIT, UDMA_DATA_OUT },
    { 0x3B, ATA_COMMAND_48_BIT, PIO_DATA_OUT },
    { 0x45, ATA_COMMAND_48_BIT, NON_DATA },
};

// The count is derived from the array's size, so the loop bound in find_ata_command follows any
// row that is added or removed.
const unsigned int G_ATA_COMMAND_ARY_COUNT = sizeof(G_ATA_COMMAND_ARY) / sizeof(G_ATA_COMMAND_ARY[0]);

// An unknown key returns nullptr, which init_scsi_ata reports as PROTOCOL_ERR_NO_ATA_COMMAND
// without touching the block.
const ATA_COMMAND_S* find_ata_command(uint32_t v_key)
{
    for (unsigned int i = 0; i < G_ATA_COMMAND_ARY_COUNT; ++i) {
        if (G_ATA_COMMAND_ARY[i].command == v_key) {
            return &G_ATA_COMMAND_ARY[i];
        }
    }
    return nullptr;
}

// Only the LBA and count fields are written. LBA 0x00ABCDEF with 16 sectors gives bytes 2-5 = 00
// AB CD EF and bytes 7-8 = 00 10.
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
    // The shift 56 - 8*i walks down from the top byte, so byte 9 gets LBA bits 7..0 and byte 13
    // gets the count's low byte.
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
    // A no-data request gets BYTE_BLOCK (0x04) alone, whatever length was asked for.
    if (v_data_to == DATA_NONE) {
        return 0x04;
    }
    // Once data moves, T_LENGTH_NO_DATA is replaced by T_LENGTH_SECTORS, so the transfer length is
    // read from the sector count.
    unsigned int t_length = (v_t_length == T_LENGTH_NO_DATA) ? T_LENGTH_SECTORS : v_t_length;
    // The direction is masked to five bits and shifted to bits 7..3, which puts its bit 0 in
    // T_DIR, and T_LENGTH fills bits 1..0.
    return (unsigned char)((((unsigned int)v_data_to & 0x1F) << 3) | t_length | 0x04);
}

/* The bytes that the 28- and 48-bit forms share. */
static void init_scsi_ata_low(unsigned char* v_cdb, unsigned char v_command, uint64_t v_lba,
                              uint32_t v_count, uint16_t v_feature, unsigned char v_device)
{
    // Features low goes in byte 4 and count low in byte 6. LBA bits 7..0, 15..8 and 23..16 go in
    // bytes 8, 10 and 12, the device goes in byte 13 with bit 6 forced on, and the command goes in
    // byte 14.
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
    // The high half of each 48-bit field sits in the byte before its low half, so count 0x0102
    // gives byte 5 = 0x01 and byte 6 = 0x02.
    v_cdb[3] = (unsigned char)(v_feature >> 8);
    v_cdb[5] = (unsigned char)(v_count >> 8);
    v_cdb[7] = (unsigned char)(v_lba >> 24);
    v_cdb[9] = (unsigned char)(v_lba >> 32);
    v_cdb[11] = (unsigned char)(v_lba >> 40);
}

void init_scsi_ata_28(unsigned char* v_cdb, unsigned char v_command, ATA_PROTOCOL_TYPE v_protocol,
                      uint64_t v_lba, uint32_t v_sectors, int v_data_to, uint16_t v_feature,
                      unsigned char v_device, T_LENGTH v_t_length)
{
    // The full clear is what keeps bytes 3, 5, 7, 9 and 11 zero, because this width never writes
    // them.
    memset(v_cdb, 0, ATA_PASS_THROUGH_16_LEN);
    init_scsi_ata_low(v_cdb, v_command, v_lba, v_sectors, v_feature, v_device);
    v_cdb[1] = (unsigned char)(v_protocol << 1);
    v_cdb[2] = ata_pass_through_byte2(v_data_to, v_t_length);
}

void init_scsi_ata_48(unsigned char* v_cdb, unsigned char v_command, ATA_PROTOCOL_TYPE v_protocol,
                      uint64_t v_lba, uint32_t v_sectors, int v_data_to, uint16_t v_feature,
                      unsigned char v_device, T_LENGTH v_t_length)
{
    init_scsi_ata_low(v_cdb, v_command, v_lba, v_sectors, v_feature, v_device);
    init_scsi_ata_high(v_cdb, v_lba, v_sectors, v_feature);
    v_cdb[1] = (unsigned char)((v_protocol << 1) | 1);
    v_cdb[2] = ata_pass_through_byte2(v_data_to, v_t_length);
}

int init_scsi_ata(unsigned char* v_cdb, unsigned char v_command, uint64_t v_lba, uint32_t v_count,
                  unsigned char v_device, uint16_t v_feature)
{
    // The key depends only on whether the feature is zero: 0xB0 with feature 0xD9 looks up 0xB0D9,
    // while 0xB0 with feature 0 looks up 0xB0.
    uint32_t key = v_feature != 0 ? (((uint32_t)v_command << 8) | v_feature) : v_command;
    const ATA_COMMAND_S* entry = find_ata_command(key);
    if (entry == nullptr) {
        return PROTOCOL_ERR_NO_ATA_COMMAND;
    }

    init_scsi_ata_low(v_cdb, v_command, v_lba, v_count, v_feature, v_device);
    // Byte 2 comes from the table's protocol. PIO or UDMA in gives 0x0E (T_DIR from the device,
    // BYTE_BLOCK, length in the count field), the matching out types give 0x06, and all others
    // give 0x04, including DMA_QUEUED, PROTOCOL_DMA and the reset types.
    if (entry->type == PIO_DATA_IN || entry->type == UDMA_DATA_IN) {
        v_cdb[2] = 0x0E;
    } else if (entry->type == PIO_DATA_OUT || entry->type == UDMA_DATA_OUT) {
        v_cdb[2] = 0x06;
    } else {
        v_cdb[2] = 0x04;
    }
    // Only 48-bit entries get EXTEND and the high bytes, and this function never clears the bytes
    // it skips.
    if (entry->bit == ATA_COMMAND_48_BIT) {
        v_cdb[1] = (unsigned char)((entry->type << 1) | 1);
        init_scsi_ata_high(v_cdb, v_lba, v_count, v_feature);
    } else {
        v_cdb[1] = (unsigned char)(entry->type << 1);
    }
    return PROTOCOL_OK;
}

int init_scsi_ata_protocol(unsigned char* v_cdb, unsigned int v_len, int v_data_to,
                           const SCSI_ATA_PROTOCOL_S* v_record)
{
    // Clearing v_len bytes first gives the 48-bit builder a zeroed block, and v_len must be at
    // least 16.
    memset(v_cdb, 0, v_len);
    if (v_record->bit == ATA_COMMAND_48_BIT) {
        init_scsi_ata_48(v_cdb, v_record->ata_command, v_record->protocol, v_record->lba, v_record->sectors,
                         v_data_to, v_record->features, v_record->device, v_record->t_length);
    } else {
        init_scsi_ata_28(v_cdb, v_record->ata_command, v_record->protocol, v_record->lba, v_record->sectors,
                         v_data_to, v_record->features, v_record->device, v_record->t_length);
    }
    return PROTOCOL_OK;
}
