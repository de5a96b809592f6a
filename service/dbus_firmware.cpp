// Firmware download: a raw ".bin" file or a structured ".sfb" image is sent
// to the drive with DOWNLOAD MICROCODE.
#include "dbus.h"

#include "UpdateFW.h"
#include "authorization.h"
#include "result_codes.h"

namespace {

int upgradeFirmware(const QString& devname, const QString& fwpath, int protocltype)
{
    UpdateFW update;
    const std::string device = devname.toUtf8().toStdString();
    update.setDevName(device);
    update.setFwPath(fwpath.toUtf8().toStdString());
    update.setptltype(protocltype);
    return update.Upgrade(device) == FIRMWARE_OK ? SERVICE_OK : SERVICE_FIRMWARE_UPGRADE_FAILED;
}

} // namespace

int dbus::updateFW(QString devname, QString fwpath, int protocltype)
{
    // Minutes of DOWNLOAD MICROCODE pieces: on a worker, with the disk in use.
    const Guard guard =
        Guard::changes("updateFW", MORVIK_ACTION_MODIFY, refusal_line("updateFW AUTHOR_FAILED"), devname);
    return guarded(guard, int(SERVICE_NOT_AUTHORIZED), int(SERVICE_DISK_BUSY),
                   [devname, fwpath, protocltype] { return upgradeFirmware(devname, fwpath, protocltype); });
}
