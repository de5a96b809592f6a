/*
 * Decodes a disk's 512-byte IDENTIFY sector into DiskInfo. init() fetches the sector through the
 * service, and initFromIdentify() picks the fields out at fixed byte offsets, turning byte-swapped
 * ATA text into strings and little-endian words into numbers.
 */
#include "diskinfo.h"

#include "diskinterface.h"

#include <QDebug>
#include <QString>

#include <cstring>

namespace {

const int kIdentifySize = 512;

// An ATA text field: word bytes swapped, cut at the first NUL.
std::string ataText(const char* sector, int offset, int length)
{
    // Zero-filled, so length must stay at most 64; the callers pass 8 to 40.
    char scratch[64] = {};
    memcpy(scratch, sector + offset, length);
    reversal_str(scratch, length);
    return std::string(scratch, strnlen(scratch, length));
}

uint64_t littleEndian64(const unsigned char* bytes)
{
    uint64_t value = 0;
    // bytes[7] ends up most significant: 01 00 00 00 00 00 00 00 gives 1.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

void reversal_str(char* buffer, int length)
{
    // An odd length leaves the last byte as it is; "ABCD" becomes "BADC".
    for (int i = 0; i + 1 < length; i += 2) {
        const char first = buffer[i];
        buffer[i] = buffer[i + 1];
        buffer[i + 1] = first;
    }
}

std::string getSpeed(DISK_SPEED_TYPE speed)
{
    switch (speed) {
    case DISK_SPEED_GEN1:
        return "Gen1(1.5GB/s)";
    case DISK_SPEED_GEN2:
        return "Gen2(3.0GB/s)";
    case DISK_SPEED_GEN3:
        return "Gen3(6.0GB/s)";
    default:
        return "unknown";
    }
}

int DiskInfo::init(int protocoltype)
{
    return initFromIdentify(DiskInterface::GetInstance()->getIdentify(QString::fromStdString(name), protocoltype));
}

int DiskInfo::initFromIdentify(const QByteArray& identify)
{
    // Shorter data returns before any field is written, so the record keeps its earlier values.
    if (identify.size() < kIdentifySize) {
        qDebug() << "disk.cpp get Identify error";
        return -1;
    }
    const char* sector = identify.constData();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(sector);
    sn = ataText(sector, 20, 20);
    fwVersion = ataText(sector, 46, 8);
    modelNumber = ataText(sector, 54, 40);
    trimSupport = (bytes[338] & 0x01) != 0;
    // Offset 200 covers words 100 to 103.
    sectorCount = littleEndian64(bytes + 200);
    ssdFlag = std::string(sector + 480, strnlen(sector + 480, 14));
    vendorType = bytes[258];
    // Byte 154 is the low byte of word 77: 0x06 gives (0x06 >> 1) & 7 = 3, that is Gen3.
    speed = (bytes[154] >> 1) & 0x07;
    return 0;
}
