// Firmware download: a raw ".bin" file or a structured ".sfb" image is sent
// to the drive with DOWNLOAD MICROCODE.
#include "dbus.h"

#include "UpdateFW.h"
#include "authorization.h"
#include "result_codes.h"
#include "servicelog.h"

int dbus::updateFW(QString devname, QString fwpath, int protocltype)
{
    UpdateFW update;
    const std::string device = devname.toUtf8().toStdString();
    update.setDevName(device);
    update.setFwPath(fwpath.toUtf8().toStdString());
    update.setptltype(protocltype);
    if (!callerAuthorized(MORVIK_ACTION_MODIFY)) {
        service_log(LOG_WARNING, "updateFW AUTHOR_FAILED");
        return SERVICE_NOT_AUTHORIZED;
    }
    return update.Upgrade(device) == FIRMWARE_OK ? SERVICE_OK : SERVICE_FIRMWARE_UPGRADE_FAILED;
}
