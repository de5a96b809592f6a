/*
 * Parses a drive list into DriveEntry records. readDriveList reads and splits the text, skips
 * blank and '#' lines, and passes each remaining line to parseLine. It then rejects repeated names
 * and a list with no entries. *out is written only after every line has passed.
 */
#include "drive_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

const int kMaxListBytes = 64 * 1024;

bool parseLine(const QString& line, const QDir& base, DriveEntry* entry, QString* fault)
{
    // Splits at the first '=', so 'sda = a=b.drive' gives the path 'a=b.drive'.
    const int equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) {
        *fault = QStringLiteral("expected 'name = path'");
        return false;
    }
    const QString name = line.left(equals).trimmed();
    const QString path = line.mid(equals + 1).trimmed();
    // Allows exactly 16 names, sda through sdp; 'sdq' and 'SDA' both fail.
    if (!QRegularExpression(QStringLiteral("^sd[a-p]$")).match(name).hasMatch()) {
        *fault = QStringLiteral("drive names run from sda to sdp");
        return false;
    }
    if (path.isEmpty()) {
        *fault = QStringLiteral("no description file");
        return false;
    }
    entry->name = name;
    // A relative path is taken from the list's folder: 'disks/a.drive' in /home/u/list gives
    // /home/u/disks/a.drive. An absolute path stays as it is.
    entry->description = QFileInfo(base, path).absoluteFilePath();
    return true;
}

} // namespace

bool readDriveList(const QString& path, QList<DriveEntry>* out, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // Reading one byte past the limit tells a file of exactly 65,536 bytes, which is accepted,
    // from a longer one, without reading the whole file.
    const QByteArray text = file.read(kMaxListBytes + 1);
    if (text.size() > kMaxListBytes) {
        *error = QStringLiteral("%1: longer than %2 bytes").arg(path).arg(kMaxListBytes);
        return false;
    }
    const QDir base = QFileInfo(path).absoluteDir();
    QList<DriveEntry> entries;
    QSet<QString> names;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    // i counts every line, blank and comment lines included, so i + 1 is the line number in the
    // file.
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        DriveEntry entry;
        QString fault;
        if (!parseLine(line, base, &entry, &fault) || names.contains(entry.name)) {
            // parseLine sets fault whenever it fails, so an empty fault here means the name was a
            // duplicate.
            if (fault.isEmpty())
                fault = QStringLiteral("%1 is listed twice").arg(entry.name);
            *error = QStringLiteral("%1:%2: %3").arg(path).arg(i + 1).arg(fault);
            return false;
        }
        names.insert(entry.name);
        entries << entry;
    }
    if (entries.isEmpty()) {
        *error = QStringLiteral("%1: no drives listed").arg(path);
        return false;
    }
    *out = entries;
    return true;
}
