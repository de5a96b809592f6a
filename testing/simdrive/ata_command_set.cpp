#include "ata_command_set.h"

#include "sat_decoder.h"

namespace simdrive {

namespace {

struct Entry {
    uint8_t command;
    AtaDataClass dataClass;
    bool lba48;
};

// SMART (B0h) and DOWNLOAD MICROCODE (92h) depend on the feature and are
// handled in lookupAtaCommand.
constexpr Entry kCommands[] = {
    {0xEC, AtaDataClass::PioIn, false},   // IDENTIFY DEVICE
    {0xFD, AtaDataClass::DmaIn, false},   // vendor: FD information page
    {0xC8, AtaDataClass::DmaIn, false},   // READ DMA
    {0x25, AtaDataClass::DmaIn, true},    // READ DMA EXT
    {0xCA, AtaDataClass::DmaOut, false},  // WRITE DMA
    {0x35, AtaDataClass::DmaOut, true},   // WRITE DMA EXT
    {0x20, AtaDataClass::PioIn, false},   // READ SECTORS
    {0x24, AtaDataClass::PioIn, true},    // READ SECTORS EXT
    {0x30, AtaDataClass::PioOut, false},  // WRITE SECTORS
    {0x34, AtaDataClass::PioOut, true},   // WRITE SECTORS EXT
    {0x2F, AtaDataClass::PioIn, true},    // READ LOG EXT
    {0x3F, AtaDataClass::PioOut, true},   // WRITE LOG EXT
    {0xF1, AtaDataClass::PioOut, false},  // SECURITY SET PASSWORD
    {0xF2, AtaDataClass::PioOut, false},  // SECURITY UNLOCK
    {0xF3, AtaDataClass::NonData, false}, // SECURITY ERASE PREPARE
    {0xF4, AtaDataClass::PioOut, false},  // SECURITY ERASE UNIT
    {0xF5, AtaDataClass::NonData, false}, // SECURITY FREEZE LOCK
    {0xF6, AtaDataClass::PioOut, false},  // SECURITY DISABLE PASSWORD
    {0xE7, AtaDataClass::NonData, false}, // FLUSH CACHE
    {0xEA, AtaDataClass::NonData, true},  // FLUSH CACHE EXT
};

bool lookupSmart(uint8_t feature, AtaCommandInfo* out)
{
    switch (feature) {
    case 0xD0: // READ DATA
    case 0xD1: // READ ATTRIBUTE THRESHOLDS
        out->dataClass = AtaDataClass::PioIn;
        return true;
    case 0xD8: // ENABLE OPERATIONS
    case 0xD9: // DISABLE OPERATIONS
    case 0xDA: // RETURN STATUS
        out->dataClass = AtaDataClass::NonData;
        return true;
    default:
        return false;
    }
}

} // namespace

bool lookupAtaCommand(uint8_t command, uint8_t feature, AtaCommandInfo* out)
{
    AtaCommandInfo info;
    if (command == 0xB0) {
        if (!lookupSmart(feature, &info))
            return false;
    } else if (command == 0x92) {
        // DOWNLOAD MICROCODE: activation (0Fh) moves no data
        info.dataClass = feature == 0x0F ? AtaDataClass::NonData : AtaDataClass::PioOut;
    } else {
        bool found = false;
        for (const Entry& e : kCommands) {
            if (e.command == command) {
                info.dataClass = e.dataClass;
                info.lba48 = e.lba48;
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    *out = info;
    return true;
}

bool protocolCarries(uint8_t protocol, bool directionIn, AtaDataClass dataClass)
{
    switch (dataClass) {
    case AtaDataClass::NonData:
        return protocol == kSatNonData;
    case AtaDataClass::PioIn:
        return protocol == kSatPioDataIn;
    case AtaDataClass::PioOut:
        return protocol == kSatPioDataOut;
    case AtaDataClass::DmaIn:
        return protocol == kSatUdmaDataIn || (protocol == kSatDma && directionIn);
    case AtaDataClass::DmaOut:
        return protocol == kSatUdmaDataOut || (protocol == kSatDma && !directionIn);
    }
    return false;
}

} // namespace simdrive
