#pragma once

#include "smartdata.h"

#include <QString>

#include <cstdint>

// SMART attribute 202 carries the remaining life of the drive.
const unsigned char LIFE_ATTRIBUTE_ID = 0xCA;

enum class LifeState {
    Unknown, // a page could not be read or lacks attribute 202
    Normal,
    Abnormal
};

// The seven raw bytes of an attribute as one unsigned little-endian number.
uint64_t smartRawValue(const SMART_D0_DATA_ITEM& item);
// Abnormal when the attribute is flagged (bit 0 of its first flag byte) and
// its raw value has fallen to the threshold or below.
bool lifeAbnormal(const SMART_D0_DATA_ITEM& attribute, const SMART_D1_DATA_ITEM& threshold);
// Reads both SMART pages of the disk through the service and decides.
LifeState checkDeviceLife(const QString& name);
