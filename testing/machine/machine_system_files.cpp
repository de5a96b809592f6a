// The machine's own files as the service sees them: the mount table's other
// mounts, its processors, its firmware tables, links to its devices.
#include "machine.h"

#include "smbios_tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <unistd.h>

namespace testing {

QString Machine::deviceFolder(const QString& relativePath) const
{
    // With an empty relativePath this gives the testbed's dev folder plus a slash, which
    // addDeviceLink uses as its bound.
    return QString::fromStdString(m_testbed->umockdevDir()) + QStringLiteral("/dev/") + relativePath;
}

bool Machine::addDeviceLink(const QString& link, const QString& target)
{
    const QString path = deviceFolder(link);
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot make ") + folder);
    // Whatever the process's file-creation mask: root's folders, as udev's.
    for (QString dir = folder; dir.size() > deviceFolder(QString()).size(); dir = QFileInfo(dir).path()) {
        // Climbs one folder at a time, stopping before dev: for disk/by-id/ata-x it sets
        // disk/by-id, then disk.
        if (::chmod(QFile::encodeName(dir).constData(), 0755) != 0)
            return fail(QStringLiteral("cannot set the mode of ") + dir);
    }
    // One ../ per slash in link: disk/by-id/ata-x has two, so target sda becomes ../../sda,
    // resolving from dev/disk/by-id back to dev/sda.
    const QString relative = QStringLiteral("../").repeated(link.count(QLatin1Char('/'))) + target;
    // symlink() refuses an existing path, so any earlier file there goes first.
    QFile::remove(path);
    if (::symlink(QFile::encodeName(relative).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QStringLiteral("cannot link ") + path);
    return true;
}

bool Machine::addOtherMounts(const QByteArray& mountInfoLines)
{
    // Lines build up over calls and the whole table is rewritten each time.
    m_otherMounts += mountInfoLines;
    return writeMountTable();
}

bool Machine::writeSystemFile(const QString& relativePath, const QByteArray& contents)
{
    std::string error;
    if (!m_testbed->writeFile(relativePath.toStdString(), contents.toStdString(), &error))
        return fail(QString::fromStdString(error));
    return true;
}

bool Machine::setFirmwareTables(const SmbiosStrings& strings)
{
    const SmbiosTables tables = buildSmbiosTables(strings);
    // The entry point goes first; when its write fails, the table is not written.
    return writeSystemFile(QStringLiteral("sys/firmware/dmi/tables/smbios_entry_point"), tables.entryPoint)
        && writeSystemFile(QStringLiteral("sys/firmware/dmi/tables/DMI"), tables.table);
}

} // namespace testing
