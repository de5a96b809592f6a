#pragma once

#include <QByteArray>

namespace testing {

// Firmware tables as the kernel exports them under /sys/firmware/dmi/tables:
// an SMBIOS 3.0 entry point and a table with the BIOS information (type 0),
// the base board (type 2) and the end marker.
struct SmbiosTables {
    QByteArray entryPoint; // smbios_entry_point
    QByteArray table;      // DMI
};

struct SmbiosStrings {
    QByteArray biosVendor;
    QByteArray biosVersion;
    QByteArray biosDate;
    QByteArray boardMaker;
    QByteArray boardProduct;
    QByteArray boardVersion;
};

SmbiosTables buildSmbiosTables(const SmbiosStrings& strings);

} // namespace testing
