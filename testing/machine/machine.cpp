/*
 * Sets up a simulated machine for tests: a testbed of drive models, a rig that starts the bus,
 * polkitd and the service, and loop-backed disks that the testbed's mount table and swap list
 * describe. Drives are added from text, from a file, or with a LoopBackedDisk built first, and
 * each added name goes into m_names for clearCommandLogs(). writeMountTable() rewrites the
 * testbed's proc files from m_systemDisk, m_loopDisks and m_otherMounts after each change.
 * plugIn() and pullOut() send kernel-style uevents to the socket that start() finds, so they need
 * a started machine. The call helpers forward to the rig and decode the reply.
 */
#include "machine.h"

#include "bus_reply.h"
#include "drive_description.h"
#include "testbed_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/sysmacros.h>

namespace testing {

Machine::Machine(const QString& workDir)
    : m_testbed(new simdrive::SimTestbed(workDir.toStdString()))
{
    if (!m_testbed->isValid())
        m_error = QStringLiteral("the umockdev testbed could not be made");
}

Machine::~Machine()
{
    // The service stops first, so it no longer uses the drives when the testbed goes.
    stop();
    m_testbed.reset();
    // Unmounted, then detached: after the service and the drive models.
    m_loopDisks.clear();
}

QString Machine::drivePath(const QString& file)
{
    // MORVIK_TEST_DRIVES_DIR is a string literal joined at compile time.
    return QStringLiteral(MORVIK_TEST_DRIVES_DIR "/") + file;
}

bool Machine::fail(const QString& message)
{
    m_error = message;
    return false;
}

bool Machine::addDrive(const QString& name, const QString& descriptionText)
{
    simdrive::DriveDescription parsed;
    std::string error;
    // Parse errors are prefixed with the drive's name.
    if (!simdrive::parseDriveDescription(descriptionText.toStdString(), &parsed, &error))
        return fail(name + QStringLiteral(": ") + QString::fromStdString(error));
    return addDrive(name, parsed);
}

bool Machine::addDrive(const QString& name, const simdrive::DriveDescription& description)
{
    std::string error;
    if (!m_testbed->isValid() || m_testbed->addDrive(name.toStdString(), description, &error) == nullptr)
        return fail(name + QStringLiteral(": ") + QString::fromStdString(error));
    // A name is recorded only once the testbed has taken the drive.
    m_names << name;
    return true;
}

bool Machine::addDriveFile(const QString& name, const QString& file)
{
    // Relative names are looked up in the test drives folder.
    const QString path = QFileInfo(file).isAbsolute() ? file : drivePath(file);
    std::string error;
    if (!m_testbed->isValid() || m_testbed->addDriveFromFile(name.toStdString(), path.toStdString(), &error) == nullptr)
        return fail(path + QStringLiteral(": ") + QString::fromStdString(error));
    m_names << name;
    return true;
}

simdrive::SimDrive* Machine::drive(const QString& name) const
{
    return m_testbed->drive(name.toStdString());
}

void Machine::clearCommandLogs()
{
    for (const QString& name : qAsConst(m_names))
        drive(name)->clearCommandLog();
}

bool Machine::setSystemDisk(const QString& name)
{
    // For example "sda" makes the mount table show /dev/sda1 as the root file system.
    m_systemDisk = name;
    return writeMountTable();
}

bool Machine::writeMountTable()
{
    // The table is built in order: the system disk's root, then loop-backed partitions, then
    // m_otherMounts.
    QByteArray lines;
    if (!m_systemDisk.isEmpty())
        lines += QStringLiteral("30 1 8:1 / / rw,relatime shared:1 - ext4 /dev/%1 rw\n")
                     .arg(m_systemDisk + QLatin1Char('1'))
                     .toUtf8();
    // The header line of a swap list; partition lines follow.
    QByteArray swaps("Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n");
    // Mount ids start at 40 and count up for each shown mount.
    int id = 40;
    for (const auto& entry : m_loopDisks) {
        const LoopBackedDisk& disk = *entry.second;
        for (int number = 1; number <= disk.partitionCount(); ++number) {
            // The node is named after the drive, so partition 2 of drive "sdb" shows as /dev/sdb2.
            const QString node = QStringLiteral("/dev/%1%2").arg(entry.first).arg(number);
            // Swap size in KiB: a 1 GiB partition shows 1048576.
            if (disk.shownAsSwap(number))
                swaps += QStringLiteral("%1\tpartition\t%2\t0\t-2\n")
                             .arg(node)
                             .arg(disk.partitionSpec(number).sizeBytes / 1024)
                             .toUtf8();
            // Partitions shown nowhere, shown swap included unless it is really mounted, get no
            // mount line.
            if (disk.shownMountPoint(number).isEmpty())
                continue;
            // The real kernel numbers of the loop device's partition.
            const dev_t device = disk.partitionDevice(number);
            lines += QStringLiteral("%1 1 %2:%3 / %4 rw,relatime shared:1 - %5 %6 rw\n")
                         .arg(id++)
                         .arg(major(device))
                         .arg(minor(device))
                         .arg(disk.shownMountPoint(number), disk.partitionSpec(number).fileSystem, node)
                         .toUtf8();
        }
    }
    // Extra mount lines are appended as they are.
    lines += m_otherMounts;
    std::string error;
    if (!m_testbed->writeFile("proc/self/mountinfo", lines.toStdString(), &error))
        return fail(QStringLiteral("cannot write the mount table: ") + QString::fromStdString(error));
    // The swap list goes with loop-backed drives, whose swap lsblk shows.
    if ((!m_loopDisks.empty() || !m_otherMounts.isEmpty())
        && !m_testbed->writeFile("proc/swaps", swaps.toStdString(), &error))
        return fail(QStringLiteral("cannot write the swap list: ") + QString::fromStdString(error));
    return true;
}

bool Machine::addLoopBackedDrive(const QString& name, const QString& descriptionText,
                                 const QVector<PartitionSpec>& partitions)
{
    simdrive::DriveDescription description;
    std::string error;
    if (!simdrive::parseDriveDescription(descriptionText.toStdString(), &description, &error))
        return fail(name + QStringLiteral(": ") + QString::fromStdString(error));
    // A name can be used for only one loop-backed drive.
    if (m_loopDisks.count(name) != 0)
        return fail(name + QStringLiteral(" is there already"));
    std::unique_ptr<LoopBackedDisk> disk(new LoopBackedDisk);
    if (!disk->build(partitions))
        return fail(name + QStringLiteral(": ") + disk->error());
    // The drive model's size follows the built image, in 512-byte sectors.
    description.sectors = static_cast<uint64_t>(disk->sizeBytes() / 512);
    if (!m_testbed->isValid()
        || m_testbed->addBlockBackedDrive(name.toStdString(), description, disk->backing(), &error) == nullptr)
        return fail(name + QStringLiteral(": ") + QString::fromStdString(error));
    // A reference is taken before ownership moves into the map.
    LoopBackedDisk& added = *disk;
    // The disk is stored before the steps below, so it is still torn down with the machine if they
    // fail.
    m_loopDisks[name] = std::move(disk);
    m_names << name;
    if (!m_testbed->addSataHost(name.toStdString(), &error))
        return fail(name + QStringLiteral(": ") + QString::fromStdString(error));
    // Only partitions with a real folder are mounted; root and swap are only shown.
    for (int number = 1; number <= added.partitionCount(); ++number) {
        const QString mountPoint = added.partitionSpec(number).mountPoint;
        if (mountPoint.isEmpty() || mountPoint == QLatin1String(kRootFileSystem)
            || mountPoint == QLatin1String(kActiveSwap))
            continue;
        if (added.mountAt(number, mountPoint).isEmpty())
            return fail(name + QStringLiteral(": ") + added.error());
    }
    // The mount table is written only after every mount succeeded.
    return writeMountTable();
}

LoopBackedDisk* Machine::loopBackedDisk(const QString& name) const
{
    const auto it = m_loopDisks.find(name);
    // Null for a name that is not a loop-backed drive.
    return it == m_loopDisks.end() ? nullptr : it->second.get();
}

QString Machine::mountPartition(const QString& name, int number)
{
    LoopBackedDisk* disk = loopBackedDisk(name);
    if (disk == nullptr) {
        fail(name + QStringLiteral(" is no loop-backed drive"));
        return QString();
    }
    const QString dir = disk->mount(number);
    // A failed mount records the disk's error and returns empty; the mount table is rewritten only
    // after a successful mount.
    if (dir.isEmpty())
        fail(disk->error());
    else if (!writeMountTable())
        return QString();
    return dir;
}

bool Machine::unmountPartition(const QString& name, int number)
{
    LoopBackedDisk* disk = loopBackedDisk(name);
    if (disk == nullptr)
        return fail(name + QStringLiteral(" is no loop-backed drive"));
    if (!disk->unmount(number))
        return fail(disk->error());
    // The table drops the partition only after it really was unmounted.
    return writeMountTable();
}

bool Machine::start(const QProcessEnvironment& extraEnv)
{
    if (!m_testbed->isValid())
        return fail(QStringLiteral("the umockdev testbed could not be made"));
    // The processes get the testbed's environment plus extraEnv.
    if (!m_rig.start(simdrive::testbedEnvironment(*m_testbed, extraEnv)))
        return fail(QStringLiteral("the bus, polkitd or the service did not start (see %1)").arg(m_rig.workDir()));
    // The socket is looked up after the service started.
    m_eventSocket = QString::fromStdString(m_testbed->eventSocket());
    if (m_eventSocket.isEmpty())
        return fail(QStringLiteral("the service's uevent socket did not appear in the testbed"));
    return true;
}

void Machine::useAsSystemBus() const
{
    // Read by the first QDBusConnection::systemBus() of this process.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_rig.busAddress().toUtf8());
}

void Machine::stop()
{
    m_rig.stop();
}

bool Machine::plugIn(const QString& name, const QString& descriptionFile)
{
    // No event is sent when the drive could not be added.
    return addDriveFile(name, descriptionFile) && sendDiskEvent("add", name);
}

bool Machine::pullOut(const QString& name)
{
    return sendDiskEvent("remove", name);
}

// A kernel-style uevent: "action@devpath", then KEY=value strings, each
// ending in a zero byte.
bool Machine::sendDiskEvent(const char* action, const QString& name)
{
    // Every disk uses the same host path; only the block name at the end differs.
    const QByteArray devpath = "/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/" + name.toUtf8();
    // For example "add@/devices/.../block/sdb" followed by a zero byte.
    QByteArray message = QByteArray(action) + '@' + devpath + '\0';
    for (const QByteArray& property :
         {QByteArray("ACTION=") + action, "DEVPATH=" + devpath, QByteArray("SUBSYSTEM=block"),
          "DEVNAME=/dev/" + name.toUtf8(), QByteArray("DEVTYPE=disk")})
        message += property + '\0';
    // The message contains zero bytes, so its size is passed explicitly.
    if (!simdrive::SimTestbed::sendToEventSocket(m_eventSocket.toStdString(), message.constData(),
                                                 size_t(message.size())))
        return fail(QStringLiteral("the %1 event of %2 was not taken").arg(QString::fromLatin1(action), name));
    return true;
}

QDBusMessage Machine::call(const QString& method, const QVariantList& args, int timeoutMs)
{
    return m_rig.call(method, args, timeoutMs);
}

int Machine::callInt(const QString& method, const QVariantList& args, int timeoutMs)
{
    // Decoded by the bus_reply helpers.
    return intOf(call(method, args, timeoutMs));
}

QByteArray Machine::callBytes(const QString& method, const QVariantList& args, int timeoutMs)
{
    return bytesOf(call(method, args, timeoutMs));
}

QStringList Machine::callList(const QString& method, const QVariantList& args, int timeoutMs)
{
    return listOf(call(method, args, timeoutMs));
}

QString driveText(const QString& extraLines)
{
    // The text ends with a newline, so extraLines start on a line of their own.
    return QStringLiteral("model = VELTA SSD 512G\nserial = VLT5120A00009999\nfirmware = VT1.2.0\n"
                          "vendor_byte = 0x56\nproduct_marker = VELTA-SATA3-01\nsectors = 1000215216\n"
                          "sata_speed = 3\ntrim = yes\n")
        + extraLines;
}

} // namespace testing
