// Disk list, system disk, partitions and system information. Not built yet:
// each answers its failure value after the caller check.
#include "dbus.h"

#include "authorization.h"
#include "servicelog.h"

QStringList dbus::getDisklist()
{
    if (!callerAuthorized(MORVIK_ACTION_READ))
        service_log(LOG_WARNING, "getDisklist AUTHOR_FAILED ");
    return QStringList();
}

QString dbus::getSysdiskname()
{
    return QString();
}

QByteArray dbus::getSysteminfo(QString sysdevname)
{
    Q_UNUSED(sysdevname);
    if (!callerAuthorized(MORVIK_ACTION_READ))
        service_log(LOG_WARNING, "getSysteminfo AUTHOR_FAILED");
    return QByteArray();
}

QByteArray dbus::getDiskinfo(QString devname)
{
    Q_UNUSED(devname);
    if (!callerAuthorized(MORVIK_ACTION_READ))
        service_log(LOG_WARNING, "getDiskinfo AUTHOR_FAILED");
    return QByteArray();
}
