// Firmware download. Not built yet: answers its failure value after the
// caller check.
#include "dbus.h"

#include "authorization.h"
#include "servicelog.h"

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
