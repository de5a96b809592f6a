// The hot-plug methods that need no authorization: a fixed record and a
// switch that changes nothing, since the hot-plug worker runs from start-up.
#include "dbus.h"

#include "result_codes.h"

#include <cstring>

namespace {

// The record: a little-endian status, then a 64-byte device name.
const int kStatusBytes = 4;
const int kDeviceNameBytes = 64;
const char kStatus = 100;
const char kDeviceName[] = "/dev/sdc";
static_assert(sizeof(kDeviceName) <= kDeviceNameBytes, "the name fits its field");

} // namespace

QByteArray dbus::getDiskinout()
{
    QByteArray record(kStatusBytes + kDeviceNameBytes, '\0');
    record[0] = kStatus;
    // The name without its terminating zero; the field's rest stays zero.
    memcpy(record.data() + kStatusBytes, kDeviceName, sizeof(kDeviceName) - 1);
    return record;
}

int dbus::setHotplug(int active)
{
    Q_UNUSED(active);
    return SERVICE_OK;
}
