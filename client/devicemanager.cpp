#include "devicemanager.h"

#include "diskinterface.h"

DeviceManager *DeviceManager::Instance()
{
    // Also right when another file's static initialisation asks first.
    static DeviceManager *const manager = new DeviceManager;
    return manager;
}

// Created during static initialisation, before main() runs; never deleted.
DeviceManager *DeviceManager::instance = DeviceManager::Instance();

int DeviceManager::deviceCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return devices.size();
}

QString DeviceManager::currentDevice() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return current;
}

void DeviceManager::setCurrentDevice(QString name)
{
    std::lock_guard<std::mutex> lock(mutex);
    current = name;
}

QString DeviceManager::systemDevice() const
{
    // Asked before locking: the call blocks until the service answers.
    const QString name = DiskInterface::GetInstance()->getSystemdisk();
    std::lock_guard<std::mutex> lock(mutex);
    return devices.contains(name) ? name : QString();
}

QList<Device *> DeviceManager::allDevice() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return devices.values();
}

Device *DeviceManager::getDevice(QString name) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return devices.value(name, nullptr);
}

bool DeviceManager::remove(const QString &name)
{
    std::lock_guard<std::mutex> lock(mutex);
    return devices.remove(name) > 0;
}

void DeviceManager::scanFinish(const std::vector<DiskInfo> &infos)
{
    QMap<QString, Device *> scanned;
    for (const DiskInfo &info : infos) {
        Device *device = new Device(info);
        scanned.insert(device->name(), device);
    }
    std::lock_guard<std::mutex> lock(mutex);
    devices = scanned;
}

void DeviceManager::scanFinish(const DiskInfo &info)
{
    Device *device = new Device(info);
    std::lock_guard<std::mutex> lock(mutex);
    devices.insert(device->name(), device);
}
