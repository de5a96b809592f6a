/*
 * Builds a machine of simulated SATA drives around a testbed and a service rig. Drives come from
 * description files, and the system disk is named in a mount table written under the testbed's
 * proc/self. start() runs the rig in the testbed's environment, then picks up the service's uevent
 * socket, and hot-plug writes uevents to that socket. Each failing step puts its reason in m_error
 * and returns false.
 */
#include "demo_machine.h"

#include "testbed_environment.h"

#include <QFile>

DemoMachine::DemoMachine()
    : m_testbed(new simdrive::SimTestbed)
{
    // An invalid testbed does not throw; the reason waits in m_error.
    if (!m_testbed->isValid())
        m_error = QStringLiteral("the umockdev testbed could not be made");
}

DemoMachine::~DemoMachine()
{
    // The rig stops before the testbed goes, so the service never outlives its drives.
    stop();
    m_testbed.reset();
}

QString DemoMachine::drivePath(const QString& file)
{
    return QStringLiteral(MORVIK_DEMO_DRIVES_DIR "/") + file;
}

bool DemoMachine::addDrive(const QString& name, const QString& description)
{
    std::string error;
    if (m_testbed->addDriveFromFile(name.toStdString(), drivePath(description).toStdString(), &error) == nullptr) {
        m_error = QStringLiteral("%1: %2").arg(description, QString::fromStdString(error));
        return false;
    }
    return true;
}

bool DemoMachine::setSystemDisk(const QString& name)
{
    const QString dir = QString::fromStdString(m_testbed->umockdevDir()) + QStringLiteral("/proc/self");
    QFile mountInfo(dir + QStringLiteral("/mountinfo"));
    // For "sda" the line mounts /dev/sda1 as "/".
    const QByteArray line = QStringLiteral("30 1 8:1 / / rw,relatime shared:1 - ext4 /dev/%1 rw\n")
                                .arg(name + QLatin1Char('1'))
                                .toUtf8();
    // A short write counts as failure, like a failed mkpath or open.
    if (!QDir().mkpath(dir) || !mountInfo.open(QIODevice::WriteOnly) || mountInfo.write(line) != line.size()) {
        m_error = QStringLiteral("cannot write the mount table");
        return false;
    }
    return true;
}

bool DemoMachine::start()
{
    if (!m_rig.start(simdrive::testbedEnvironment(*m_testbed))) {
        m_error = QStringLiteral("the bus, polkitd or the service did not start (see %1)").arg(m_rig.workDir());
        return false;
    }
    // Read only after the rig started; an empty path means the service made no socket.
    m_eventSocket = QString::fromStdString(m_testbed->eventSocket());
    if (m_eventSocket.isEmpty()) {
        m_error = QStringLiteral("the service's uevent socket did not appear in the testbed");
        return false;
    }
    return true;
}

void DemoMachine::stop()
{
    m_rig.stop();
}

bool DemoMachine::plugIn(const QString& name, const QString& description)
{
    // If adding fails, no event is sent.
    return addDrive(name, description) && sendEvent("add", name);
}

bool DemoMachine::pullOut(const QString& name)
{
    return sendEvent("remove", name);
}

// A kernel-style uevent: "action@devpath", then KEY=value strings, each
// ending in a zero byte.
bool DemoMachine::sendEvent(const char* action, const QString& name)
{
    const QByteArray devpath = "/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/" + name.toUtf8();
    // For "remove" and "sdc": "remove@/devices/…/block/sdc\0ACTION=remove\0DEVPATH=…\0" and so on.
    QByteArray message = QByteArray(action) + '@' + devpath + '\0';
    for (const QByteArray& property :
         {QByteArray("ACTION=") + action, "DEVPATH=" + devpath, QByteArray("SUBSYSTEM=block"),
          "DEVNAME=/dev/" + name.toUtf8(), QByteArray("DEVTYPE=disk")})
        message += property + '\0';
    // The size is passed explicitly because the message holds zero bytes.
    if (!simdrive::SimTestbed::sendToEventSocket(m_eventSocket.toStdString(), message.constData(), size_t(message.size()))) {
        m_error = QStringLiteral("the %1 event of %2 was not taken").arg(QString::fromLatin1(action), name);
        return false;
    }
    return true;
}
