/*
 * Turns command bytes, sectors and gdbus replies into comparable text or QByteArrays, and supplies
 * the description of a healthy simulated drive. DriveBus collects drives into its testbed through
 * addDrive or addDriveFromFile. start then builds the service's environment from the testbed's
 * current contents and hands it to the rig. Any failing step stores a message in m_error and
 * returns false. The destructor stops the rig so that the service ends before the testbed's drives
 * go.
 */
#include "drive_support.h"

#include "drive_description.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace drivetest {

QString hexOf(const std::vector<uint8_t> &bytes)
{
    // Each byte becomes two zero-padded hex digits joined by single spaces, so {0x85, 0x08} gives
    // "85 08". An empty vector gives an empty string.
    QStringList parts;
    for (uint8_t b : bytes)
        parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
    return parts.join(QLatin1Char(' '));
}

QString sha256Of(const QByteArray &data)
{
    // Lowercase hex of the SHA-256 digest, always 64 characters, even for empty data.
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QByteArray bytesOf(const simdrive::Sector &sector)
{
    return QByteArray(reinterpret_cast<const char *>(sector.data()), static_cast<int>(sector.size()));
}

QByteArray bytesOf(const std::vector<uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size()));
}

QByteArray gdbusBytes(const QString &answer)
{
    QByteArray bytes;
    // Only "0x" followed by exactly two hex digits counts, so the tuple's brackets, commas and the
    // "byte" prefix are skipped. For example, "([byte 0x40, 0x00],)" yields the two bytes 0x40 and
    // 0x00.
    const QRegularExpression hex(QStringLiteral("0x([0-9a-fA-F]{2})"));
    for (auto it = hex.globalMatch(answer); it.hasNext();)
        bytes.append(static_cast<char>(it.next().captured(1).toInt(nullptr, 16)));
    return bytes;
}

std::string driveText(const std::string &extraLines)
{
    // The stock lines describe two SMART attributes and their thresholds. extraLines is appended
    // after them, so any keys a caller adds come after these.
    return "model = VELTA SSD 512G\nserial = VLT5120A00009999\nfirmware = VT1.2.0\nvendor_byte = 0x56\n"
           "product_marker = VELTA-SATA3-01\nsectors = 1000215216\nsata_speed = 3\ntrim = yes\n"
           "attr = 9,0x0032,100,100,1520\nattr = 202,0x0030,96,96,4\nthreshold = 9,0\nthreshold = 202,10\n"
        + extraLines;
}

} // namespace drivetest

DriveBus::~DriveBus()
{
    // The rig is stopped here, before any member destructor runs, so the service is gone before
    // the testbed is destroyed.
    stop();
}

bool DriveBus::addDrive(const std::string &name, const std::string &description)
{
    simdrive::DriveDescription parsed;
    std::string error;
    // A parse failure and a testbed refusal land in the same message, prefixed with the drive
    // name, as in "sda: <parser or testbed error>".
    if (!simdrive::parseDriveDescription(description, &parsed, &error)
        || m_testbed.addDrive(name, parsed, &error) == nullptr) {
        m_error = QString::fromStdString(name + ": " + error);
        return false;
    }
    return true;
}

bool DriveBus::addDriveFromFile(const std::string &name, const std::string &path)
{
    std::string error;
    if (m_testbed.addDriveFromFile(name, path, &error) == nullptr) {
        m_error = QString::fromStdString(name + ": " + error);
        return false;
    }
    return true;
}

bool DriveBus::start()
{
    // An invalid testbed never reaches the rig, and one message covers every cause.
    if (!m_testbed.isValid() || !m_rig.start(simdrive::testbedEnvironment(m_testbed))) {
        m_error = QStringLiteral("the bus, polkitd or the service did not start");
        return false;
    }
    return true;
}

void DriveBus::stop()
{
    m_rig.stop();
}
