#pragma once

#include "pluginmetadata.h"

#include <QMultiHash>
#include <QString>

// The disks that plug-ins announced work on: a start message
// (kPluginOperationStarted) whose end message (kPluginOperationFinished) has
// not come yet, kept per sending plug-in. Only the named disk counts as busy.
class DiskOperations
{
public:
    // Records a start or end message; other messages change nothing. A
    // message that names no disk is given one first: for an end, the disk its
    // sender's last start named; otherwise currentDevice (none when empty).
    void note(PluginMetaData& msg, const QString& currentDevice);
    // A plug-in works on the disk.
    bool busy(const QString& device) const;
    // The plug-in announced work that has not ended.
    bool announced(const QString& plugin) const;
    bool any() const { return !m_disks.isEmpty(); }
    // The plug-in is gone: its work ends with it.
    void forget(const QString& plugin);

private:
    QMultiHash<QString, QString> m_disks; // plug-in name -> disk
};
