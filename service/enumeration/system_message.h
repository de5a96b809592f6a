#pragma once

#include <QString>
#include <QStringList>

// What the machine around a disk is: operating system, main board, processor,
// the disk's driver modules, memory and firmware. Every operation gathers its
// text afresh; a tool that is missing or prints nothing gives empty text.
class SystemMessage
{
public:
    QString systemNameLinux();
    QString systemVersionLinux();
    QString systemServicePackLinux();
    QString processorLinux();
    // The driver modules hwinfo names for the disk that dev reaches; empty for
    // a name that reaches no disk (resolve_device_name).
    QString controllerNameOneLinux(const QString& dev);
    QString controllerDriverVersionOneLinux();
    QString controllerNameTwoLinux();
    QString controllerDriverVersionTwoLinux();
    // Main-board manufacturer and version; fewer items when dmidecode cannot be run.
    QStringList computerManufacturerLinux();
    // Total and free memory.
    QStringList memoryLinux();
    // Firmware vendor and version; fewer items when dmidecode cannot be run.
    QStringList BiosManufacturerLinux();

private:
    QStringList firstLinesOf(const char* first, const char* second);
};
