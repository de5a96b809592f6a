// Surface scans. Not built yet: each answers its failure value after the
// caller check.
#include "dbus.h"

#include "authorization.h"
#include "servicelog.h"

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

int dbus::diskScanStop()
{
    if (!callerAuthorized(MORVIK_ACTION_MODIFY)) {
        service_log(LOG_WARNING, "diskScan AUTHOR_FAILED");
        return 6;
    }
    return 21;
}
