/*
 * Turns tool output and byte counts into display text for SystemMessage; memory sizes drop any
 * bytes below a whole MiB.
 */
#include "system_text.h"

QString processor_text(const QString& line)
{
    return line.simplified();
}

QString controller_text(const QString& line)
{
    QString text = line;
    return text.remove(QLatin1Char('"'));
}

QString memory_text(unsigned long long bytes)
{
    // For 8264646656 bytes: 7 whole GiB, then the rest 748453888 shifted down by 20 is 713 MiB,
    // and 713/1024 gives 7.6963, shown as "7.70".
    const double gib = static_cast<double>(bytes >> 30) + static_cast<double>((bytes & 0x3FFFFFFFULL) >> 20) / 1024.0;
    return QStringLiteral("%1 %2").arg(gib, 0, 'f', 2).arg(QStringLiteral("GB"));
}
