#pragma once

#include "failure_injection.h"

#include <cstdint>
#include <string>
#include <vector>

namespace simdrive {

// One SMART attribute as the drive reports it in the READ DATA page.
struct SmartAttribute {
    uint8_t id = 0;
    uint16_t flags = 0;
    uint8_t current = 0;
    uint8_t worst = 0;
    uint64_t raw = 0; // 48 bits
    uint8_t vendor = 0;
};

struct SmartThreshold {
    uint8_t id = 0;
    uint8_t threshold = 0;
};

// The ATA security feature set as the drive starts out.
struct SecuritySetup {
    bool supported = true;
    bool enabled = false;
    bool locked = false;
    bool frozen = false;
    bool maximumLevel = false;
    std::string userPassword;   // up to 32 bytes, zero padded on the wire
    std::string masterPassword; // empty: no master password
    uint16_t masterIdentifier = 0xFFFE;
    unsigned eraseMinutes = 2;
    // Words 89 and 90 as they are, overriding eraseMinutes for word 89: the
    // extended format (bit 15), 0 for no estimate, reserved bits.
    bool eraseTimeWordSet = false;
    uint16_t eraseTimeWord = 0;
    uint16_t enhancedEraseTimeWord = 0;
    bool eraseKeepsEnabled = false; // faulty firmware: ERASE UNIT leaves security enabled
};

// Everything that makes one simulated drive, readable from a small text file
// of "key = value" lines; '#' starts a comment line, "..." keeps blanks.
//   model, serial, firmware, product_marker   texts (40, 20, 8, 14 bytes at most)
//   vendor_byte, sectors, sata_speed          numbers, decimal or 0x hexadecimal
//   trim, smart_enabled                       yes/no
//   security_supported, security_enabled, security_locked, security_frozen   yes/no
//   security_level                            high or maximum
//   password, master_password                 up to 32 bytes; master_password_id
//   erase_minutes                             normal security erase time (word 89)
//   erase_time_word, enhanced_erase_time_word words 89 and 90 as they are (numbers)
//   erase_keeps_security                      yes/no: a faulty drive whose ERASE UNIT succeeds
//                                             but leaves security enabled
//   attr = id,flags,current,worst,raw[,vendor]   one line per SMART attribute
//   threshold = id,threshold                  one line per SMART threshold
//   fd_page = hex bytes (repeatable), fd_page_fill = byte for the rest
//   max_firmware_size                         bytes DOWNLOAD MICROCODE may fill
//   reject = ata:B0/D8      the drive aborts the command (see CommandMatcher)
//   timeout = ata:EC [ms]   the command runs into its timeout
//   bad_sectors = 100-107   reads of these LBAs fail with an uncorrectable error
// The files under drives/ are examples.
struct DriveDescription {
    std::string model;         // up to 40 characters
    std::string serial;        // up to 20 characters
    std::string firmware;      // up to 8 characters
    uint8_t vendorByte = 0;    // low byte of IDENTIFY word 129
    std::string productMarker; // up to 14 bytes at IDENTIFY bytes 480-493
    uint64_t sectors = 0;      // user-addressable 512-byte sectors
    unsigned sataSpeed = 3;    // 1 Gen1, 2 Gen2, 3 Gen3
    bool trim = true;
    bool smartEnabled = true;
    SecuritySetup security;
    std::vector<SmartAttribute> attributes; // at most 30
    std::vector<SmartThreshold> thresholds; // at most 30
    std::vector<uint8_t> fdPage;            // start of the vendor FD page
    uint8_t fdFill = 0;                     // the rest of the page
    uint64_t maxFirmwareBytes = 4u << 20;   // largest firmware the drive takes
    std::vector<Injection> injections;
    std::vector<SectorRange> badSectors;
};

// On failure *error names the line and the fault and *out is left alone.
bool parseDriveDescription(const std::string& text, DriveDescription* out, std::string* error);
bool loadDriveDescription(const std::string& path, DriveDescription* out, std::string* error);

} // namespace simdrive
