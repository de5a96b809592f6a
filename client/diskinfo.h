#pragma once

#include <QByteArray>

#include <cstdint>
#include <string>

// Current Serial ATA link speed, IDENTIFY word 77 bits 3:1.
typedef int32_t DISK_SPEED_TYPE;
enum { DISK_SPEED_GEN1 = 1, DISK_SPEED_GEN2 = 2, DISK_SPEED_GEN3 = 3 };

// The identity of one disk, read from its ATA IDENTIFY DEVICE data.
struct DiskInfo {
    std::string name; // device path, set by the caller before init()
    std::string sn;   // serial number, trailing blanks kept
    std::string modelNumber;
    std::string fwVersion;
    unsigned char vendorType = 0; // low byte of word 129
    std::string ssdFlag;          // product marker, bytes 480-493
    bool trimSupport = false;
    DISK_SPEED_TYPE speed = 0;
    uint64_t sectorCount = 0; // user-addressable 512-byte sectors

    // Reads the disk's IDENTIFY data through the service and fills the
    // record: 0 when filled, -1 (record unchanged) when the data is unusable.
    int init(int protocoltype);
    // Fills the record from IDENTIFY data already at hand; same results.
    int initFromIdentify(const QByteArray& identify);
};

// What the hot-plug callback receives; valid only during the callback.
struct DiskHotPlugInformation {
    std::string name;
    int32_t inserted = 0;    // 1 arrival, 0 removal
    int32_t volumeEvent = 0; // non-zero: the volumes changed instead
};

// Swaps the two bytes of every 16-bit word in the first length bytes.
void reversal_str(char* buffer, int length);
// "Gen1(1.5GB/s)", "Gen2(3.0GB/s)", "Gen3(6.0GB/s)" or "unknown".
std::string getSpeed(DISK_SPEED_TYPE speed);
