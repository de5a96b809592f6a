/*
 * Keeps one process-wide registry of disk records keyed by name, plus the current and system disk
 * names, all guarded by one mutex. The scan functions build Device records from DiskInfo outside
 * the lock and merge them in under it. Readers get raw pointers or copies of the map's values.
 * Records taken out by remove() or replaced by a scan move to retired instead of being deleted,
 * which keeps every pointer already handed out usable.
 */
#include "devicemanager.h"

DeviceManager* DeviceManager::Instance()
{
    // Also right when another file's static initialisation asks first.
    static DeviceManager* const manager = new DeviceManager;
    return manager;
}

// Created during static initialisation, before main() runs; never deleted.
DeviceManager* DeviceManager::instance = DeviceManager::Instance();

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
    std::lock_guard<std::mutex> lock(mutex);
    // Empty when no system disk was recorded, or when that name is not registered (for instance
    // after remove() of it).
    return !systemDisk.isEmpty() && devices.contains(systemDisk) ? systemDisk : QString();
}

void DeviceManager::setSystemDisk(const QString& name)
{
    std::lock_guard<std::mutex> lock(mutex);
    systemDisk = name;
}

QList<Device*> DeviceManager::allDevice() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return devices.values();
}

Device* DeviceManager::getDevice(QString name) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return devices.value(name, nullptr);
}

bool DeviceManager::remove(const QString& name)
{
    std::lock_guard<std::mutex> lock(mutex);
    // take() both finds and unlinks the entry; an absent name gives nullptr, so the call returns
    // false and changes nothing.
    Device* device = devices.take(name);
    if (!device)
        return false;
    retired.push_back(device);
    return true;
}

void DeviceManager::scanFinish(const std::vector<DiskInfo>& infos)
{
    QMap<QString, Device*> scanned;
    std::vector<Device*> replaced;
    for (const DiskInfo& info : infos) {
        Device* device = new Device(info);
        // When a name repeats within infos, the later record wins and the earlier one is retired
        // with the others.
        if (Device* old = scanned.value(device->name(), nullptr))
            replaced.push_back(old);
        scanned.insert(device->name(), device);
    }
    // The records are built before locking, so readers wait only for the merge. Example: registry
    // {sda, sdb}, scan [sda, sdc]: the old sda is retired, the new sda and sdc go in, and sdb
    // stays.
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = scanned.constBegin(); it != scanned.constEnd(); ++it) {
        if (Device* old = devices.value(it.key(), nullptr))
            replaced.push_back(old);
        devices.insert(it.key(), it.value());
    }
    retired.insert(retired.end(), replaced.begin(), replaced.end());
}

void DeviceManager::scanFinish(const DiskInfo& info)
{
    Device* device = new Device(info);
    std::lock_guard<std::mutex> lock(mutex);
    if (Device* old = devices.value(device->name(), nullptr))
        retired.push_back(old);
    devices.insert(device->name(), device);
}
