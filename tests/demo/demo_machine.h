#pragma once

#include "servicerig.h"
#include "sim_testbed.h"

#include <QProcessEnvironment>
#include <QString>

#include <memory>

// A machine without SATA disks made to look like one with them: simulated
// drives under a umockdev testbed, one of them holding the root file system,
// and the real morvik-service running in front of them on a private system
// bus with the real polkitd. Drives can be plugged in and pulled out while
// the service runs. The service is stopped before the drives go.
class DemoMachine
{
public:
    DemoMachine();
    ~DemoMachine();
    DemoMachine(const DemoMachine&) = delete;
    DemoMachine& operator=(const DemoMachine&) = delete;

    // Adds /dev/<name> from a drive description of tests/demo/drives.
    bool addDrive(const QString& name, const QString& description);
    // Makes /dev/<name>1 the root file system that df reports.
    bool setSystemDisk(const QString& name);
    bool start();
    void stop();

    // Hot-plug: adds the drive and sends its arrival event to the service /
    // sends the removal event of a drive.
    bool plugIn(const QString& name, const QString& description);
    bool pullOut(const QString& name);
    // A drive pulled out earlier is announced again.
    bool plugInAgain(const QString& name) { return sendEvent("add", name); }

    QString busAddress() const { return m_rig.busAddress(); }
    QProcessEnvironment clientEnvironment() const { return m_rig.clientEnvironment(); }
    ServiceRig& rig() { return m_rig; }
    QString error() const { return m_error; }

    // The folder of the sample drive descriptions.
    static QString drivePath(const QString& file);

private:
    bool sendEvent(const char* action, const QString& name);

    std::unique_ptr<simdrive::SimTestbed> m_testbed;
    ServiceRig m_rig;
    QString m_eventSocket;
    QString m_error;
};
