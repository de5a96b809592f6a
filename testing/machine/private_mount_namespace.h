#pragma once

#include <QString>

namespace testing {

// Moves the calling process into a mount namespace of its own whose mounts
// do not reach the machine. Call it from main() before any thread or child
// starts: the bus, polkitd and the service started later share it, nobody
// else sees its mounts, and they vanish with its last process, also when a
// test dies. False, with *error, when the process cannot have one.
bool enterPrivateMountNamespace(QString* error);

} // namespace testing
