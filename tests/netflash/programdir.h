#pragma once

#include <QString>
#include <QTemporaryDir>

// A program directory for the plug-in inside the test process:
// <root>/files/bin becomes the current directory, so that the plug-in finds
// "./../config/common.ini" (written here, pointing at the test's update
// server) and its translations under "./../../entries/locale".
class ProgramDir
{
public:
    ProgramDir();
    bool isValid() const { return m_valid; }
    QString binDir() const;
    // Writes common.ini with the [NetFlash] settings; port 0 leaves them out.
    // `allowUnsignedFrom` names the server whose unsigned firmware is taken.
    bool writeSettings(quint16 port, int waitTimeoutMs = 300, const QString& allowUnsignedFrom = QString());
    // Puts a public key (PEM) into the trusted key folder under `name`, or
    // empties the folder.
    bool trustKey(const QString& name, const QByteArray& publicPem);
    bool distrustAll();
    bool enter() const;

private:
    QTemporaryDir m_root;
    bool m_valid = false;
};
