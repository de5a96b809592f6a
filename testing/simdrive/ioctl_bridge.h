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
    // Requests the drive model does not answer run on the node's real block
    // device (set when the node is one) instead of failing with ENOTTY.
    bool passUnknownRequests = false;
};

// A handler that runs every request on the node's real block device: for
// partition nodes of a drive whose blocks are real. Unref it after use.
UMockdevIoctlBase* newPassThroughHandler();

} // namespace simdrive
