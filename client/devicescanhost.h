#pragma once

#include <QObject>
#include <QString>

// What the device scans need from the object they run for (the main window):
// a QObject that implements this interface and declares it with
// Q_INTERFACES(DeviceScanHost), so the scans find it with qobject_cast.
class DeviceScanHost
{
public:
    virtual ~DeviceScanHost() = default;

    // The next disk that arrived and waits for its scan, taken off the
    // waiting list; empty when none waits (ArrivalQueue::take does this).
    virtual QString inDeviceName() = 0;
    // Emits the host's scanFinsh() signal: the full scan has filled the
    // registry. Called on the scan thread.
    virtual void emitScanFinsh() = 0;
    // The arrival scan has registered the disk; listable when its identify
    // data could be read through SCSI/ATA pass-through, as the disk list
    // wants it. Called on the scan thread.
    virtual void arrivalScanned(const QString& name, bool listable)
    {
        Q_UNUSED(name);
        Q_UNUSED(listable);
    }
};

#define DeviceScanHost_iid "com.velta.morvik.DeviceScanHost"
Q_DECLARE_INTERFACE(DeviceScanHost, DeviceScanHost_iid)
