/*
 * addDrive builds each drive's description from the healthy sample plus the requested firmware,
 * marker and extra lines, and registers it with the testbed. start launches the service rig with
 * the testbed's environment and exports the rig's bus address as this process's system bus.
 * Teardown stops the rig before the testbed is freed.
 */
#include "netflashrig.h"

#include "drive_description.h"
#include "testbed_environment.h"

#include <QFile>
#include <QProcessEnvironment>

#ifndef NETFLASH_DRIVES_DIR
#error "NETFLASH_DRIVES_DIR must name the sample drive descriptions"
#endif

NetflashRig::NetflashRig()
    : m_testbed(new simdrive::SimTestbed)
{
}

NetflashRig::~NetflashRig()
{
    stop();
    m_testbed.reset();
}

bool NetflashRig::addDrive(const std::string& name, const std::string& firmware, const std::string& marker,
                           const std::string& extraLines)
{
    QFile sample(QStringLiteral(NETFLASH_DRIVES_DIR "/healthy.drive"));
    if (!sample.open(QIODevice::ReadOnly)) {
        m_error = sample.errorString();
        return false;
    }
    const std::string text = sample.readAll().toStdString() + "\nfirmware = " + firmware + "\nproduct_marker = " + marker
                             + "\n" + extraLines + "\n";
    simdrive::DriveDescription description;
    std::string error;
    // Any of the three failures is reported with the drive name in front; when only the testbed is
    // invalid, the error text after the name is empty.
    if (!simdrive::parseDriveDescription(text, &description, &error) || !m_testbed->isValid()
        || m_testbed->addDrive(name, description, &error) == nullptr) {
        m_error = QString::fromStdString(name + ": " + error);
        return false;
    }
    return true;
}

bool NetflashRig::start()
{
    const QProcessEnvironment env = simdrive::testbedEnvironment(*m_testbed);
    if (!m_rig.start(env)) {
        m_error = QStringLiteral("the bus, polkitd or the service did not start");
        return false;
    }
    // Changes the environment of the whole test process, so clients created after this reach the
    // rig's bus as the system bus.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_rig.busAddress().toUtf8());
    return true;
}

void NetflashRig::stop()
{
    m_rig.stop();
}

simdrive::SimDrive* NetflashRig::drive(const std::string& name) const
{
    return m_testbed->drive(name);
}
