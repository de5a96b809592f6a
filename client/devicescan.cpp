#include "devicescan.h"

#include "devicemanager.h"
#include "devicescanhost.h"
#include "diskinterface.h"
#include "protocoltype.h"

#include <vector>

void scanDevice(QObject* window)
{
    DeviceScanHost* host = qobject_cast<DeviceScanHost*>(window);
    if (host == nullptr)
        return;
    std::vector<DiskInfo> disks;
    DiskInterface::GetInstance()->scanDisk(disks, 0, SELECT_SCSI_ATA_TYPE);
    DeviceManager::Instance()->scanFinish(disks);
    host->emitScanFinsh();
}

void scanDeviceSpecific(QObject* window)
{
    DeviceScanHost* host = qobject_cast<DeviceScanHost*>(window);
    if (host == nullptr)
        return;
    for (QString name = host->inDeviceName(); !name.isEmpty(); name = host->inDeviceName()) {
        DiskInfo info;
        info.name = name.toStdString();
        info.init(SELECT_SCSI_TYPE); // a disk without usable identify data is still listed
        DeviceManager::Instance()->scanFinish(info);
    }
}
