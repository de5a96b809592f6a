// Choosing the partition for the write check: the first mounted partition of
// the disk with at least 3 GiB free, found with lsblk and df.
#include "DiskErrorScanParam.h"

#include "device_name.h"
#include "shell_quote.h"

#include <QStringList>

#include <cstdio>

namespace {

const double kNeededGib = 3.0;
// More output than any of these commands prints for one disk.
const size_t kOutputMax = 64 * 1024;

// The lines a shell command prints, trailing newlines removed; an empty list
// when it cannot be started.
QStringList command_lines(const QByteArray& command)
{
    FILE* pipe = popen(command.constData(), "r");
    if (!pipe)
        return QStringList();
    QByteArray output;
    char chunk[4096];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof(chunk), pipe)) > 0) {
        if (static_cast<size_t>(output.size()) < kOutputMax)
            output.append(chunk, static_cast<int>(got));
    }
    pclose(pipe);
    QStringList lines = QString::fromLocal8Bit(output).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The first line of "df -h DEVICE | grep DEVICE | awk '{print $N}'", or empty.
QString df_column(const std::string& device, int column)
{
    const QByteArray quoted = QByteArray::fromStdString(shell_quoted(device));
    const QByteArray command =
        QByteArray("df -h ") + quoted + " | grep " + quoted + " | awk '{print $" + QByteArray::number(column) + "}'";
    const QStringList lines = command_lines(command);
    return lines.isEmpty() ? QString() : lines.first();
}

} // namespace

double df_size_gib(const QString& text)
{
    if (text.size() < 2)
        return -1;
    const QChar unit = text.at(text.size() - 1);
    QString number = text.left(text.size() - 1);
    number.replace(QLatin1Char(','), QLatin1Char('.')); // a locale's decimal comma
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok)
        return -1;
    if (unit == QLatin1Char('G'))
        return value;
    if (unit == QLatin1Char('T'))
        return value * 1024;
    return -1;
}

QString DISK_ERRORSCAN_PARAM::getdiskavailablespace(const QString& disk)
{
    // The disk and its partitions go into shell command lines by the kernel's
    // names of the devices they reach, quoted.
    const std::string device = resolve_device_name(disk.toUtf8().toStdString());
    if (device.empty())
        return QString();
    const QStringList names = command_lines(QByteArray("lsblk -l ") + QByteArray::fromStdString(shell_quoted(device))
                                            + " | awk '{print $1}'");
    // The heading and the disk itself come first.
    for (int i = 2; i < names.size(); ++i) {
        const std::string partition = resolve_device_name("/dev/" + names.at(i).toStdString());
        if (partition.empty())
            continue;
        if (df_size_gib(df_column(partition, 4)) < kNeededGib)
            continue;
        const QString mountPoint = df_column(partition, 6);
        if (!mountPoint.isEmpty())
            return mountPoint;
    }
    return QString();
}
