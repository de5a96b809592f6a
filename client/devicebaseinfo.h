#pragma once

#include <QObject>
#include <QString>

// Device-name helpers. Drive letters exist only on other systems, so the
// letter functions answer their empty values here.
class DeviceBaseInfo : public QObject
{
    Q_OBJECT

public:
    explicit DeviceBaseInfo(QObject* parent = nullptr);

    // The text after the last "/": /dev/sdb gives sdb.
    QString numberDevice(const QString& path) const;
    static QString lettersFromDriver(const QString& name);
    QString getDriveInformationWin(const QString& name) const;
    int deviceNumberByLetter(char letter) const;
};
