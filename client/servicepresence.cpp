/*
 * Checks first whether the service's bus name has an owner. Only when it has none, or the query
 * fails, it looks for the name among the names the bus daemon can activate.
 */
#include "servicepresence.h"

#include "guithreadcheck.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QString>
#include <QStringList>

namespace {

const char kServiceName[] = "com.velta.morvik.dbus";

} // namespace

bool serviceOnBus()
{
    checkNotOnGuiThread("serviceOnBus");
    const QDBusConnection bus = QDBusConnection::systemBus();
    QDBusConnectionInterface* daemon = bus.interface();
    if (!bus.isConnected() || daemon == nullptr)
        return false;
    const QString name = QString::fromLatin1(kServiceName);
    const QDBusReply<bool> owned = daemon->isServiceRegistered(name);
    // An invalid reply is treated like a name with no owner, so the activatable list still
    // decides.
    if (owned.isValid() && owned.value())
        return true;
    const QDBusReply<QStringList> activatable = daemon->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(name);
}
