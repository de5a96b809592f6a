#pragma once

// Whether the disk service can answer on the system bus: its name has an
// owner, or the bus can start it (an activation file names it). False also
// when there is no system bus. Blocks on the bus: never on the GUI thread.
bool serviceOnBus();
