#pragma once

#include "ata_taskfile.h"
#include "drive_description.h"

namespace simdrive {

// The parts of IDENTIFY DEVICE data that change while the drive runs.
struct IdentifyState {
    bool smartEnabled = true;
    bool securityEnabled = false;
    uint16_t securityWord128 = 0;
    uint16_t masterIdentifier = 0xFFFE;
};

// The 512-byte IDENTIFY DEVICE data of the drive, words least significant
// byte first, ATA strings with the first character of each pair in the high
// byte, the integrity word (A5h and checksum) in word 255.
Sector buildIdentify(const DriveDescription& description, const IdentifyState& state);

// Places text in words [firstWord, firstWord + words) as an ATA string,
// padded with blanks.
void putAtaString(Sector* sector, unsigned firstWord, unsigned words, const std::string& text);

} // namespace simdrive
