#pragma once

#include "device.h"

#include <QList>
#include <QMap>
#include <QString>

#include <mutex>
#include <vector>

// The registry of known disks, keyed by device path. The scan threads fill
// it while the GUI thread reads it, so every access takes the lock. Device
// records are never freed, so pointers handed out stay valid after their
// entry is removed or replaced.
class DeviceManager
{
public:
    static DeviceManager* Instance();

    int deviceCount() const;
    QString currentDevice() const;
    void setCurrentDevice(QString name);
    // The system disk as the start-up scan learnt it from the service, when
    // it is registered. Asks nothing: callable on the GUI thread.
    QString systemDevice() const;
    // Records the service's name of the system disk (the start-up scan does,
    // off the GUI thread); it does not change while the program runs.
    void setSystemDisk(const QString& name);
    QList<Device*> allDevice() const;
    Device* getDevice(QString name) const;
    bool remove(const QString& name);
    // Registers the scanned disks, replacing entries of the same names. Disks
    // registered otherwise (arrived while the scan ran) stay.
    void scanFinish(const std::vector<DiskInfo>& infos);
    // Adds one disk, replacing an entry of the same name.
    void scanFinish(const DiskInfo& info);

private:
    DeviceManager() = default;
    DeviceManager(const DeviceManager&) = delete;
    DeviceManager& operator=(const DeviceManager&) = delete;

    static DeviceManager* instance;

    mutable std::mutex mutex;
    QMap<QString, Device*> devices;
    // Records removed or replaced in the registry: kept, never freed.
    std::vector<Device*> retired;
    QString current;
    QString systemDisk;
};
