/*
 * Builds SCSI command blocks, sends them through the Linux SG_IO ioctl and turns the outcome into
 * PROTOCOL_STATUS values. sg_send_record_cdb takes the handle, buffer, timeout and sense area from
 * a PROTOCOL_CMD_S record. sg_scsi_cdb fills the request with init_sg and issues it, and
 * check_sg_status reduces the completed header to one code. Callers usually pass that result
 * through errno_status. sg_ata_identify is the IDENTIFY DEVICE builder the protocols share.
 */
#include "linux/linux_common.h"

#include "command_blocks.h"

#include <errno.h>
#include <string.h>
#include <sys/ioctl.h>

#include <scsi/sg_lib.h>
#include <scsi/sg_io_linux.h>

/* (value << 8) | number */
static PROTOCOL_STATUS make_protocol_status(int v_value, int v_number)
{
    // Example: value 5 and number 3 give 0x503.
    return (PROTOCOL_STATUS)(((unsigned int)v_value << 8) | (unsigned int)v_number);
}

void init_sg(sg_io_hdr_t* v_io, unsigned char* v_cdb, unsigned int v_cdb_len, int v_data_to, char* v_buffer,
             unsigned int v_buffer_len, unsigned int v_timeout, char* v_sense)
{
    memset(v_io, 0, sizeof(*v_io));
    v_io->interface_id = 'S';
    v_io->cmdp = v_cdb;
    v_io->cmd_len = (unsigned char)v_cdb_len;
    v_io->dxferp = v_buffer;
    v_io->dxfer_len = v_buffer_len;
    // Seconds become the milliseconds SG_IO expects: 10 s gives 10000.
    v_io->timeout = v_timeout * 1000;
    if (v_sense != nullptr) {
        // The sense area is cleared first, so bytes left from an earlier command are not read as
        // this one's sense.
        memset(v_sense, 0, SG_SENSE_LEN);
        v_io->sbp = reinterpret_cast<unsigned char*>(v_sense);
        v_io->mx_sb_len = SG_SENSE_LEN;
    }
    if (v_data_to == DATA_FROM_DEV) {
        v_io->dxfer_direction = SG_DXFER_FROM_DEV;
    } else if (v_data_to == DATA_TO_DEV) {
        v_io->dxfer_direction = SG_DXFER_TO_DEV;
    } else {
        v_io->dxfer_direction = SG_DXFER_NONE;
    }
}

PROTOCOL_STATUS check_sg_status(sg_io_hdr_t* v_io)
{
    if (v_io->status != 0) {
        return make_protocol_status(v_io->status, PROTOCOL_ERR_STATUS);
    }
    if (v_io->masked_status != 0) {
        return make_protocol_status(v_io->masked_status, PROTOCOL_ERR_MASKED_STATUS);
    }
    if (v_io->msg_status != 0) {
        return make_protocol_status(v_io->msg_status, PROTOCOL_ERR_MSG_STATUS);
    }
    if (v_io->host_status != 0) {
        return make_protocol_status(v_io->host_status, PROTOCOL_ERR_HOST_STATUS);
    }
    if (v_io->driver_status != 0) {
        return make_protocol_status(v_io->driver_status, PROTOCOL_ERR_DRIVER_STATUS);
    }
    // sg_err_category3 maps the remaining result and sense data to a category; 0 means clean.
    int category = sg_err_category3(v_io);
    if (category != 0) {
        return make_protocol_status(category, PROTOCOL_ERR_SENSE);
    }
    return PROTOCOL_OK;
}

PROTOCOL_STATUS sg_scsi_cdb(int v_handle, unsigned char* v_cdb, unsigned int v_cdb_len, int v_data_to, char* v_buffer,
                            unsigned int v_buffer_len, unsigned int v_timeout, char* v_sense)
{
    if (v_handle == -1) {
        return PROTOCOL_ERR_HANDLE;
    }
    sg_io_hdr_t io;
    init_sg(&io, v_cdb, v_cdb_len, v_data_to, v_buffer, v_buffer_len, v_timeout, v_sense);
    if (ioctl(v_handle, SG_IO, &io) != 0) {
        return make_protocol_status(errno, PROTOCOL_ERR_SG_IO);
    }
    return check_sg_status(&io);
}

PROTOCOL_STATUS sg_send_record_cdb(const PPROTOCOL_CMD_S v_cmd, unsigned char* v_cdb, unsigned int v_cdb_len,
                                   int v_data_to)
{
    // ext receives the sense bytes, so it must hold at least SG_SENSE_LEN (64) bytes; the record's
    // 512-byte array does.
    return sg_scsi_cdb(v_cmd->handle, v_cdb, v_cdb_len, v_data_to, v_cmd->buffer, v_cmd->buffer_len, v_cmd->timeout,
                       reinterpret_cast<char*>(v_cmd->ext));
}

PROTOCOL_STATUS errno_status(PROTOCOL_STATUS v_result, int v_number)
{
    // Any failure, whatever status the transport gave, is replaced by errno in the high bits and
    // v_number in the low bits.
    return v_result == PROTOCOL_OK ? PROTOCOL_OK : make_protocol_status(errno, v_number);
}

PROTOCOL_STATUS sg_ata_identify(const PPROTOCOL_CMD_S v_cmd, unsigned char v_count)
{
    if (v_cmd->buffer_len < ATA_SECTOR_SIZE) {
        return PROTOCOL_ERR_BUFFER_SIZE;
    }
    if (v_cmd->handle == 0) {
        return PROTOCOL_ERR_HANDLE;
    }
    unsigned char cdb[ATA_PASS_THROUGH_16_LEN] = {0};
    cdb[0] = ATA_PASS_THROUGH_16;
    // The ATA PASS-THROUGH protocol field starts at bit 1 of byte 1.
    cdb[1] = PIO_DATA_IN << 1;
    cdb[2] = 0x0E;
    cdb[6] = v_count;
    cdb[14] = 0xEC; /* IDENTIFY DEVICE */
    return errno_status(sg_send_record_cdb(v_cmd, cdb, sizeof(cdb), DATA_FROM_DEV), PROTOCOL_ERR_COMMAND);
}

// Fills table slots for operations a protocol does not offer.
int protocol_not_supported(const PPROTOCOL_CMD_S)
{
    return PROTOCOL_ERR_NOT_SUPPORTED;
}
