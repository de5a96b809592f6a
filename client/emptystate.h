#pragma once

#include "readaccess.h"

// Why the disk row is empty, as the window tells the user.
enum class EmptyState {
    None,         // disks are listed: nothing to explain
    NoService,    // the service is not installed, not running, or failed the call
    ReadsRefused, // polkit refuses this session the read action
    NoDisk,       // the service answered: no disk it can work on
};

// Decides from what the bus told: whether the service's name is owned or
// activatable, whether the disk list call ended in a bus error, polkit's
// answer for the read action, and whether the disk row is empty. A refusal
// is named before a failed call, since the service refuses a read with a
// bus error.
EmptyState emptyState(bool serviceOnBus, bool listCallFailed, ReadAccess access, bool listEmpty);

// Asks the bus, polkit and the service, and decides for an empty disk row.
// Blocks on the bus: never on the GUI thread.
EmptyState probeEmptyState();
