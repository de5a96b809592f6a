#pragma once

#include <QPair>
#include <QSet>
#include <QString>

// The disks that other plug-ins report busy, from each one's start message
// to its end message. A report without a disk holds for every disk.
class BusyDisks
{
public:
    void started(const QString& plugin, const QString& device);
    // An end without a disk ends every report of that plug-in.
    void finished(const QString& plugin, const QString& device);
    bool busy(const QString& device) const;

private:
    QSet<QPair<QString, QString>> m_reports; // plug-in, device
};
