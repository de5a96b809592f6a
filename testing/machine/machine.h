#pragma once

#include "loop_backed_drive.h"
#include "servicerig.h"
#include "sim_testbed.h"

#include <QByteArray>
#include <QDBusMessage>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <map>
#include <memory>

namespace simdrive {
struct DriveDescription;
}

namespace testing {

struct SmbiosStrings;

// A machine made to look like one with SATA disks: simulated drives under a
// umockdev testbed and the real morvik-service in front of them on a private
// system bus with the real polkitd. Add the drives, start(), then call the
// service; drives can be plugged in and pulled out while it runs. The
// service is always stopped before the drives go.
class Machine
{
public:
    // Where the drives keep their images, firmware and command logs: workDir
    // (an existing folder), or a folder inside the testbed when empty.
    explicit Machine(const QString& workDir = QString());
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Adds /dev/<name> ("sda" ... "sdp") from description text, a parsed
    // description, or a description file (a bare file name is looked up
    // among the shared sample drives, drivePath()).
    bool addDrive(const QString& name, const QString& descriptionText);
    bool addDrive(const QString& name, const simdrive::DriveDescription& description);
    bool addDriveFile(const QString& name, const QString& file);
    simdrive::SimDrive* drive(const QString& name = QStringLiteral("sda")) const;
    // Clears the command log of every drive added so far.
    void clearCommandLogs();

    // Makes /dev/<name>1 the root file system that the mount table shows.
    bool setSystemDisk(const QString& name);

    // Adds /dev/<name> whose commands (IDENTIFY, SMART, security, ...) the
    // drive model of descriptionText answers while its blocks are a real
    // loop device with these partitions: /dev/<name>1, ... are real block
    // devices with real file systems (LoopBackedDisk), each shown in the
    // mount table as its layout's mount point says (and mounted there when
    // that is a folder). The drive has the disk's size, whatever sector
    // count the description gives, and sits behind a SATA host (SCSI device,
    // AHCI controller) in sysfs. Tests that mount partitions run in a
    // private mount namespace (private_mount_main.h).
    bool addLoopBackedDrive(const QString& name, const QString& descriptionText,
                            const QVector<PartitionSpec>& partitions);
    LoopBackedDisk* loopBackedDisk(const QString& name) const;
    // Mounts partition `number` (from 1) of a loop-backed drive at a folder of
    // its own and lists it in the mount table the service reads: the folder,
    // or empty on failure. Unmounting takes it off the table again.
    QString mountPartition(const QString& name, int number);
    bool unmountPartition(const QString& name, int number);
    // Mount-table lines of other mounts, after the drives' (a device-mapper
    // root file system, say).
    bool addOtherMounts(const QByteArray& mountInfoLines);

    // Makes /dev/<link> (such as "disk/by-id/ata-...") a symbolic link to
    // /dev/<target>, relative as udev makes its links, in folders made as
    // needed that belong to root and only root may write. The service
    // reaches the link, and through it the target, under the testbed's /dev.
    bool addDeviceLink(const QString& link, const QString& target);
    // The testbed's folder that the service sees as /dev/<relativePath>.
    QString deviceFolder(const QString& relativePath) const;

    // Files of the machine as the service sees them, under the testbed:
    // writeSystemFile("proc/cpuinfo", ...) for its processors, or its
    // firmware tables as the kernel exports them.
    bool writeSystemFile(const QString& relativePath, const QByteArray& contents);
    bool setFirmwareTables(const SmbiosStrings& strings);

    // Starts bus, polkitd and the service in front of the drives; extraEnv
    // goes to the service. useAsSystemBus() then points this process's system
    // bus at it, for the client library (before its first call).
    bool start(const QProcessEnvironment& extraEnv = QProcessEnvironment());
    void useAsSystemBus() const;
    void stop();

    // Hot-plug: adds the drive and sends its arrival event; sends the removal
    // event; announces a drive pulled out earlier again.
    bool plugIn(const QString& name, const QString& descriptionFile);
    bool pullOut(const QString& name);
    bool plugInAgain(const QString& name) { return sendDiskEvent("add", name); }
    // The service's uevent socket in the testbed (known after start()).
    QString eventSocket() const { return m_eventSocket; }
    bool sendDiskEvent(const char* action, const QString& name);

    // Calls as root over the private bus.
    QDBusMessage call(const QString& method, const QVariantList& args = QVariantList(), int timeoutMs = 120000);
    int callInt(const QString& method, const QVariantList& args = QVariantList(), int timeoutMs = 120000);
    QByteArray callBytes(const QString& method, const QVariantList& args = QVariantList(), int timeoutMs = 120000);
    QStringList callList(const QString& method, const QVariantList& args = QVariantList(), int timeoutMs = 120000);

    ServiceRig& rig() { return m_rig; }
    const ServiceRig& rig() const { return m_rig; }
    simdrive::SimTestbed& testbed() { return *m_testbed; }
    QString busAddress() const { return m_rig.busAddress(); }
    QProcessEnvironment clientEnvironment() const { return m_rig.clientEnvironment(); }
    // What went wrong in the last failed step.
    QString error() const { return m_error; }

    // The shared sample drive descriptions (testing/drives).
    static QString drivePath(const QString& file);

private:
    bool fail(const QString& message);
    // $UMOCKDEV_DIR/proc/self/mountinfo: the system disk's root file system,
    // the shown partitions of loop-backed drives and the other mounts; and
    // proc/swaps with their swap partitions.
    bool writeMountTable();

    std::unique_ptr<simdrive::SimTestbed> m_testbed;
    ServiceRig m_rig;
    QStringList m_names;
    QString m_eventSocket;
    QString m_error;
    QString m_systemDisk;
    QByteArray m_otherMounts;
    std::map<QString, std::unique_ptr<LoopBackedDisk>> m_loopDisks;
};

// A drive description with the fields every drive needs (a healthy 512 GB
// disk of the current product line); tests append or override lines, since
// a later line wins.
QString driveText(const QString& extraLines = QString());

} // namespace testing
