/*
 * Tells an own drive from others by matching one IDENTIFY byte against four letters.
 */
#include "own_drive.h"

namespace {

const char kOwnLines[] = {'R', 'M', 'S', 'T'};

} // namespace

bool is_own_drive(const QByteArray& identify)
{
    // Index 258 needs at least 259 bytes.
    if (identify.size() <= OWN_DRIVE_VENDOR_BYTE)
        return false;
    const char vendor = identify.at(OWN_DRIVE_VENDOR_BYTE);
    for (char line : kOwnLines) {
        if (vendor == line)
            return true;
    }
    return false;
}
