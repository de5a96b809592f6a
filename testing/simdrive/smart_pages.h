#pragma once

#include "ata_taskfile.h"
#include "drive_description.h"

#include <vector>

namespace simdrive {

// The SMART READ DATA sector: revision, 30 attribute slots of 12 bytes from
// byte 2, the off-line and capability fields, checksum in byte 511.
Sector buildSmartDataPage(const std::vector<SmartAttribute>& attributes);
// The SMART READ THRESHOLDS sector: revision, 30 slots {id, threshold, 10
// reserved bytes} from byte 2, checksum in byte 511.
Sector buildSmartThresholdPage(const std::vector<SmartThreshold>& thresholds);
// True when an attribute's current value has fallen to its non-zero threshold.
bool smartThresholdExceeded(const std::vector<SmartAttribute>& attributes,
                            const std::vector<SmartThreshold>& thresholds);
// Sets byte 511 so that all 512 bytes add up to 0 modulo 256.
void setSectorChecksum(Sector* sector);

} // namespace simdrive
