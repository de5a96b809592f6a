/*
 * Reads theme files line by line and pulls marker values and hexadecimal colours out of them; a
 * caller visits lines, then passes matching ones through themeMarkerValue and themeColor.
 */
#include "thememarker.h"

#include <QFile>
#include <QTextStream>

bool forEachThemeLine(const QString& path, const std::function<bool(const QString&)>& visit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    QString line;
    while (stream.readLineInto(&line)) {
        if (!visit(line))
            break;
    }
    // Also true when `visit` stopped the walk early.
    return true;
}

QString themeMarkerValue(const QString& line, const QString& marker)
{
    const int length = line.size() - marker.size() - 2;
    return line.mid(marker.size(), qMax(length, 0));
}

int themeColor(const QString& value, int fallback)
{
    if (value.isEmpty() || value.size() > 6)
        return fallback;
    for (const QChar c : value) {
        const bool hexDigit = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hexDigit)
            return fallback;
    }
    // Six hex digits at most always fit in an int.
    return value.toInt(nullptr, 16);
}
