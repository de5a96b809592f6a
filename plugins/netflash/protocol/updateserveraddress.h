#pragma once

#include <QString>

// Where the update server is reached and how long the client waits for it.
// The values come from the [NetFlash] group of the program's configuration
// file "./../config/common.ini":
//   ServerAddress  host name or IPv4 address (built in: 127.0.0.1)
//   ServerPort     TCP port (built in: 3230)
//   WaitTimeout    milliseconds of one wait for the server (built in: 30000)
// A missing or unusable value falls back to the built-in one.
struct UpdateServerAddress {
    QString host = QStringLiteral("127.0.0.1");
    unsigned int port = 3230;
    int waitTimeoutMs = 30000;
};

extern const QString gCommonIniPath;

UpdateServerAddress readUpdateServerAddress(const QString& iniPath = gCommonIniPath);
