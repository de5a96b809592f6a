#pragma once

#include "drive_parts.h"
#include "failure_injection.h"
#include "sg_types.h"

namespace simdrive {

// The key under which a command block is matched against injections.
CommandKey commandKeyOf(const uint8_t* cdb, size_t length);

// ATA PASS-THROUGH(16) the way the Linux SCSI/ATA translation handles it:
// checks the block's fields against the data direction, hands the taskfile
// to the drive and reports ATA errors as CHECK CONDITION with descriptor
// sense data holding the ATA registers.
CommandResult translateAtaPassThrough(DriveParts& drive, const SgRequest& request);

// The SCSI commands of a disk behind that translation: READ/WRITE(10/16),
// TEST UNIT READY and INQUIRY; anything else is an invalid operation code.
CommandResult executeScsiCommand(DriveParts& drive, const SgRequest& request);

} // namespace simdrive
