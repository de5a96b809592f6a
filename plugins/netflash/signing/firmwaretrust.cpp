/*
 * Builds the firmware trust: the key folder is always the fixed path, and only the trimmed
 * unsigned-server name comes from the configuration.
 */
#include "firmwaretrust.h"

#include <QSettings>

const QString gFirmwareKeysPath = QStringLiteral("./../config/firmware-keys");

FirmwareTrust readFirmwareTrust(const QString& iniPath)
{
    FirmwareTrust trust;
    trust.keyFolder = gFirmwareKeysPath;
    const QSettings settings(iniPath, QSettings::IniFormat);
    trust.unsignedServer = settings.value(QStringLiteral("NetFlash/AllowUnsignedFrom")).toString().trimmed();
    return trust;
}
