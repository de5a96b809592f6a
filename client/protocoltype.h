#pragma once

// The service's protocol selector, passed with every disk method: which
// pass-through the service uses to reach the drive. Only 0 and 1 have an
// implementation in the service.
typedef enum {
    SELECT_SCSI_ATA_TYPE = 0,
    SELECT_SCSI_TYPE = 1,
    SELECT_ATA_TYPE = 2,
    SELECT_NVME_TYEP = 3
} SELECT_PROTOCOL_TYPE;
