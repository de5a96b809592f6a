// Methods whose work is not built yet. They are registered with their final
// names and signatures, check the caller like the finished methods will, and
// answer their failure value.
#include "dbus.h"

#include "authorization.h"
#include "servicelog.h"

// Answers an empty array whether or not the caller passes the read check; the check only decides
// whether a refusal line is logged.
QByteArray dbus::getIdentify(QString devname, int protocoltype)
{
    Q_UNUSED(devname);
    Q_UNUSED(protocoltype);
    if (!callerAuthorized(MORVIK_ACTION_READ))
        service_log(LOG_WARNING, "getidentify AUTHOR_FAILED '%d'", 6);
    return QByteArray();
}

// Only the modify check decides the answer: 6 when it refuses, as securityErase, updateFW,
// diskScan and diskScanStop also answer, else 5; the password is neither read nor logged.
int dbus::setPassword(QString devname, QString pwd, int protocltype)
{
    Q_UNUSED(devname);
    Q_UNUSED(pwd);
    Q_UNUSED(protocltype);
    if (!callerAuthorized(MORVIK_ACTION_MODIFY)) {
        service_log(LOG_WARNING, "setPassword AUTHOR_FAILED '%d'", 0);
        return 6;
    }
    return 5;
}

int dbus::securityErase(QString devname, QString pwd, int protocltype)
{
    Q_UNUSED(devname);
    Q_UNUSED(pwd);
    Q_UNUSED(protocltype);
    if (!callerAuthorized(MORVIK_ACTION_MODIFY)) {
        service_log(LOG_WARNING, "securityErase AUTHOR_FAILED '%d'", 0);
        return 6;
    }
    return 7;
}

// Logs the device name and protocol before the check, so each call leaves a line even when
// refused; the answer is empty either way.
QByteArray dbus::getSamrtd0(QString devname, int protocltype)
{
    service_log(LOG_WARNING, "getSamrtd0 devname '%s', ptltype '%d'", devname.toUtf8().constData(), protocltype);
    if (!callerAuthorized(MORVIK_ACTION_READ))
        service_log(LOG_WARNING, "getSamrtd0 AUTHOR_FAILED '%d'", 0);
    return QByteArray();
}

QByteArray dbus::getSamrtd1(QString devname, int protocltype)
{
    service_log(LOG_WARNING, "getSamrtd1 devname '%s', ptltype '%d'", devname.toUtf8().constData(), protocltype);
    if (!callerAuthorized(MORVIK_ACTION_READ))
        service_log(LOG_WARNING, "getSamrtd1 AUTHOR_FAILED '%d'", 0);
    return QByteArray();
}

// Refusal gives the same 6 as the other modify methods, else 14; neither the path nor the device
// is touched.
int dbus::updateFW(QString devname, QString fwpath, int protocltype)
{
    Q_UNUSED(devname);
    Q_UNUSED(fwpath);
    Q_UNUSED(protocltype);
    if (!callerAuthorized(MORVIK_ACTION_MODIFY)) {
        service_log(LOG_WARNING, "updateFW AUTHOR_FAILED");
        return 6;
    }
    return 14;
}

int dbus::diskScan(QString devname, bool isquick, int cubenumbers)
{
    Q_UNUSED(devname);
    Q_UNUSED(isquick);
    Q_UNUSED(cubenumbers);
    if (!callerAuthorized(MORVIK_ACTION_MODIFY)) {
        service_log(LOG_WARNING, "diskScan AUTHOR_FAILED");
        return 6;
    }
    return 17;
}

// Takes no device, and its refusal line carries the diskScan name, so the log shows both under one
// name.
int dbus::diskScanStop()
{
    if (!callerAuthorized(MORVIK_ACTION_MODIFY)) {
        service_log(LOG_WARNING, "diskScan AUTHOR_FAILED");
        return 6;
    }
    return 21;
}

// An empty list for every caller; a refused caller differs only by its log line.
QStringList dbus::getDisklist()
{
    if (!callerAuthorized(MORVIK_ACTION_READ))
        service_log(LOG_WARNING, "getDisklist AUTHOR_FAILED ");
    return QStringList();
}

// The one method here with no caller check: it answers an empty string to anyone.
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
