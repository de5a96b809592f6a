/*
 * Sends vendor commands through the protocol layer chosen by type. vl_vendor runs five block
 * transfers in order: three one-sector knock reads, then an argument write, then a data read or
 * write. Each transfer is built by transfer after count_fits has checked its sector count.
 * vl_vendor_one_cmd sends one log-page pass-through, after log_buffer_fits has checked its length.
 * The first step that fails ends the sequence with that step's own status.
 */
#include "vendor.h"

#include "command_record.h"

#include <string.h>

const uint32_t G_VL_VENDOR_CMD[5] = {0x6A1D, 0x4C37, 0x2D93, 0x7B05, 0x7B05};

namespace {

const uint32_t kSectorSize = 512;
const uint32_t kAtaCountMax = 256;     /* 28-bit count field, 0 standing for 256 */
const uint32_t kScsiCountMax = 0xFFFF; /* transfer length of READ(10)/WRITE(10) */
const uint32_t kLogCountMax = 0xFFFF;  /* 48-bit count field of READ/WRITE LOG EXT */
const unsigned char kReadLogExt = 0x2F;
const unsigned char kWriteLogExt = 0x3F;

/* The 28-bit ATA commands carry 1 to 256 sectors and the 10-byte SCSI ones 0
 * to 65535; any other count would reach the drive as a different length
 * than the host buffer. */
bool count_fits(PPROTOCOL_FUNC_S protocol, uint32_t sectors)
{
    // SCSI accepts a count of zero, so a step with no sectors goes out with a null buffer; on ATA
    // a count of 0 is refused because the field would read it as 256.
    if (protocol->ptl == SELECT_SCSI_TYPE)
        return sectors <= kScsiCountMax;
    return sectors >= 1 && sectors <= kAtaCountMax;
}

PROTOCOL_STATUS transfer(PPROTOCOL_FUNC_S protocol, int handle, uint32_t lba, bool read, char* buffer, uint32_t sectors,
                         uint32_t timeout)
{
    if (!count_fits(protocol, sectors) || (sectors > 0 && buffer == nullptr))
        return PROTOCOL_ERR_BUFFER_SIZE;
    CommandRecord record(handle);
    record.lba(lba).count(sectors).timeoutSeconds(timeout);
    // The byte length is sectors times 512, so 256 ATA sectors give 131072 bytes.
    if (read)
        record.dataIn(buffer, sectors * kSectorSize);
    else
        record.dataOut(buffer, sectors * kSectorSize);
    PROTOCOL_CMD_S cmd = record.readWrite();
    return read ? protocol->read(&cmd) : protocol->write(&cmd);
}

/* Whole sectors, at least one, no more than the count field holds. */
bool log_buffer_fits(const VL_VENDOR_ONE_CMD& rec)
{
    return rec.buffer != nullptr && rec.buffer_len > 0 && rec.buffer_len % kSectorSize == 0
        && rec.buffer_len / kSectorSize <= kLogCountMax;
}

} // namespace

PROTOCOL_STATUS vl_vendor(int v_handle, VL_VENDOR_CMD* v_vl_vendor_cmd)
{
    const VL_VENDOR_CMD& vc = *v_vl_vendor_cmd;
    PPROTOCOL_FUNC_S protocol = get_protocol_func(vc.ptl);
    if (!protocol)
        return PROTOCOL_ERR_NOT_SUPPORTED;
    // One timeout serves every step, the larger of the two: args 10 and data 30 give 30, even for
    // the knocks.
    const uint32_t timeout = vc.args_timeout > vc.data_timeout ? vc.args_timeout : vc.data_timeout;

    char scratch[kSectorSize];
    for (int knock = 0; knock < 3; ++knock) {
        // The knock data is thrown away, and the buffer is cleared before each read so no bytes
        // from the previous knock are left in it.
        memset(scratch, 0, sizeof(scratch));
        if (transfer(protocol, v_handle, G_VL_VENDOR_CMD[knock], true, scratch, 1, timeout) != PROTOCOL_OK)
            return PROTOCOL_ERR_VENDOR_KNOCK;
    }
    // A failed argument write stops the sequence before the data step, so no data moves without
    // its arguments.
    if (transfer(protocol, v_handle, G_VL_VENDOR_CMD[3], false, vc.args, vc.args_sectors, timeout) != PROTOCOL_OK)
        return PROTOCOL_ERR_VENDOR_ARGS_WRITE;
    const bool read = vc.rw != 0;
    if (transfer(protocol, v_handle, G_VL_VENDOR_CMD[4], read, vc.data, vc.data_sectors, timeout) != PROTOCOL_OK)
        return read ? PROTOCOL_ERR_VENDOR_DATA_READ : PROTOCOL_ERR_VENDOR_DATA_WRITE;
    return PROTOCOL_OK;
}

PROTOCOL_STATUS vl_vendor_one_cmd(VL_VENDOR_ONE_CMD* v_vl_vendor_one_cmd)
{
    VL_VENDOR_ONE_CMD& rec = *v_vl_vendor_one_cmd;
    // Whatever protocol type the caller set is overwritten, and the record then holds the type
    // that was actually used.
    rec.ptl = SELECT_SCSI_ATA_TYPE;
    PPROTOCOL_FUNC_S protocol = get_protocol_func(rec.ptl);
    if (!protocol)
        return PROTOCOL_ERR_NOT_SUPPORTED;
    if (!log_buffer_fits(rec))
        return PROTOCOL_ERR_BUFFER_SIZE;
    CommandRecord record(rec.disk_handle);
    // The count is in whole sectors: buffer_len 1024 gives 2, while 1000 has already been refused
    // because it is not a multiple of 512.
    record.lba(rec.lba).count(rec.buffer_len / kSectorSize).extended().timeoutSeconds(rec.timeout);
    char* buffer = reinterpret_cast<char*>(rec.buffer);
    if (rec.rw)
        record.command(kReadLogExt).protocol(PIO_DATA_IN).dataIn(buffer, rec.buffer_len);
    else
        record.command(kWriteLogExt).protocol(PIO_DATA_OUT).dataOut(buffer, rec.buffer_len);
    PROTOCOL_CMD_S cmd = record.passThrough();
    return protocol->send_cmd(&cmd);
}
