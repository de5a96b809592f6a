// glib first: Qt's keyword macros clash with names in its headers.
#include <umockdev.h>

#include "fixture_testbed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/sysmacros.h>

namespace {

// Builds one umockdev record: P gives the sysfs path, E uevent properties, A attributes. A disk of
// device 8:0 with 2048 sectors yields "E: MAJOR=8", "A: dev=8:0" and "A: size=2048"; partitions
// also get their number and start sector.
QByteArray blockRecord(const QString &path, const TestbedBlock &block)
{
    const unsigned devMajor = major(block.device);
    const unsigned devMinor = minor(block.device);
    QByteArray record = QStringLiteral("P: %1\nE: SUBSYSTEM=block\nE: DEVNAME=/dev/%2\nE: DEVTYPE=%3\n"
                                       "E: MAJOR=%4\nE: MINOR=%5\nA: dev=%4:%5\nA: size=%6\nA: ro=0\nA: removable=0\n")
                            .arg(path, block.name, block.partition ? QStringLiteral("partition") : QStringLiteral("disk"))
                            .arg(devMajor)
                            .arg(devMinor)
                            .arg(block.sectors)
                            .toUtf8();
    if (block.partition)
        record += QStringLiteral("A: partition=%1\nA: start=%2\n").arg(block.partition).arg(block.start).toUtf8();
    return record;
}

} // namespace

// The testbed gets its own root directory; isValid reports whether creation worked.
BlockTestbed::BlockTestbed()
    : m_testbed(umockdev_testbed_new())
{
}

BlockTestbed::~BlockTestbed()
{
    if (m_testbed)
        g_object_unref(m_testbed);
}

QString BlockTestbed::root() const
{
    if (!m_testbed)
        return QString();
    gchar *dir = umockdev_testbed_get_root_dir(m_testbed); // a copy the caller frees
    const QString root = QString::fromUtf8(dir);
    g_free(dir);
    return root;
}

QProcessEnvironment BlockTestbed::environment() const
{
    QProcessEnvironment env;
    // The preload library makes the program read sysfs and /proc from UMOCKDEV_DIR.
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral("libumockdev-preload.so.0"));
    env.insert(QStringLiteral("UMOCKDEV_DIR"), root());
    return env;
}

bool BlockTestbed::add(const QByteArray &record)
{
    GError *error = nullptr;
    if (umockdev_testbed_add_from_string(m_testbed, record.constData(), &error))
        return true;
    // Used when umockdev fails without giving a GError.
    m_error = QString::fromUtf8(error ? error->message : "umockdev refused a record");
    if (error)
        g_error_free(error);
    return false;
}

bool BlockTestbed::writeFile(const QString &relativePath, const QByteArray &contents)
{
    const QString path = root() + QLatin1Char('/') + relativePath;
    // Parent folders are made first, so "proc/self/mountinfo" can be written into a fresh root.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// Gives a device its driver in the testbed's sysfs: the folder bus/<bus>/drivers/<driver>, a link
// from it to the module's folder, and a link back to the device. The driver folder lies four
// levels below sys, so "../../../.." climbs to sys before the device path, which starts with
// /devices, is appended.
bool BlockTestbed::linkDriver(const QString &bus, const QString &driver, const QString &module,
                              const QString &devicePath)
{
    const QString sys = root() + QStringLiteral("/sys");
    const QString driverDir = QStringLiteral("%1/bus/%2/drivers/%3").arg(sys, bus, driver);
    QDir().mkpath(driverDir);
    QDir().mkpath(sys + QStringLiteral("/module/") + module);
    QFile::link(QStringLiteral("../../../../module/") + module, driverDir + QStringLiteral("/module"));
    const QString name = QFileInfo(devicePath).fileName();
    // An existing link counts as success, so linking the same device twice still works.
    return QFile::link(QStringLiteral("../../../..") + devicePath, driverDir + QLatin1Char('/') + name)
        || QFileInfo(driverDir + QLatin1Char('/') + name).isSymLink();
}

// The real node under /dev is used; umockdev must not redirect to a file.
void BlockTestbed::dropEmulatedNode(const QString &name)
{
    QFile::remove(root() + QStringLiteral("/dev/") + name);
    QFile::remove(root() + QStringLiteral("/dev/.node/") + name);
}

bool BlockTestbed::addSataDisk(int port, const TestbedBlock &disk, const QVector<TestbedBlock> &partitions)
{
    if (!m_testbed)
        return false;
    // Port n maps to ata<n+1>/host<n> and SCSI address n:0:0:0; port 0 gives
    // .../ata1/host0/target0:0:0/0:0:0:0/block/sda.
    const QString controller = QStringLiteral("/devices/pci0000:00/0000:00:1f.2");
    const QString host = QStringLiteral("%1/ata%2/host%3").arg(controller).arg(port + 1).arg(port);
    const QString scsi = QStringLiteral("%1/target%2:0:0/%2:0:0:0").arg(host).arg(port);
    const QString diskPath = scsi + QStringLiteral("/block/") + disk.name;

    // One record string carries three devices separated by blank lines: the disk, its SCSI device
    // and the PCI controller.
    QByteArray record = blockRecord(diskPath, disk);
    record += QStringLiteral("\nP: %1\nE: DEVTYPE=scsi_device\nE: DRIVER=sd\nE: SUBSYSTEM=scsi\nA: type=0\n"
                             "A: vendor=ATA     \nA: model=Morvik SimSSD   \nA: rev=0001\n"
                             "L: driver=../../../../../../../bus/scsi/drivers/sd\n")
                  .arg(scsi)
                  .toUtf8();
    record += QStringLiteral("\nP: %1\nE: DRIVER=ahci\nE: SUBSYSTEM=pci\nE: PCI_CLASS=10601\nA: class=0x010601\n"
                             "A: vendor=0x8086\nA: device=0x2922\nL: driver=../../../bus/pci/drivers/ahci\n")
                  .arg(controller)
                  .toUtf8();
    if (!add(record))
        return false;
    // Partitions are added after the disk, whose path is their parent.
    for (const TestbedBlock &partition : partitions) {
        if (!add(blockRecord(diskPath + QLatin1Char('/') + partition.name, partition)))
            return false;
        // Partitions appear under /sys/class/block only, as on a real system.
        QFile::remove(root() + QStringLiteral("/sys/block/") + partition.name);
        dropEmulatedNode(partition.name);
    }
    dropEmulatedNode(disk.name);
    // From .../block/sda the link climbs to the target folder and back into n:0:0:0, the SCSI
    // device.
    QFile::link(QStringLiteral("../../../") + QString::number(port) + QStringLiteral(":0:0:0"),
                root() + QStringLiteral("/sys") + diskPath + QStringLiteral("/device"));
    // The ahci link is made first; its failure skips the sd link.
    return linkDriver(QStringLiteral("pci"), QStringLiteral("ahci"), QStringLiteral("ahci"), controller)
        && linkDriver(QStringLiteral("scsi"), QStringLiteral("sd"), QStringLiteral("sd_mod"), scsi);
}
