#pragma once

#include "devicemanager.h"

namespace testing {

// Takes every disk out of the client library's device registry (a full scan
// adds to it, it never empties it). For tests that link the client library.
inline void forgetAllDisks()
{
    DeviceManager* registry = DeviceManager::Instance();
    for (Device* device : registry->allDevice())
        registry->remove(device->name());
}

} // namespace testing
