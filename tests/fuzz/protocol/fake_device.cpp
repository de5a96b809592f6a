/*
 * Stands in for the device layer: get_protocol_func gives one protocol table, for SCSI/ATA only,
 * whose IDENTIFY and SMART entries return the status set in answer() or copy its sector into the
 * caller's buffer, while every other entry returns 3. Open and close keep a count of handles that
 * tests read through openHandles().
 */
#include "fake_device.h"

#include <cstring>

namespace fakedevice {
namespace {

Answer g_answer;
uint32_t g_lastBufferLength = 0;
int g_openHandles = 0;

// The requested length is recorded before the copy, which stops at the 512 bytes of sector; a null
// buffer or zero length copies nothing.
int deliver(const PPROTOCOL_CMD_S cmd)
{
    g_lastBufferLength = cmd->buffer_len;
    if (cmd->buffer && cmd->buffer_len > 0)
        memcpy(cmd->buffer, g_answer.sector, cmd->buffer_len < 512 ? cmd->buffer_len : 512);
    return 0;
}

int identify(const PPROTOCOL_CMD_S cmd)
{
    if (g_answer.identifyStatus != 0)
        return g_answer.identifyStatus;
    return deliver(cmd);
}

int smart(const PPROTOCOL_CMD_S cmd)
{
    // Feature 0xD8 returns enableStatus and delivers no data; any other feature is answered as a
    // read.
    if (cmd->u.ata_smart.feature == 0xD8)
        return g_answer.enableStatus;
    if (g_answer.readStatus != 0)
        return g_answer.readStatus;
    return deliver(cmd);
}

int unsupported(const PPROTOCOL_CMD_S)
{
    return 3;
}

PROTOCOL_FUNC_S g_protocol = {{nullptr}, SELECT_SCSI_ATA_TYPE, unsupported, unsupported, identify,
                              smart,     unsupported,          unsupported, unsupported};

} // namespace

Answer& answer()
{
    return g_answer;
}

uint32_t lastBufferLength()
{
    return g_lastBufferLength;
}

int openHandles()
{
    return g_openHandles;
}

} // namespace fakedevice

PROTOCOL_LIST_S sg_list = {nullptr};

PPROTOCOL_FUNC_S get_protocol_func(SELECT_PROTOCOL_TYPE ptl)
{
    return ptl == SELECT_SCSI_ATA_TYPE ? &fakedevice::g_protocol : nullptr;
}

void register_protocol(PPROTOCOL_FUNC_S)
{
}

int open_disk_handle(const char* name, int)
{
    if (!name)
        return -1;
    // Handles start at 100, and only a non-null name counts, so openHandles() reads 0 only after
    // each such open is closed.
    return 100 + fakedevice::g_openHandles++;
}

void close_disk_handle(int)
{
    --fakedevice::g_openHandles;
}
