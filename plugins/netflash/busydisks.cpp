/*
 * Holds the reports as a set of plug-in/disk pairs, so a repeated start adds nothing and one end
 * clears it.
 */
#include "busydisks.h"

void BusyDisks::started(const QString& plugin, const QString& device)
{
    m_reports.insert(qMakePair(plugin, device));
}

void BusyDisks::finished(const QString& plugin, const QString& device)
{
    for (auto it = m_reports.begin(); it != m_reports.end();) {
        // An empty disk on either side matches: ending ("A", "") removes every report of A, and
        // ending ("A", "sda") also removes A's report that has no disk.
        const bool ends = it->first == plugin && (device.isEmpty() || it->second.isEmpty() || it->second == device);
        if (ends)
            it = m_reports.erase(it);
        else
            ++it;
    }
}

bool BusyDisks::busy(const QString& device) const
{
    for (const auto& report : m_reports) {
        if (report.second.isEmpty() || report.second == device)
            return true;
    }
    return false;
}
