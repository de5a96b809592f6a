/*
 * Runs the service on a private bus against simulated drives, with a temporary folder for firmware
 * files. Drives must be added before start() builds the rig's environment from the testbed.
 * updateFW clears every added drive's log before each call, so a log shows a single call. The
 * destructor stops the rig before the testbed is released.
 */
#include "upgrade_bench.h"

#include "drive_description.h"
#include "testbed_environment.h"

#include <QDBusMessage>
#include <QFile>
#include <QProcessEnvironment>


UpgradeBench::UpgradeBench()
    : m_testbed(new simdrive::SimTestbed)
{
}

UpgradeBench::~UpgradeBench()
{
    stop();
    m_testbed.reset();
}

bool UpgradeBench::addDrive(const std::string& name, uint64_t maxFirmwareBytes)
{
    simdrive::DriveDescription description;
    std::string error;
    // Every drive starts from the healthy sample description; a load failure leaves its message in
    // the bench's error text.
    if (!simdrive::loadDriveDescription(UPGRADE_DRIVES_DIR "/healthy.drive", &description, &error)) {
        m_error = QString::fromStdString(error);
        return false;
    }
    if (maxFirmwareBytes > 0)
        description.maxFirmwareBytes = maxFirmwareBytes;
    if (!m_testbed->isValid() || m_testbed->addDrive(name, description, &error) == nullptr) {
        m_error = QString::fromStdString(name + ": " + error);
        return false;
    }
    // A name is kept only once the testbed has taken the drive, and updateFW clears the logs of
    // exactly these drives.
    m_names.push_back(name);
    return true;
}

bool UpgradeBench::start()
{
    if (!m_files.isValid()) {
        m_error = QStringLiteral("no folder for the firmware files");
        return false;
    }
    const QProcessEnvironment env = simdrive::testbedEnvironment(*m_testbed);
    if (!m_rig.start(env)) {
        m_error = QStringLiteral("the bus, polkitd or the service did not start");
        return false;
    }
    return true;
}

void UpgradeBench::stop()
{
    m_rig.stop();
}

simdrive::SimDrive* UpgradeBench::drive(const std::string& name) const
{
    return m_testbed->drive(name);
}

QString UpgradeBench::firmwarePath(const QString& name) const
{
    return m_files.filePath(name);
}

QString UpgradeBench::writeFirmware(const QString& name, const std::vector<uint8_t>& bytes)
{
    const QString path = firmwarePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    const qint64 size = static_cast<qint64>(bytes.size());
    // An empty vector skips the write and leaves an empty file behind; a short write yields an
    // empty path.
    if (size > 0 && file.write(reinterpret_cast<const char*>(bytes.data()), size) != size)
        return QString();
    return path;
}

int UpgradeBench::updateFW(const QString& device, const QString& path, int protocolType)
{
    for (const std::string& name : m_names)
        m_testbed->drive(name)->clearCommandLog();
    const QDBusMessage reply = m_rig.call(QStringLiteral("updateFW"), {device, path, protocolType}, 120000);
    // An error reply, or a reply without exactly one argument, yields kNoAnswer instead of a
    // service code.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return kNoAnswer;
    return reply.arguments().at(0).toInt();
}

QString cdbText(const std::vector<uint8_t>& cdb)
{
    QStringList bytes;
    for (uint8_t b : cdb)
        bytes << QString::asprintf("%02x", b);
    return bytes.join(QLatin1Char(' '));
}

std::vector<uint8_t> firmwarePattern(size_t length, uint8_t seed)
{
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 9) * 31);
    return bytes;
}
