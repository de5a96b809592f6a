/* SCSI/ATA pass-through protocol (SELECT_SCSI_ATA_TYPE): every operation is
 * an ATA command wrapped in ATA PASS-THROUGH(16). */
#include "linux/linux_common.h"

#include "command_blocks.h"

#define ATA_READ_DMA 0xC8
#define ATA_READ_DMA_EXT 0x25
#define ATA_WRITE_DMA 0xCA
#define ATA_WRITE_DMA_EXT 0x35
#define ATA_SMART 0xB0
#define ATA_DOWNLOAD_MICROCODE 0x92
#define ATA_SMART_SIGNATURE_LBA 0xC24F00 /* LBA mid 0x4F, LBA high 0xC2 */
#define ATA_DEVICE_LBA 0x40

/* READ DMA (EXT) when data_to is non-zero, WRITE DMA (EXT) for DATA_TO_DEV. */
static int sg_scsi_ata_rw(const PPROTOCOL_CMD_S v_cmd)
{
    if ((uint64_t)v_cmd->u.rw.sectors * ATA_SECTOR_SIZE > v_cmd->buffer_len) {
        return PROTOCOL_ERR_BUFFER_SIZE;
    }
    if (v_cmd->handle == 0) {
        return PROTOCOL_ERR_HANDLE;
    }

    bool ext = v_cmd->u.rw.ata_len == ATA_COMMAND_48_BIT;
    unsigned char command;
    ATA_PROTOCOL_TYPE protocol;
    if (v_cmd->data_to != DATA_TO_DEV) {
        command = ext ? ATA_READ_DMA_EXT : ATA_READ_DMA;
        protocol = UDMA_DATA_IN;
    } else {
        command = ext ? ATA_WRITE_DMA_EXT : ATA_WRITE_DMA;
        protocol = UDMA_DATA_OUT;
    }

    unsigned char cdb[ATA_PASS_THROUGH_16_LEN] = {0};
    if (ext) {
        init_scsi_ata_48(cdb, command, protocol, v_cmd->u.rw.lba, v_cmd->u.rw.sectors, v_cmd->data_to,
                         v_cmd->u.rw.feature, v_cmd->u.rw.device, T_LENGTH_SECTORS);
    } else {
        init_scsi_ata_28(cdb, command, protocol, v_cmd->u.rw.lba, v_cmd->u.rw.sectors, v_cmd->data_to,
                         v_cmd->u.rw.feature, v_cmd->u.rw.device, T_LENGTH_SECTORS);
    }
    return errno_status(sg_send_record_cdb(v_cmd, cdb, sizeof(cdb), v_cmd->data_to), PROTOCOL_ERR_RW);
}

static int scsi_ata_identify(const PPROTOCOL_CMD_S v_cmd)
{
    return sg_ata_identify(v_cmd, (unsigned char)(v_cmd->buffer_len / ATA_SECTOR_SIZE));
}

/* SMART subcommand ata_smart.feature; LBA 0 means the SMART signature and
 * device 0 means 0x40. */
static int scsi_ata_smart(const PPROTOCOL_CMD_S v_cmd)
{
    if (v_cmd->handle == 0) {
        return PROTOCOL_ERR_HANDLE;
    }
    uint64_t lba = v_cmd->u.ata_smart.lba != 0 ? v_cmd->u.ata_smart.lba : ATA_SMART_SIGNATURE_LBA;
    unsigned char device = v_cmd->u.ata_smart.device != 0 ? v_cmd->u.ata_smart.device : ATA_DEVICE_LBA;

    unsigned char cdb[ATA_PASS_THROUGH_16_LEN] = {0};
    int ret = init_scsi_ata(cdb, ATA_SMART, lba, v_cmd->u.ata_smart.count, device, v_cmd->u.ata_smart.feature);
    if (ret != PROTOCOL_OK) {
        return ret;
    }
    return errno_status(sg_send_record_cdb(v_cmd, cdb, sizeof(cdb), v_cmd->data_to), PROTOCOL_ERR_COMMAND);
}

/* One DOWNLOAD MICROCODE piece (PIO data-out, 28-bit): subcommand in the
 * feature byte, block count in count/LBA low, block offset in LBA mid/high. */
static int scsi_ata_download(const PPROTOCOL_CMD_S v_cmd)
{
    unsigned char cdb[ATA_PASS_THROUGH_16_LEN] = {0};
    cdb[0] = ATA_PASS_THROUGH_16;
    cdb[1] = PIO_DATA_OUT << 1;
    cdb[2] = 0x06;
    cdb[4] = (unsigned char)v_cmd->u.download.model;
    cdb[6] = (unsigned char)v_cmd->u.download.sectors;
    cdb[8] = (unsigned char)(v_cmd->u.download.sectors >> 8);
    cdb[10] = (unsigned char)v_cmd->u.download.lba;
    cdb[12] = (unsigned char)(v_cmd->u.download.lba >> 8);
    cdb[13] = ATA_DEVICE_LBA;
    cdb[14] = ATA_DOWNLOAD_MICROCODE;
    return errno_status(sg_send_record_cdb(v_cmd, cdb, sizeof(cdb), DATA_TO_DEV), PROTOCOL_ERR_COMMAND);
}

/* A ready block, or an ATA PASS-THROUGH(16) built from sc.scsi_ata; the
 * transport result is returned unchanged. */
static int scsi_ata_send_cmd(const PPROTOCOL_CMD_S v_cmd)
{
    SEND_CMD_U* sc = &v_cmd->u.send_cmd.sc;
    switch (v_cmd->u.send_cmd.type) {
    case SEND_CMD_CDB:
        return sg_send_record_cdb(v_cmd, sc->cc.cdb, sc->cc.scsi_cdb_len, v_cmd->data_to);
    case SEND_CMD_PROTOCOL: {
        unsigned char cdb[ATA_PASS_THROUGH_16_LEN];
        init_scsi_ata_protocol(cdb, sizeof(cdb), v_cmd->data_to, &sc->scsi_ata);
        return sg_send_record_cdb(v_cmd, cdb, sizeof(cdb), v_cmd->data_to);
    }
    }
    return PROTOCOL_ERR_NOT_SUPPORTED;
}

static PROTOCOL_FUNC_S scsi_ata = {
    {nullptr},         SELECT_SCSI_ATA_TYPE, sg_scsi_ata_rw,         /* read */
    sg_scsi_ata_rw,                                                  /* write */
    scsi_ata_identify, scsi_ata_smart,       protocol_not_supported, /* vendor */
    scsi_ata_download, scsi_ata_send_cmd,
};

void register_scsi_ata(void)
{
    register_protocol(&scsi_ata);
}
