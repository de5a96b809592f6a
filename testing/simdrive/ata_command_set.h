#pragma once

#include <cstdint>

namespace simdrive {

// How an ATA command moves data, by the ATA command set.
enum class AtaDataClass { NonData, PioIn, PioOut, DmaIn, DmaOut };

struct AtaCommandInfo {
    AtaDataClass dataClass = AtaDataClass::NonData;
    bool lba48 = false; // a 48-bit command: reads the upper register halves
};

// The commands this drive implements; false for any other command/feature.
bool lookupAtaCommand(uint8_t command, uint8_t feature, AtaCommandInfo* out);

// Whether a pass-through PROTOCOL value (with T_DIR for DMA) may carry a
// command of the given class.
bool protocolCarries(uint8_t protocol, bool directionIn, AtaDataClass dataClass);

} // namespace simdrive
