/*
 * Writes one line per call, prefixed with the local time to the millisecond, either to standard
 * output when the path is empty or appended as text to the named file.
 */
#include "requestlog.h"

#include <QDateTime>

#include <cstdio>

bool RequestLog::open(const QString& path, QString* error)
{
    if (path.isEmpty())
        return m_file.open(stdout, QIODevice::WriteOnly);
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        *error = QStringLiteral("%1: %2").arg(path, m_file.errorString());
        return false;
    }
    return true;
}

void RequestLog::write(const QString& line)
{
    const QString stamped =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz ")) + line + QLatin1Char('\n');
    m_file.write(stamped.toUtf8());
    // Flushed at once, so each line is visible as soon as it is written.
    m_file.flush();
}
