// Writes the IDENTIFY data and the two SMART sectors of simulated drives as
// the drive model sends them, one file each, for the fuzz seed corpora:
//   morvik-fuzz-seed-sectors OUTDIR DRIVE_FILE...
// gives OUTDIR/identify-<drive>, smart-data-<drive>, smart-thresholds-<drive>.
#include "ata_security.h"
#include "drive_description.h"
#include "identify_builder.h"
#include "smart_pages.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool write(const std::string& path, const simdrive::Sector& sector)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(sector.data()), std::streamsize(sector.size()));
    return bool(out);
}

std::string stem(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTDIR DRIVE_FILE...\n", argv[0]);
        return 2;
    }
    const std::string outDir = argv[1];
    for (int i = 2; i < argc; ++i) {
        simdrive::DriveDescription drive;
        std::string error;
        if (!simdrive::loadDriveDescription(argv[i], &drive, &error)) {
            std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
            return 1;
        }
        // The data a freshly started drive sends, as the drive model makes it.
        const simdrive::AtaSecurity security(drive.security);
        simdrive::IdentifyState state;
        state.smartEnabled = drive.smartEnabled;
        state.securityEnabled = security.enabled();
        state.securityWord128 = security.identifyWord128();
        state.masterIdentifier = security.masterIdentifier();
        const std::string name = stem(argv[i]);
        if (!write(outDir + "/identify-" + name, simdrive::buildIdentify(drive, state))
            || !write(outDir + "/smart-data-" + name, simdrive::buildSmartDataPage(drive.attributes))
            || !write(outDir + "/smart-thresholds-" + name, simdrive::buildSmartThresholdPage(drive.thresholds))) {
            std::fprintf(stderr, "cannot write into %s\n", outDir.c_str());
            return 1;
        }
    }
    return 0;
}
