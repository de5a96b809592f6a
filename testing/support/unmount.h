#pragma once

#include <QString>

namespace testing {

// Unmounts path. A loop device that another process (the udev daemon, for
// one) still holds lets go of its file only when that one closes it, so a
// busy file system is tried again for a while and finally detached lazily.
bool unmount(const QString& path);

} // namespace testing
