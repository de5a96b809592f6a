/*
 * Reads the service log through the rig. logGained re-reads it every 20 ms and compares per-line
 * counts with an earlier snapshot; lastLoggedNumber reads it once and scans backwards for a
 * prefixed line.
 */
#include "service_log.h"

#include "servicerig.h"

#include <QElapsedTimer>
#include <QThread>

namespace testing {

bool logGained(const ServiceRig& rig, const QStringList& before, const QStringList& lines, QString* missing,
               int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const QStringList now = rig.serviceLog();
        missing->clear();
        for (const QString& line : lines) {
            // It must be exactly one more: a line that "before" has once and the log now has three
            // times is reported missing.
            if (now.count(line) != before.count(line) + 1) {
                *missing = line;
                break;
            }
        }
        if (missing->isEmpty())
            return true;
        // The time-out is checked only after a full comparison, so even timeoutMs 0 compares the
        // log once.
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
    }
}

int lastLoggedNumber(const ServiceRig& rig, const QString& prefix)
{
    const QStringList log = rig.serviceLog();
    for (auto it = log.crbegin(); it != log.crend(); ++it) {
        if (!it->startsWith(prefix))
            continue;
        const QString rest = it->mid(prefix.size());
        bool ok = false;
        // The text before the first quote is parsed: prefix "return '" and line "return '1542'"
        // leave "1542'", giving 1542.
        const int value = rest.section(QLatin1Char('\''), 0, 0).toInt(&ok);
        // Only the last line with the prefix is used; if its text is not a number the result is
        // -1, and earlier lines are not tried.
        return ok ? value : -1;
    }
    return -1;
}

} // namespace testing
