#include "private_mount_namespace.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <sched.h>

namespace testing {

bool enterPrivateMountNamespace(QString* error)
{
    if (::unshare(CLONE_NEWNS) != 0) {
        *error = QStringLiteral("unshare(CLONE_NEWNS): %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Without this, mounts made here would still propagate to the machine.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *error = QStringLiteral("making / private: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

} // namespace testing
