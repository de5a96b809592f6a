#pragma once

#include "servicerig.h"
#include "sim_testbed.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The real service on a private bus with simulated drives under /dev, and a
// folder for the firmware files the tests hand to updateFW.
class UpgradeBench {
public:
    UpgradeBench();
    // Stops the service before the drives go away.
    ~UpgradeBench();
    UpgradeBench(const UpgradeBench&) = delete;
    UpgradeBench& operator=(const UpgradeBench&) = delete;

    // Adds /dev/<name> as the sample healthy drive; a maxFirmwareBytes above 0
    // replaces the largest firmware the drive takes. Call before start().
    bool addDrive(const std::string& name, uint64_t maxFirmwareBytes = 0);
    bool start();
    void stop();
    QString error() const { return m_error; }

    simdrive::SimDrive* drive(const std::string& name = "sda") const;
    ServiceRig& rig() { return m_rig; }

    // Writes a firmware file into the bench's folder and returns its path.
    QString writeFirmware(const QString& name, const std::vector<uint8_t>& bytes);
    QString firmwarePath(const QString& name) const;

    // updateFW as root over the bus, after clearing every drive's command
    // log; kNoAnswer when the call itself failed.
    int updateFW(const QString& device, const QString& path, int protocolType = 0);
    static const int kNoAnswer = -1000;

private:
    QTemporaryDir m_files;
    std::unique_ptr<simdrive::SimTestbed> m_testbed;
    std::vector<std::string> m_names;
    ServiceRig m_rig;
    QString m_error;
};

// A command block as "85 0b 06 ..." for comparing with literal blocks.
QString cdbText(const std::vector<uint8_t>& cdb);

// Bytes that differ from block to block, so that a misplaced block shows.
std::vector<uint8_t> firmwarePattern(size_t length, uint8_t seed);
