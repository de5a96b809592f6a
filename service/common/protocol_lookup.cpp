/*
 * Range-checks a caller's protocol number against the enum's ends, then fetches its functions.
 */
#include "protocol_lookup.h"

PPROTOCOL_FUNC_S lookup_protocol(int protocol_type)
{
    if (protocol_type < SELECT_SCSI_ATA_TYPE || protocol_type > SELECT_NVME_TYEP)
        return nullptr;
    return get_protocol_func(static_cast<SELECT_PROTOCOL_TYPE>(protocol_type));
}
