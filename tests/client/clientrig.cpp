/*
 * Sets up a simulated-drive testbed and wraps the service rig around it. addDrive either parses a
 * description text or takes one already parsed, then registers it with the testbed. start launches
 * the rig with an environment built from the testbed and points this process's system bus at the
 * rig's bus. Failing steps store a message for error() rather than throwing.
 */
#include "clientrig.h"

#include "drive_description.h"
#include "testbed_environment.h"

#include <QProcessEnvironment>

ClientRig::ClientRig()
    : m_testbed(new simdrive::SimTestbed)
{
}

ClientRig::~ClientRig()
{
    // The service is stopped before the testbed is reset, so it never runs without its drives.
    stop();
    m_testbed.reset();
}

bool ClientRig::addDrive(const std::string &name, const std::string &description)
{
    simdrive::DriveDescription parsed;
    std::string error;
    if (!simdrive::parseDriveDescription(description, &parsed, &error)) {
        m_error = QString::fromStdString(name + ": " + error);
        return false;
    }
    return addDrive(name, parsed);
}

bool ClientRig::addDrive(const std::string &name, const simdrive::DriveDescription &description)
{
    std::string error;
    // When the testbed is invalid, error stays empty and the message reads only "name: ".
    if (!m_testbed->isValid() || m_testbed->addDrive(name, description, &error) == nullptr) {
        m_error = QString::fromStdString(name + ": " + error);
        return false;
    }
    return true;
}

simdrive::SimDrive *ClientRig::drive(const std::string &name) const
{
    return m_testbed->drive(name);
}

bool ClientRig::start()
{
    const QProcessEnvironment env = simdrive::testbedEnvironment(*m_testbed);
    if (!m_rig.start(env)) {
        m_error = QStringLiteral("the bus, polkitd or the service did not start");
        return false;
    }
    // Read by the first QDBusConnection::systemBus() of this process.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_rig.busAddress().toUtf8());
    return true;
}

void ClientRig::stop()
{
    m_rig.stop();
}

std::string driveText(const std::string &model, const std::string &serial, const std::string &extraLines)
{
    // The fixed fields come before extraLines, so text a test appends always follows them.
    return "model = " + model + "\nserial = " + serial
        + "\nfirmware = VT1.0.0\nvendor_byte = 0x52\nproduct_marker = VELTA-SATA3-01\n"
          "sectors = 1000215216\nsata_speed = 3\ntrim = yes\n"
        + extraLines;
}
