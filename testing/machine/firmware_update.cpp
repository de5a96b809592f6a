/*
 * Clears the command log of every added drive, then calls updateFW with a two-minute timeout.
 */
#include "firmware_update.h"

#include "machine.h"

namespace testing {

int updateFirmware(Machine& machine, const QString& device, const QString& path, int protocolType)
{
    machine.clearCommandLogs();
    return machine.callInt(QStringLiteral("updateFW"), {device, path, protocolType}, 120000);
}

} // namespace testing
