#pragma once

#include <QStringList>

#include <cstdint>
#include <vector>

namespace simdrive {
class SimDrive;
struct CommandRecord;
} // namespace simdrive

namespace testing {

// DOWNLOAD MICROCODE commands (ATA 0x92 through ATA PASS-THROUGH(16)) in the
// drive's command log.
int downloadCommands(const simdrive::SimDrive* drive);

// The command blocks of a command log as "85 06 ..." texts, in order.
QStringList commandBlocks(const std::vector<simdrive::CommandRecord>& log);

// Makes the drive abort DOWNLOAD MICROCODE at the given LBA field
// (block offset x 256).
bool rejectDownloadAt(simdrive::SimDrive* drive, uint32_t lbaField);

} // namespace testing
