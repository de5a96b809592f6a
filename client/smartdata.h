#pragma once

#include <QByteArray>

#include <map>

// One attribute of the SMART READ DATA page, 12 bytes as the drive sends it.
typedef struct _smart_d0_data {
    unsigned char id;
    unsigned char reserved0; // attribute flags, low byte
    unsigned char reserved1; // attribute flags, high byte
    unsigned char current;
    unsigned char worst;
    unsigned char raw[7]; // 6-byte raw value, least significant first, then a vendor byte
} SMART_D0_DATA_ITEM;

// One threshold of the SMART READ THRESHOLDS page, 12 bytes.
typedef struct _smart_d1_data {
    unsigned char id;
    unsigned char thresh;
    unsigned char reserved1;
    unsigned char reserved2;
    unsigned char reserved3;
    unsigned char reserved4[7];
} SMART_D1_DATA_ITEM;

static_assert(sizeof(SMART_D0_DATA_ITEM) == 12, "SMART attribute item is 12 bytes on the wire");
static_assert(sizeof(SMART_D1_DATA_ITEM) == 12, "SMART threshold item is 12 bytes on the wire");

// Orders attribute ids by their unsigned value: `char` is signed on some
// targets, where id 0xC2 would otherwise sort before id 0x05.
struct SmartIdLess {
    bool operator()(char a, char b) const { return static_cast<unsigned char>(a) < static_cast<unsigned char>(b); }
};

typedef std::map<char, SMART_D0_DATA_ITEM, SmartIdLess> SmartD0Map;
typedef std::map<char, SMART_D1_DATA_ITEM, SmartIdLess> SmartD1Map;

// Decodes a SMART page (revision word, then up to 30 items of 12 bytes) into
// out, keyed by id. Only whole items inside the first 362 bytes are read;
// items with id 0 are empty slots; an id already in out keeps its entry.
void decodeSmartPage(const QByteArray& page, SmartD0Map& out);
void decodeSmartPage(const QByteArray& page, SmartD1Map& out);
