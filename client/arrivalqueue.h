#pragma once

#include <QObject>
#include <QString>

#include <deque>
#include <mutex>

class Thread;

// The disks that arrived and wait for their scan, with the thread that runs
// scanDeviceSpecific for them. Disks arriving while a scan runs are queued
// and scanned next, none is lost. The host's inDeviceName() answers take().
// Lives in the GUI thread; take() is called on the scan thread.
class ArrivalQueue : public QObject
{
    Q_OBJECT

public:
    // scanHost is the DeviceScanHost that scanDeviceSpecific runs for.
    explicit ArrivalQueue(QObject* scanHost, QObject* parent = nullptr);
    // Drops what still waits and joins a running scan.
    ~ArrivalQueue() override;

    // Queues the disk and starts the scan thread unless it runs.
    void add(const QString& name);
    // The next waiting disk, removed from the queue; empty when none waits.
    QString take();
    bool isEmpty() const;
    bool isScanning() const;

private slots:
    void slotScanEnded();

private:
    mutable std::mutex m_mutex;
    std::deque<QString> m_names;
    Thread* m_scanThread;
};
