#ifndef ENUMERATION_FIXTURE_NAMESPACE_H
#define ENUMERATION_FIXTURE_NAMESPACE_H

#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

// Moves the calling process into a mount namespace of its own whose mounts do
// not propagate to the machine. Call before any thread or child starts: the
// bus, polkitd and the service started later share it, nobody else sees its
// mounts, and they vanish when the last process in it ends.
bool enter_private_mount_namespace(QString *error);

// An overlay over /dev inside the private namespace, so that block-device
// nodes with the names of the simulated disks (sda, sda1, ...) can be made
// without touching the machine's /dev.
class DevOverlay
{
public:
    DevOverlay();
    ~DevOverlay();
    bool isMounted() const { return m_mounted; }
    QString error() const { return m_error; }

    bool addBlockNode(const QString &name, dev_t device);
    void removeNode(const QString &name);

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    bool m_tmpfs = false;
    bool m_realBound = false;
    QString m_error;
};

#endif
