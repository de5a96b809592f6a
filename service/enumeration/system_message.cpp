/*
 * Gathers machine facts for SystemMessage. The operating system comes from QSysInfo and memory
 * from sysinfo. The rest comes from the first output line of shell pipelines over cpuinfo, hwinfo
 * and dmidecode, passed through the system_text formatters. The class keeps no state, so its
 * methods can be called in any order. The service-pack and driver-version methods return fixed
 * texts.
 */
#include "system_message.h"

#include "command_pipe.h"
#include "system_text.h"

#include <QSysInfo>

#include <sys/sysinfo.h>

namespace {

// The system tools' output lines are read up to this many characters.
const size_t kLineMax = 127;
// Longest hwinfo command line.
const size_t kControllerCommandMax = 127;

QString first_line_text(const std::string& command)
{
    std::string line;
    // A tool that cannot be started gives an empty QString rather than an error.
    if (!first_output_line(command, kLineMax, line))
        return QString();
    return QString::fromUtf8(line.c_str());
}

} // namespace

QString SystemMessage::systemNameLinux()
{
    return QSysInfo::productType();
}

QString SystemMessage::systemVersionLinux()
{
    return QSysInfo::productVersion();
}

QString SystemMessage::systemServicePackLinux()
{
    return QStringLiteral("0");
}

QString SystemMessage::processorLinux()
{
    return processor_text(first_line_text("cat /proc/cpuinfo | grep name | cut -f2 -d:"));
}

QString SystemMessage::controllerNameOneLinux(const QString& dev)
{
    const std::string command =
        device_command("hwinfo --only %s --disk | grep \"Driver Modules: \" | cut -f2 -d:", dev.toUtf8().toStdString());
    // A command longer than kControllerCommandMax characters, which a long device name produces,
    // is not run and gives empty text.
    if (command.size() > kControllerCommandMax)
        return QString();
    return controller_text(first_line_text(command));
}

QString SystemMessage::controllerDriverVersionOneLinux()
{
    return QStringLiteral("0");
}

QString SystemMessage::controllerNameTwoLinux()
{
    return QString();
}

QString SystemMessage::controllerDriverVersionTwoLinux()
{
    return QString();
}

QStringList SystemMessage::computerManufacturerLinux()
{
    return firstLinesOf("dmidecode -t baseboard | grep Manufacturer | cut -f2 -d:",
                        "dmidecode -t baseboard | grep Version | cut -f2 -d:");
}

QStringList SystemMessage::memoryLinux()
{
    struct sysinfo info;
    // On failure two empty items are still returned, so callers reading items 0 and 1 get empty
    // text.
    if (sysinfo(&info) != 0)
        return {QString(), QString()};
    // totalram and freeram count units of mem_unit bytes, and a zero unit is taken as 1. For
    // example, 2017736 units of 4096 give 8264646656 bytes, shown as "7.70 GB".
    const unsigned long long unit = info.mem_unit ? info.mem_unit : 1;
    return {memory_text(static_cast<unsigned long long>(info.totalram) * unit),
            memory_text(static_cast<unsigned long long>(info.freeram) * unit)};
}

QStringList SystemMessage::BiosManufacturerLinux()
{
    return firstLinesOf("dmidecode -t bios | grep Vendor | cut -f2 -d:",
                        "dmidecode -t bios | grep Version | cut -f2 -d:");
}

// One item per command, each its first output line; the second command runs
// only when the first one could be started.
QStringList SystemMessage::firstLinesOf(const char* first, const char* second)
{
    QStringList items;
    std::string line;
    // A first command that cannot run ends the list empty, and the second is not tried.
    if (!first_output_line(first, kLineMax, line))
        return items;
    items << QString::fromUtf8(line.c_str());
    if (first_output_line(second, kLineMax, line))
        items << QString::fromUtf8(line.c_str());
    return items;
}
