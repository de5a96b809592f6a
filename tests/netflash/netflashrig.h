#pragma once

#include "servicerig.h"
#include "sim_testbed.h"

#include <QString>

#include <memory>
#include <string>

// The real service on a private bus in front of simulated drives of the
// supported product line. start() points this process's system bus at it;
// the service is stopped before the drives go.
class NetflashRig
{
public:
    NetflashRig();
    ~NetflashRig();
    NetflashRig(const NetflashRig&) = delete;
    NetflashRig& operator=(const NetflashRig&) = delete;

    // Adds /dev/<name>: the sample healthy drive with this firmware revision
    // and product marker, optionally with more description lines.
    bool addDrive(const std::string& name, const std::string& firmware, const std::string& marker,
                  const std::string& extraLines = std::string());
    bool start();
    void stop();
    simdrive::SimDrive* drive(const std::string& name = "sda") const;
    ServiceRig& rig() { return m_rig; }
    QString error() const { return m_error; }

private:
    std::unique_ptr<simdrive::SimTestbed> m_testbed;
    ServiceRig m_rig;
    QString m_error;
};
