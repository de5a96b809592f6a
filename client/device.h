#pragma once

#include "devicebaseinfo.h"
#include "diskinfo.h"

#include <QList>
#include <QString>

typedef enum _CAPACITY_GB_TYPE {
    GB_TYPE_DECIMAL = 1, // 1000^3 bytes
    GB_TYPE_BINARY = 2   // 1024^3 bytes
} CAPACITY_GB_TYPE;

typedef enum _CAPACITY_UNIT { UNIT_KB = 1, UNIT_MB = 2, UNIT_GB = 3, UNIT_TB = 4 } CAPACITY_UNIT;

// The registry's record of one disk: its identity as text and its capacity.
// Records are never changed after construction.
class Device
{
public:
    explicit Device(const DiskInfo& info);
    Device(const Device& other);
    Device& operator=(const Device& other);

    void getDiskInfo(DiskInfo& out) const;
    bool operator==(const Device& other) const;

    QString name() const;
    QString sn() const;
    QString modelNmber() const;
    QString fwVersion() const;
    QString zarnssdflag() const;
    qint64 secorCount() const;
    // "512.11GB(1000)" for GB_TYPE_DECIMAL, "476.94GB" for GB_TYPE_BINARY.
    QString capacity(CAPACITY_GB_TYPE type) const;
    static double convertCapacity(CAPACITY_UNIT unit, long long sectors, int base);
    // True for the maker's own SSD line, told by the IDENTIFY vendor byte.
    bool isZarnSSD() const;

private:
    DiskInfo info;
    QList<char> typeList;
    QString driveLetters;
    DeviceBaseInfo baseInfo;
};
