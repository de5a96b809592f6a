#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

class QProcess;

class ServiceRig;

namespace simdrive {
class SimDrive;
}

namespace testing {
class Machine;
}

namespace loadtest {

// What a drive's own state says the service must answer for it.
struct DriveAnswers {
    QString device;
    QByteArray identify;
    QByteArray smartData;
    QByteArray smartThresholds;
};

DriveAnswers answersOf(const QString& device, const simdrive::SimDrive& drive);

// The drives of the download tests: /dev/sda the healthy sample drive, and
// /dev/sdb a healthy drive whose firmware buffer takes 32 MiB. On failure the
// machine's error() says why.
bool addDownloadDrives(testing::Machine& machine);

// Writes a DOS partition table with `count` (1 to 4) primary partitions of
// 1 MiB each into sector 0 of a drive's image file.
bool writePartitionTable(const std::string& imagePath, int count);

// VmRSS of a process in KiB; -1 when it cannot be read.
qint64 residentKiB(qint64 pid);

// From now on the drive fails every command it is sent, as a drive pulled
// out of its port does: every ATA command and SCSI operation is aborted.
void pullDrive(simdrive::SimDrive* drive);

// A bus client in a process of its own: dbus-send calling one method of the
// service on the rig's bus, with arguments such as "string:/dev/sda" and
// "int32:0". It sends its call at once, without asking the service for its
// introspection data first. Null when it does not start.
std::unique_ptr<QProcess> startClientProcess(const ServiceRig& rig, const QString& method, const QStringList& args);

} // namespace loadtest
