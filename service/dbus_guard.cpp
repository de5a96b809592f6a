// The guard of the authorized methods: polkit's answer without waiting for
// it, the delayed reply, and whether a disk is in use.
#include "dbus.h"

#include "DiskErrorScan.h"
#include "policykithelper.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>

void dbus::authorize(const char* actionId, std::function<void(bool)> answer)
{
    PolicyKitHelper::instance()->checkAuthorization(QString::fromLatin1(actionId), message().service(), this,
                                                    std::move(answer));
}

dbus::DelayedReply dbus::delayReply()
{
    setDelayedReply(true);
    return DelayedReply{connection(), message()};
}

void dbus::sendReply(const DelayedReply& reply, const QVariant& value)
{
    reply.connection.send(reply.call.createReply(value));
}

bool dbus::diskInUse(const QString& devname, Use use) const
{
    if (m_diskWork.inUse(devname))
        return true;
    // A scan only reads blocks: other reads may go on beside it.
    return use == Use::Changes && m_diskErrorScan->busy()
        && DiskWork::diskKey(m_scanDisk) == DiskWork::diskKey(devname);
}

qint64 dbus::callerUid() const
{
    const QDBusConnectionInterface* bus = connection().interface();
    if (!calledFromDBus() || !bus)
        return -1;
    const QDBusReply<uint> uid = bus->serviceUid(message().service());
    return uid.isValid() ? qint64(uid.value()) : -1;
}
