/*
 * Reads a drive's 512-byte IDENTIFY sector through a registered protocol and hands out a slice of
 * it. get_identify checks the requested range and opens the device by name. It lets
 * identify_open_disk fill a local sector, optionally swaps the bytes within words, then copies the
 * slice to the caller.
 */
#include "identify.h"

#include "command_record.h"
#include "disk_handle.h"

#include <string.h>

namespace {

const uint32_t kIdentifyTimeout = 10;

bool range_fits(const IDENTIFY_PARAMETER* arg)
{
    // Offset is checked first so the subtraction cannot wrap: offset 500 allows data_len up to 12.
    return arg->data != nullptr && arg->offset <= IDENTIFY_SECTOR_SIZE
        && arg->data_len <= IDENTIFY_SECTOR_SIZE - arg->offset;
}

/* Exchanges the bytes of each 16-bit word from offset on; an odd length is
 * rounded up to a whole word while it stays inside the sector. */
void swap_word_bytes(char* sector, uint32_t offset, uint32_t length)
{
    // Example: offset 20, length 3 becomes 4, swapping 20/21 and 22/23; the caller still gets
    // three bytes. At the sector's end an odd last byte stays unswapped.
    if (length % 2 != 0 && offset + length < IDENTIFY_SECTOR_SIZE)
        ++length;
    for (uint32_t i = offset; i + 1 < offset + length; i += 2) {
        const char low = sector[i];
        sector[i] = sector[i + 1];
        sector[i + 1] = low;
    }
}

} // namespace

PROTOCOL_STATUS get_identify(IDENTIFY_PARAMETER* arg)
{
    PPROTOCOL_FUNC_S protocol = get_protocol_func(arg->ptl);
    if (!protocol)
        return PROTOCOL_ERR_NOT_SUPPORTED;
    if (!range_fits(arg))
        return PROTOCOL_ERR_BUFFER_SIZE;
    const DiskHandle disk(arg->name);
    if (!disk.isOpen())
        return PROTOCOL_ERR_HANDLE;

    char sector[IDENTIFY_SECTOR_SIZE];
    const PROTOCOL_STATUS status = identify_open_disk(protocol, disk.fd(), sector);
    if (status == PROTOCOL_OK) {
        if (arg->reversal)
            swap_word_bytes(sector, arg->offset, arg->data_len);
        memcpy(arg->data, sector + arg->offset, arg->data_len);
    }
    return status;
}

PROTOCOL_STATUS identify_open_disk(PPROTOCOL_FUNC_S protocol, int handle, char* sector)
{
    if (!protocol || !sector)
        return PROTOCOL_ERR_NOT_SUPPORTED;
    char buffer[IDENTIFY_SECTOR_SIZE];
    // Zeroed so a short transfer leaves zeros; the caller's sector is written only on PROTOCOL_OK.
    memset(buffer, 0, sizeof(buffer));
    PROTOCOL_CMD_S cmd =
        CommandRecord(handle).dataIn(buffer, IDENTIFY_SECTOR_SIZE).timeoutSeconds(kIdentifyTimeout).dataPhase();
    const PROTOCOL_STATUS status = protocol->identify(&cmd);
    if (status == PROTOCOL_OK)
        memcpy(sector, buffer, IDENTIFY_SECTOR_SIZE);
    return status;
}
