#pragma once

#include <cstdint>

namespace simdrive {
class SimDrive;
}

namespace testing {

// DOWNLOAD MICROCODE commands (ATA 0x92 through ATA PASS-THROUGH(16)) in the
// drive's command log.
int downloadCommands(const simdrive::SimDrive* drive);

// Makes the drive abort DOWNLOAD MICROCODE at the given LBA field
// (block offset x 256).
bool rejectDownloadAt(simdrive::SimDrive* drive, uint32_t lbaField);

} // namespace testing
