/*
 * Reads a simulated drive's command log for test assertions, and arms a rejection of DOWNLOAD
 * MICROCODE through the drive's injection parser.
 */
#include "drive_commands.h"

#include "bytes.h"
#include "failure_injection.h"
#include "sim_drive.h"

#include <cstdio>

namespace testing {

QStringList commandBlocks(const std::vector<simdrive::CommandRecord>& log)
{
    QStringList blocks;
    for (const simdrive::CommandRecord& record : log)
        blocks << hexText(record.cdb);
    return blocks;
}

int downloadCommands(const simdrive::SimDrive* drive)
{
    int count = 0;
    for (const simdrive::CommandRecord& record : drive->commandLog()) {
        // The size check comes first so that indexing byte 14 stays within the block.
        if (record.cdb.size() == 16 && record.cdb[0] == 0x85 && record.cdb[14] == 0x92)
            ++count;
    }
    return count;
}

bool rejectDownloadAt(simdrive::SimDrive* drive, uint32_t lbaField)
{
    char text[32];
    // The injection text uses uppercase hex without a prefix, so lbaField 512 gives "ata:92@200".
    // If the parser refuses it, nothing is added.
    std::snprintf(text, sizeof text, "ata:92@%X", lbaField);
    simdrive::Injection injection;
    if (!simdrive::parseInjection(simdrive::InjectionKind::Reject, text, &injection))
        return false;
    drive->addInjection(injection);
    return true;
}

} // namespace testing
