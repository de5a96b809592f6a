#ifndef MORVIK_DRIVE_SUPPORT_H
#define MORVIK_DRIVE_SUPPORT_H

#include "service_log.h"
#include "servicerig.h"
#include "sim_testbed.h"
#include "testbed_environment.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <string>
#include <vector>

namespace drivetest {

// "85 08 0e ..." for comparing command blocks as readable text.
QString hexOf(const std::vector<uint8_t> &bytes);
QString sha256Of(const QByteArray &data);
QByteArray bytesOf(const simdrive::Sector &sector);
QByteArray bytesOf(const std::vector<uint8_t> &bytes);
// The bytes of a gdbus "ay" answer such as "([byte 0x40, 0x00],)".
QByteArray gdbusBytes(const QString &answer);
// A healthy drive's description with extra lines appended.
std::string driveText(const std::string &extraLines = std::string());

// Moved to testing/support/service_log.h; the names stay here for the
// folders that still take them from drivetest.
using testing::lastLoggedNumber;
using testing::logGained;

} // namespace drivetest

// Simulated drives and the real service in front of them on a private bus.
// The testbed is declared first so that it goes last: the service must have
// ended before the drives that it may be talking to disappear.
class DriveBus
{
public:
    ~DriveBus();

    bool addDrive(const std::string &name, const std::string &description);
    bool addDriveFromFile(const std::string &name, const std::string &path);
    bool start();
    void stop();

    simdrive::SimDrive *drive(const std::string &name) const { return m_testbed.drive(name); }
    simdrive::SimTestbed &testbed() { return m_testbed; }
    ServiceRig &rig() { return m_rig; }
    QString error() const { return m_error; }

private:
    simdrive::SimTestbed m_testbed;
    ServiceRig m_rig;
    QString m_error;
};

#endif
