#pragma once

#include "updateserveraddress.h"

#include <QString>

// Which firmware the plug-in hands to the disk service. A firmware is
// accepted when its signature verifies against one of the public keys in
// the key folder, "./../config/firmware-keys" (one Ed25519 key a PEM file).
// The [NetFlash] group of the program's configuration file may name one
// update server whose firmware is accepted without a signature:
//   AllowUnsignedFrom  host name or address, compared with ServerAddress
//                      (built in: none)
// A signature that is present but does not verify is refused from every
// server.
struct FirmwareTrust {
    QString keyFolder;
    QString unsignedServer; // empty: unsigned firmware is refused from every server
};

extern const QString gFirmwareKeysPath;

FirmwareTrust readFirmwareTrust(const QString& iniPath = gCommonIniPath);
