#pragma once

#include <QByteArray>

// Byte 258 of the IDENTIFY sector (the low byte of word 129) names the
// drive's line; the maker's own drives carry 'R', 'M', 'S' or 'T' there, the
// same letters the client's device model tests (Device::isZarnSSD).
const int OWN_DRIVE_VENDOR_BYTE = 258;

// True when the IDENTIFY sector marks the drive as one of the maker's own.
// False for a sector too short to hold the vendor byte.
bool is_own_drive(const QByteArray& identify);
