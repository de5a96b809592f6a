/*
 * Builds a throwaway program tree in a temporary directory: files/bin, files/config and entries,
 * with entries/locale a symbolic link to the staged translations. writeSettings, trustKey and
 * distrustAll fill files/config, and enter makes files/bin the current directory. m_valid is true
 * only if every constructor step succeeded; the other methods do not check it.
 */
#include "programdir.h"

#include <QDir>
#include <QFile>

#ifndef MORVIK_STAGE_LOCALE
#error "MORVIK_STAGE_LOCALE must name the staged translations"
#endif

ProgramDir::ProgramDir()
{
    const QDir root(m_root.path());
    // Short-circuits, so creation stops at the first step that fails.
    m_valid = m_root.isValid() && root.mkpath(QStringLiteral("files/bin"))
        && root.mkpath(QStringLiteral("files/config")) && root.mkpath(QStringLiteral("entries"))
        && QFile::link(QStringLiteral(MORVIK_STAGE_LOCALE), root.filePath(QStringLiteral("entries/locale")));
}

QString ProgramDir::binDir() const
{
    return QDir(m_root.path()).filePath(QStringLiteral("files/bin"));
}

bool ProgramDir::writeSettings(quint16 port, int waitTimeoutMs, const QString& allowUnsignedFrom)
{
    QFile file(QDir(m_root.path()).filePath(QStringLiteral("files/config/common.ini")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray text = "[LOG]\nLEVEL=0\n";
    // With port 0 only the [LOG] section is written.
    if (port != 0)
        text += QStringLiteral("\n[NetFlash]\nServerAddress=127.0.0.1\nServerPort=%1\nWaitTimeout=%2\n")
                    .arg(port)
                    .arg(waitTimeoutMs)
                    .toUtf8();
    // Written after WaitTimeout, so the key stays inside the [NetFlash] section.
    if (port != 0 && !allowUnsignedFrom.isEmpty())
        text += QStringLiteral("AllowUnsignedFrom=%1\n").arg(allowUnsignedFrom).toUtf8();
    // True only if every byte was written.
    return file.write(text) == text.size();
}

bool ProgramDir::trustKey(const QString& name, const QByteArray& publicPem)
{
    const QDir keys(QDir(m_root.path()).filePath(QStringLiteral("files/config/firmware-keys")));
    QFile file(keys.filePath(name + QStringLiteral(".pem")));
    return keys.mkpath(QStringLiteral(".")) && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(publicPem) == publicPem.size();
}

bool ProgramDir::distrustAll()
{
    // Removes the key folder itself; a later trustKey recreates it through mkpath.
    return QDir(QDir(m_root.path()).filePath(QStringLiteral("files/config/firmware-keys"))).removeRecursively();
}

bool ProgramDir::enter() const
{
    return QDir::setCurrent(binDir());
}
