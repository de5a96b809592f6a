#ifndef MORVIK_TEST_CLIENTRIG_H
#define MORVIK_TEST_CLIENTRIG_H

#include "servicerig.h"
#include "sim_testbed.h"

#include <QString>

#include <memory>
#include <string>

// The real service on a private bus, in front of simulated drives, with this
// process's system bus pointed at that bus so the client library reaches it.
// Add the drives, then start() once before the library's first call; the
// service is stopped before the drives go.
class ClientRig
{
public:
    ClientRig();
    ~ClientRig();

    // Adds /dev/<name> ("sda" ... "sdp") from a drive description text.
    bool addDrive(const std::string &name, const std::string &description);
    bool addDrive(const std::string &name, const simdrive::DriveDescription &description);
    simdrive::SimDrive *drive(const std::string &name) const;
    bool start();
    void stop();

    ServiceRig &service() { return m_rig; }
    simdrive::SimTestbed &testbed() { return *m_testbed; }
    // What went wrong in the last failed step.
    QString error() const { return m_error; }

private:
    std::unique_ptr<simdrive::SimTestbed> m_testbed;
    ServiceRig m_rig;
    QString m_error;
};

// A drive description with the fields every drive needs; tests append lines.
std::string driveText(const std::string &model, const std::string &serial, const std::string &extraLines = std::string());

#endif
