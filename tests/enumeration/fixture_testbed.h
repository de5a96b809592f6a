#ifndef ENUMERATION_FIXTURE_TESTBED_H
#define ENUMERATION_FIXTURE_TESTBED_H

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QVector>

#include <sys/types.h>

typedef struct _UMockdevTestbed UMockdevTestbed;

// One block device of a simulated SATA disk as sysfs shows it.
struct TestbedBlock {
    QString name;       // sda, sda1, ...
    dev_t device;       // the real device behind the /dev node
    qint64 sectors;     // size in 512-byte sectors
    qint64 start;       // partitions: first sector
    int partition;      // partitions: number; 0 for the disk
};

// A umockdev testbed: the sysfs, /proc files and firmware tables that a
// program started with environment() sees instead of the machine's. Device
// nodes are not emulated here: /dev paths reach the real nodes.
class BlockTestbed
{
public:
    BlockTestbed();
    ~BlockTestbed();
    BlockTestbed(const BlockTestbed &) = delete;
    BlockTestbed &operator=(const BlockTestbed &) = delete;

    bool isValid() const { return m_testbed != nullptr; }
    QString root() const;
    QString error() const { return m_error; }

    // A SATA disk behind an AHCI controller at ata port `port`: the disk, its
    // partitions, the SCSI device with its sd driver and the PCI controller
    // with the ahci driver, and the driver modules.
    bool addSataDisk(int port, const TestbedBlock &disk, const QVector<TestbedBlock> &partitions);
    // A file under the testbed root, e.g. "proc/self/mountinfo".
    bool writeFile(const QString &relativePath, const QByteArray &contents);

    // Environment that puts a program under this testbed.
    QProcessEnvironment environment() const;

private:
    bool add(const QByteArray &record);
    bool linkDriver(const QString &bus, const QString &driver, const QString &module, const QString &devicePath);
    void dropEmulatedNode(const QString &name);

    UMockdevTestbed *m_testbed = nullptr;
    QString m_error;
};

#endif
