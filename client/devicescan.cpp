/*
 * Two thread entry points fill the DeviceManager registry through the disk service. scanDevice
 * records the system disk, reads every listed disk and tells the host when it is done.
 * scanDeviceSpecific drains the host's arrival queue one name at a time.
 */
#include "devicescan.h"

#include "devicemanager.h"
#include "devicescanhost.h"
#include "diskinterface.h"
#include "protocoltype.h"

#include <vector>

namespace {

const int kIdentifySize = 512;

} // namespace

void scanDevice(QObject* window)
{
    DeviceScanHost* host = qobject_cast<DeviceScanHost*>(window);
    if (host == nullptr)
        return;
    DiskInterface* service = DiskInterface::GetInstance();
    DeviceManager::Instance()->setSystemDisk(service->getSystemdisk());
    std::vector<DiskInfo> disks;
    service->scanDisk(disks, 0, SELECT_SCSI_ATA_TYPE);
    DeviceManager::Instance()->scanFinish(disks);
    host->emitScanFinsh();
}

void scanDeviceSpecific(QObject* window)
{
    DeviceScanHost* host = qobject_cast<DeviceScanHost*>(window);
    if (host == nullptr)
        return;
    // The loop stops at the first empty name, so disks queued while it runs are scanned in the
    // same call.
    for (QString name = host->inDeviceName(); !name.isEmpty(); name = host->inDeviceName()) {
        // listable means at least 512 bytes of identify data came back.
        const bool listable =
            DiskInterface::GetInstance()->getIdentify(name, SELECT_SCSI_ATA_TYPE).size() >= kIdentifySize;
        DiskInfo info;
        info.name = name.toStdString();
        info.init(SELECT_SCSI_TYPE); // a disk without usable identify data is still registered
        DeviceManager::Instance()->scanFinish(info);
        host->arrivalScanned(name, listable);
    }
}
