/*
 * Reads a catalogue.conf into a list of FirmwareEntry and chooses the firmware to offer a disk.
 * load clears the list and passes the text to parse. parse collects each section's keys, and
 * finishEntry checks and stores the entry when the next header or the end of the text closes it.
 * select combines entryApplies with compareVersions to pick the offer. Signatures are attached
 * afterwards through setSignature, and bySignatureName only finds entries that have one.
 */
#include "catalogue.h"

#include "neterrors.h"
#include "netmessages.h"
#include "signaturefile.h"
#include "versionorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

bool matchesWildcard(const QString& pattern, const QString& text)
{
    // Example: the pattern 'VT1.2.*' matches 'VT1.2.7'; '*' stands for any run of characters and
    // '?' for exactly one.
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern));
    return re.match(text).hasMatch();
}

} // namespace

const char* Catalogue::fileName()
{
    return "catalogue.conf";
}

bool entryApplies(const FirmwareEntry& entry, const DiskIdentity& disk)
{
    // Each condition is checked only when the entry sets it. contains is case-sensitive here, so
    // the marker 'R420E' does not match 'r420e'.
    if (!entry.productMarker.isEmpty() && !disk.productMarker.contains(entry.productMarker))
        return false;
    if (!entry.modelPattern.isEmpty() && !matchesWildcard(entry.modelPattern, disk.model))
        return false;
    // An entry without firmware patterns applies whatever the disk's revision is; with patterns,
    // one match is enough.
    if (entry.firmwarePatterns.isEmpty())
        return true;
    for (const QString& pattern : entry.firmwarePatterns) {
        if (matchesWildcard(pattern, disk.firmware))
            return true;
    }
    return false;
}

bool Catalogue::load(const QString& directory, QString* error)
{
    QFile file(QDir(directory).filePath(QString::fromLatin1(fileName())));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    // A catalogue is a short text; anything far larger is not one.
    const QByteArray text = file.read(1 << 20);
    // Earlier entries are dropped before parsing. A file longer than 1,048,576 bytes is parsed
    // only up to that length.
    m_entries.clear();
    return parse(directory, text, error);
}

bool Catalogue::parse(const QString& directory, const QByteArray& text, QString* error)
{
    // n counts every line, blank and comment lines included, so n + 1 is the line number in the
    // file.
    const QList<QByteArray> lines = text.split('\n');
    FirmwareEntry entry;
    bool open = false;
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = QString::fromUtf8(lines.at(n)).trimmed();
        const QString where = QStringLiteral("%1 line %2: ").arg(QString::fromLatin1(fileName())).arg(n + 1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A header closes the entry before it, which is checked and stored only at that point.
        // '[R420E VT1.3.0]' gives the section 'R420E VT1.3.0'.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            if (open && !finishEntry(directory, &entry, error))
                return false;
            entry = FirmwareEntry();
            entry.section = line.mid(1, line.size() - 2).trimmed();
            open = true;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // A key line before any header, or any line without '=', is an error.
        if (!open || eq < 0) {
            *error = where + QStringLiteral("expected [name] or key = value");
            return false;
        }
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // A key given twice keeps its last value. 'firmware = VT1.2.* VT1.1.*' gives two patterns,
        // because the value is split at blanks.
        if (key == QLatin1String("file"))
            entry.file = value;
        else if (key == QLatin1String("version"))
            entry.version = value;
        else if (key == QLatin1String("product_marker"))
            entry.productMarker = value;
        else if (key == QLatin1String("model"))
            entry.modelPattern = value;
        else if (key == QLatin1String("firmware"))
            entry.firmwarePatterns = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        else {
            *error = where + QStringLiteral("unknown key '%1'").arg(key);
            return false;
        }
    }
    // The last entry has no header after it, so it is closed here.
    if (open && !finishEntry(directory, &entry, error))
        return false;
    // A file with no sections, for example one with only comments, fails here.
    if (m_entries.isEmpty()) {
        *error = QStringLiteral("%1: no firmware entries").arg(QString::fromLatin1(fileName()));
        return false;
    }
    return true;
}

bool Catalogue::finishEntry(const QString& directory, FirmwareEntry* entry, QString* error)
{
    const QString where = QStringLiteral("[%1]: ").arg(entry->section);
    // The file must be a plain name inside the directory: no '/', not '.' or '..', and fewer UTF-8
    // bytes than kFirmwareNameSize.
    if (entry->file.isEmpty() || entry->file.contains(QLatin1Char('/')) || entry->file == QLatin1String(".")
        || entry->file == QLatin1String("..") || entry->file.toUtf8().size() >= int(kFirmwareNameSize)) {
        *error = where + QStringLiteral("'file' must name a file of the catalogue directory");
        return false;
    }
    // The version must have 1 to kVersionTextSize - 1 UTF-8 bytes.
    if (entry->version.isEmpty() || entry->version.toUtf8().size() >= int(kVersionTextSize)) {
        *error = where + QStringLiteral("'version' must have 1 to %1 bytes").arg(kVersionTextSize - 1);
        return false;
    }
    const QFileInfo info(QDir(directory).filePath(entry->file));
    if (!info.isFile() || !info.isReadable()) {
        *error = where + QStringLiteral("cannot read %1").arg(info.filePath());
        return false;
    }
    // The size is checked against the file as it is at load time, and an empty file is rejected.
    if (info.size() < 1 || info.size() > kMaxFirmwareLength) {
        *error = where
            + QStringLiteral("%1 has %2 bytes; a firmware has 1 to %3")
                  .arg(info.filePath())
                  .arg(info.size())
                  .arg(kMaxFirmwareLength);
        return false;
    }
    entry->path = info.absoluteFilePath();
    entry->size = info.size();
    const FirmwareEntry* same = byName(entry->file);
    // Entries that name the same file share its echo word. A new file gets a random one from 1 to
    // 65,535, since bounded excludes its upper limit, so the word is never 0.
    entry->echo = same != nullptr ? same->echo : quint16(QRandomGenerator::global()->bounded(1, 65536));
    m_entries.append(*entry);
    return true;
}

const FirmwareEntry* Catalogue::select(const DiskIdentity& disk) const
{
    const FirmwareEntry* best = nullptr;
    for (const FirmwareEntry& entry : m_entries) {
        // An entry must apply to the disk and, by compareVersions, be newer than the disk's
        // revision. Among those the newest wins. Only a strictly newer version replaces best, so
        // on a tie the earliest entry is kept.
        if (!entryApplies(entry, disk) || compareVersions(entry.version, disk.firmware) <= 0)
            continue;
        if (best == nullptr || compareVersions(entry.version, best->version) > 0)
            best = &entry;
    }
    return best;
}

const FirmwareEntry* Catalogue::byName(const QString& file) const
{
    for (const FirmwareEntry& entry : m_entries) {
        if (entry.file == file)
            return &entry;
    }
    return nullptr;
}

const FirmwareEntry* Catalogue::bySignatureName(const QString& name) const
{
    const FirmwareEntry* entry = byName(QString::fromStdString(signedFileName(name.toStdString())));
    // An unsigned entry is never returned, even when its file exists.
    return entry != nullptr && !entry->signature.isEmpty() ? entry : nullptr;
}

void Catalogue::setSignature(int index, const QByteArray& signature)
{
    // An index out of range is ignored.
    if (index < 0 || index >= m_entries.size())
        return;
    // Entries of one file share its signature, as they share its echo word.
    const QString file = m_entries.at(index).file;
    for (FirmwareEntry& entry : m_entries) {
        if (entry.file == file)
            entry.signature = signature;
    }
}
