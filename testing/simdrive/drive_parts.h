#pragma once

#include "ata_security.h"
#include "drive_description.h"
#include "failure_injection.h"
#include "file_blocks.h"
#include "identify_builder.h"
#include "log_pages.h"
#include "microcode_collector.h"

#include <string>

namespace simdrive {

// Where one drive keeps its data.
struct DriveFiles {
    std::string image;      // user sectors (may be the device node file itself)
    std::string firmware;   // the firmware collected from DOWNLOAD MICROCODE
    std::string logPages;   // READ/WRITE LOG EXT pages
    std::string commandLog; // optional: every command appended as a text line
};

// The state of one drive that the command handlers work on.
struct DriveParts {
    DriveParts(const DriveDescription& d, const DriveFiles& files)
        : description(d)
        , security(d.security)
        , microcode(files.firmware, d.maxFirmwareBytes)
        , smartEnabled(d.smartEnabled)
    {
        for (const Injection& i : d.injections)
            injections.add(i);
        for (const SectorRange& r : d.badSectors)
            injections.addBadSectors(r);
    }

    IdentifyState identifyState() const
    {
        IdentifyState state;
        state.smartEnabled = smartEnabled;
        state.securityEnabled = security.enabled();
        state.securityWord128 = security.identifyWord128();
        state.masterIdentifier = security.masterIdentifier();
        return state;
    }

    DriveDescription description;
    FileBlocks media;
    LogPages logs;
    AtaSecurity security;
    MicrocodeCollector microcode;
    bool smartEnabled;
    FailureInjections injections;
};

} // namespace simdrive
