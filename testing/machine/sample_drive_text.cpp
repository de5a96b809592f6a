/*
 * Reads a shared sample description found through Machine::drivePath and ends it with a newline,
 * so lines a test appends start fresh.
 */
#include "sample_drive_text.h"

#include "machine.h"

#include <QFile>

namespace testing {

QString sampleDriveText(const QString& file)
{
    QFile sample(Machine::drivePath(file));
    if (!sample.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(sample.readAll());
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return text;
}

} // namespace testing
