#include "device.h"

namespace {

QString latin1UpToNul(const std::string& text)
{
    return QString::fromLatin1(text.c_str());
}

} // namespace

Device::Device(const DiskInfo& diskInfo)
    : info(diskInfo)
    , typeList({'R', 'M', 'S', 'T'})
    , driveLetters(DeviceBaseInfo::lettersFromDriver(name()))
{
}

Device::Device(const Device& other)
    : info(other.info)
    , typeList(other.typeList)
    , driveLetters(other.driveLetters)
{
}

Device& Device::operator=(const Device& other)
{
    info = other.info;
    typeList = other.typeList;
    driveLetters = other.driveLetters;
    return *this;
}

void Device::getDiskInfo(DiskInfo& out) const
{
    out = info;
}

bool Device::operator==(const Device& other) const
{
    return info.name == other.info.name;
}

// Device paths come from the service as UTF-8; the registry key and the
// hot-plug names use the same decoding, so lookups by name always match.
QString Device::name() const
{
    return QString::fromUtf8(info.name.c_str());
}

QString Device::sn() const
{
    return latin1UpToNul(info.sn);
}

QString Device::modelNmber() const
{
    return latin1UpToNul(info.modelNumber);
}

QString Device::fwVersion() const
{
    return latin1UpToNul(info.fwVersion);
}

QString Device::zarnssdflag() const
{
    return QString::fromUtf8(info.ssdFlag.data(), static_cast<int>(info.ssdFlag.size()));
}

qint64 Device::secorCount() const
{
    return static_cast<qint64>(info.sectorCount);
}

QString Device::capacity(CAPACITY_GB_TYPE type) const
{
    QString suffix = QStringLiteral("GB");
    double value = 0;
    if (type == GB_TYPE_DECIMAL) {
        value = convertCapacity(UNIT_GB, secorCount(), 1000);
        suffix = QStringLiteral("GB(1000)");
    } else if (type == GB_TYPE_BINARY) {
        value = convertCapacity(UNIT_GB, secorCount(), 1024);
    }
    return QStringLiteral("%1%2").arg(value, 0, 'f', 2).arg(suffix);
}

double Device::convertCapacity(CAPACITY_UNIT unit, long long sectors, int base)
{
    // In floating point: exact for every real sector count, and a sector
    // count read from a faulty drive cannot overflow.
    const double bytes = static_cast<double>(sectors) * 512.0;
    double divisor = 1;
    for (int power = 0; power < unit; ++power)
        divisor *= base;
    return bytes / divisor;
}

bool Device::isZarnSSD() const
{
    for (char type : typeList) {
        if (static_cast<unsigned char>(type) == info.vendorType)
            return true;
    }
    return false;
}
