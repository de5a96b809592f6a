#pragma once

#include "sim_drive.h"

#include <string>

typedef struct _UMockdevIoctlBase UMockdevIoctlBase;

namespace simdrive {

// One drive of a testbed and the umockdev handler that serves its node.
struct DriveSlot {
    DriveSlot(const std::string& name, const DriveDescription& description, const DriveFiles& files);
    ~DriveSlot();
    DriveSlot(const DriveSlot&) = delete;
    DriveSlot& operator=(const DriveSlot&) = delete;

    std::string name;
    SimDrive drive;
    UMockdevIoctlBase* handler;
};

} // namespace simdrive
