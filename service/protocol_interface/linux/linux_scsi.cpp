/* Plain SCSI protocol (SELECT_SCSI_TYPE): SCSI READ/WRITE, IDENTIFY through
 * ATA PASS-THROUGH, ready command blocks and SCSI commands of 16 bytes. */
#include "linux/linux_common.h"

#include "command_blocks.h"

// Standard SCSI READ(10), WRITE(10), READ(16) and WRITE(16) operation codes.
#define SCSI_READ_10 0x28
#define SCSI_WRITE_10 0x2A
#define SCSI_READ_16 0x88
#define SCSI_WRITE_16 0x8A

/* READ or WRITE (opcode from the record's data_to) of 10 bytes when
 * scsi_len is 0 or 10, else of 16 bytes with scsi_len set to 16. */
static int scsi_rw(const PPROTOCOL_CMD_S v_cmd, int v_direction)
{
    // Cast to 64 bits so sectors times 512 cannot wrap: 8 sectors need at least 4096 buffer bytes.
    if ((uint64_t)v_cmd->u.rw.sectors * ATA_SECTOR_SIZE > v_cmd->buffer_len) {
        return PROTOCOL_ERR_BUFFER_SIZE;
    }
    if (v_cmd->handle == 0) {
        return PROTOCOL_ERR_HANDLE;
    }

    // The opcode follows the record's data_to, while the SG direction follows v_direction from
    // scsi_read or scsi_write.
    bool to_dev = v_cmd->data_to == DATA_TO_DEV;
    unsigned char cdb[SCSI_CDB_16_BYTE] = {0};
    unsigned int cdb_len;
    if (v_cmd->u.rw.scsi_len == 0 || v_cmd->u.rw.scsi_len == SCSI_CDB_10_BYTE) {
        cdb_len = SCSI_CDB_10_BYTE;
        init_scsi_cdb_10(cdb, to_dev ? SCSI_WRITE_10 : SCSI_READ_10, v_cmd->u.rw.lba, v_cmd->u.rw.sectors);
    } else {
        // Any other length, for example 12, is written back into the record as 16, so the caller
        // sees which block was sent.
        v_cmd->u.rw.scsi_len = SCSI_CDB_16_BYTE;
        cdb_len = SCSI_CDB_16_BYTE;
        init_scsi_cdb_16(cdb, to_dev ? SCSI_WRITE_16 : SCSI_READ_16, v_cmd->u.rw.lba, v_cmd->u.rw.sectors);
    }
    return errno_status(sg_send_record_cdb(v_cmd, cdb, cdb_len, v_direction), PROTOCOL_ERR_RW);
}

static int scsi_read(const PPROTOCOL_CMD_S v_cmd)
{
    return scsi_rw(v_cmd, DATA_FROM_DEV);
}

static int scsi_write(const PPROTOCOL_CMD_S v_cmd)
{
    return scsi_rw(v_cmd, DATA_TO_DEV);
}

static int scsi_identify(const PPROTOCOL_CMD_S v_cmd)
{
    // Count byte 0 here; the pass-through protocol passes buffer_len / 512 instead.
    return sg_ata_identify(v_cmd, 0);
}

static int scsi_send_cmd(const PPROTOCOL_CMD_S v_cmd)
{
    SEND_CMD_U* sc = &v_cmd->u.send_cmd.sc;
    switch (v_cmd->u.send_cmd.type) {
    case SEND_CMD_CDB:
        // Sends scsi_cdb_len bytes of the 32-byte cc.cdb as given.
        return errno_status(sg_send_record_cdb(v_cmd, sc->cc.cdb, sc->cc.scsi_cdb_len, v_cmd->data_to),
                            PROTOCOL_ERR_COMMAND);
    case SEND_CMD_PROTOCOL: {
        // Only 16-byte blocks are built from operation code, LBA and count.
        if (sc->scsi.len != SCSI_CDB_16_BYTE) {
            return PROTOCOL_ERR_CDB_LEN;
        }
        unsigned char cdb[SCSI_CDB_16_BYTE] = {0};
        init_scsi_cdb_16(cdb, sc->scsi.command, sc->scsi.lba, sc->scsi.sectors);
        return errno_status(sg_send_record_cdb(v_cmd, cdb, sizeof(cdb), v_cmd->data_to), PROTOCOL_ERR_COMMAND);
    }
    }
    // Reached for any type other than the two handled.
    return PROTOCOL_ERR_NOT_SUPPORTED;
}

// Smart, vendor and download answer PROTOCOL_ERR_NOT_SUPPORTED, so SMART lists cannot be read
// through this protocol.
static PROTOCOL_FUNC_S scsi = {
    {nullptr},
    SELECT_SCSI_TYPE,
    scsi_read,
    scsi_write,
    scsi_identify,
    protocol_not_supported, /* smart */
    protocol_not_supported, /* vendor */
    protocol_not_supported, /* download */
    scsi_send_cmd,
};

void register_scsi(void)
{
    register_protocol(&scsi);
}
