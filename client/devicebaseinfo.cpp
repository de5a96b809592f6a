/*
 * Device-name helpers: only numberDevice does real work, while the drive-letter functions return
 * empty values.
 */
#include "devicebaseinfo.h"

DeviceBaseInfo::DeviceBaseInfo(QObject* parent)
    : QObject(parent)
{
}

QString DeviceBaseInfo::numberDevice(const QString& path) const
{
    // With no '/', lastIndexOf gives -1, so the whole path is returned.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString DeviceBaseInfo::lettersFromDriver(const QString& name)
{
    Q_UNUSED(name);
    return QString();
}

QString DeviceBaseInfo::getDriveInformationWin(const QString& name) const
{
    Q_UNUSED(name);
    return QString();
}

int DeviceBaseInfo::deviceNumberByLetter(char letter) const
{
    Q_UNUSED(letter);
    return -1;
}
