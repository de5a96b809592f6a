/*
 * Reads the update server's host, port and wait timeout from the INI file. Each value keeps its
 * built-in default when the key is absent, cannot be parsed or lies out of range.
 */
#include "updateserveraddress.h"

#include <QSettings>

const QString gCommonIniPath = QStringLiteral("./../config/common.ini");

namespace {

const int kShortestWait = 100;
const int kLongestWait = 300000;

} // namespace

UpdateServerAddress readUpdateServerAddress(const QString& iniPath)
{
    UpdateServerAddress address;
    const QSettings settings(iniPath, QSettings::IniFormat);
    const QString host = settings.value(QStringLiteral("NetFlash/ServerAddress")).toString().trimmed();
    if (!host.isEmpty())
        address.host = host;
    bool ok = false;
    const uint port = settings.value(QStringLiteral("NetFlash/ServerPort")).toUInt(&ok);
    // Port 0 or 70000 keeps the built-in 3230.
    if (ok && port >= 1 && port <= 65535)
        address.port = port;
    const int wait = settings.value(QStringLiteral("NetFlash/WaitTimeout")).toInt(&ok);
    // The wait must lie between 100 and 300000 ms; 50 keeps the built-in 30000.
    if (ok && wait >= kShortestWait && wait <= kLongestWait)
        address.waitTimeoutMs = wait;
    return address;
}
