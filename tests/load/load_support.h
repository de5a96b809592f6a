#ifndef MORVIK_LOAD_SUPPORT_H
#define MORVIK_LOAD_SUPPORT_H

#include <QByteArray>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QProcess;

class ServiceRig;

namespace simdrive {
class SimDrive;
}

namespace loadtest {

// What a drive's own state says the service must answer for it.
struct DriveAnswers {
    QString device;
    QByteArray identify;
    QByteArray smartData;
    QByteArray smartThresholds;
};

DriveAnswers answersOf(const QString &device, const simdrive::SimDrive &drive);

// Writes a DOS partition table with `count` (1 to 4) primary partitions of
// 1 MiB each into sector 0 of a drive's image file.
bool writePartitionTable(const std::string &imagePath, int count);

// VmRSS of a process in KiB; -1 when it cannot be read.
qint64 residentKiB(qint64 pid);

// A uevent for a whole disk, sent to the testbed's event socket
// (simdrive::SimTestbed::eventSocket).
bool sendDiskEvent(const QString &socketPath, const char *action, const QString &disk);

// From now on the drive fails every command it is sent, as a drive pulled
// out of its port does: every ATA command and SCSI operation is aborted.
void pullDrive(simdrive::SimDrive *drive);

// Calls a service method on a connection; a reply that is not a method
// reply gives an invalid QVariant.
QDBusMessage callService(const QString &connectionName, const QString &method, const QVariantList &args,
                         int timeoutMs = 120000);
QByteArray bytesOf(const QDBusMessage &reply);
int intOf(const QDBusMessage &reply, int noAnswer = -1000);

// The scan signals a bus client of the rig receives, in one stream so that
// their order can be checked: result_ready as (size, status), work_done as
// (kDone, status).
class ScanStream : public QObject
{
    Q_OBJECT

public:
    static constexpr qulonglong kDone = ~0ULL;

    bool listen(ServiceRig &rig);
    QList<QPair<qulonglong, int>> events;
    int doneCount() const;

signals:
    void scanEnded(int status);

private slots:
    void onRead(qulonglong size, int status);
    void onDone(int status);
};

// A bus client in a process of its own: dbus-send calling one method of the
// service on the rig's bus, with arguments such as "string:/dev/sda" and
// "int32:0". It sends its call at once, without asking the service for its
// introspection data first. Null when it does not start.
std::unique_ptr<QProcess> startClientProcess(const ServiceRig &rig, const QString &method, const QStringList &args);

// Firmware bytes that differ from block to block, so a misplaced or
// repeated piece shows.
QByteArray firmwarePattern(int size, quint8 seed);
bool writeFile(const QString &path, const QByteArray &bytes);

// Waits, processing events, until condition() holds; false on time-out.
bool spinUntil(const std::function<bool()> &condition, int timeoutMs);

} // namespace loadtest

#endif
