#pragma once

#include "ata_command_set.h"
#include "ata_taskfile.h"
#include "drive_parts.h"
#include "sg_types.h"

namespace simdrive {

// Runs one ATA command on the drive. The caller has checked that the command
// is known and that the pass-through protocol matches its data class.
AtaOutcome executeAtaCommand(DriveParts& drive, const AtaTaskfile& tf, const AtaCommandInfo& info, DataBuffer data);

// Media access commands (READ/WRITE DMA, READ/WRITE SECTORS, both widths).
AtaOutcome ataReadMedia(DriveParts& drive, const AtaTaskfile& tf, bool lba48, DataBuffer data);
AtaOutcome ataWriteMedia(DriveParts& drive, const AtaTaskfile& tf, bool lba48, DataBuffer data);

// The security commands F1h-F6h.
AtaOutcome ataSecurityCommand(DriveParts& drive, const AtaTaskfile& tf, DataBuffer data);

} // namespace simdrive
