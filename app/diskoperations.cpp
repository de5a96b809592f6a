/*
 * Keeps, per sending plug-in, each disk named by a start message until its end message arrives. A
 * message that names no disk is given one from the sender's earlier start or from the current
 * device, and that disk is written back into the message. busy() asks whether any plug-in still
 * holds a disk, and forget() drops a plug-in that is gone.
 */
#include "diskoperations.h"

void DiskOperations::note(PluginMetaData& msg, const QString& currentDevice)
{
    if (msg.type != kPluginOperationStarted && msg.type != kPluginOperationFinished)
        return;
    QString device = msg.map.value(gPluginMessageDevice).toString();
    if (device.isEmpty()) {
        // An end without a disk takes its disk from the sender's start; when that plug-in holds
        // several, QMultiHash::value returns the one inserted last.
        const bool ending = msg.type == kPluginOperationFinished && m_disks.contains(msg.from);
        device = ending ? m_disks.value(msg.from) : currentDevice;
        if (device.isEmpty()) {
            // Work without a disk: an end still ends whatever the sender began.
            if (msg.type == kPluginOperationFinished)
                m_disks.remove(msg.from);
            return;
        }
        msg.map.insert(gPluginMessageDevice, device);
    }
    if (msg.type == kPluginOperationFinished)
        m_disks.remove(msg.from, device);
    else if (!m_disks.contains(msg.from, device))
        m_disks.insert(msg.from, device);
}

bool DiskOperations::busy(const QString& device) const
{
    if (device.isEmpty())
        return false;
    for (auto it = m_disks.constBegin(); it != m_disks.constEnd(); ++it) {
        if (it.value() == device)
            return true;
    }
    return false;
}

bool DiskOperations::announced(const QString& plugin) const
{
    return m_disks.contains(plugin);
}

void DiskOperations::forget(const QString& plugin)
{
    m_disks.remove(plugin);
}
