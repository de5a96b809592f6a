#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

// An installation tree in a temporary directory, with <root>/files/bin as the
// current directory for as long as the object lives, so that the program's
// relative paths ("./../config/...", "./../../entries/...") resolve into it.
class ProgramTree
{
public:
    ProgramTree()
        : m_previous(QDir::currentPath())
    {
        QDir(m_root.path()).mkpath(QStringLiteral("files/bin"));
        QDir::setCurrent(path(QStringLiteral("files/bin")));
    }
    ~ProgramTree() { QDir::setCurrent(m_previous); }
    ProgramTree(const ProgramTree&) = delete;
    ProgramTree& operator=(const ProgramTree&) = delete;

    QString path(const QString& relative) const { return m_root.path() + QLatin1Char('/') + relative; }

    // Writes `content` to the file `relative` to the root, making its directory.
    void write(const QString& relative, const QByteArray& content) const
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(content);
    }

    // Copies the file `source` to `relative`.
    void copy(const QString& source, const QString& relative) const
    {
        QFile in(source);
        if (in.open(QIODevice::ReadOnly))
            write(relative, in.readAll());
    }

    // The theme of the program and the title bar's copy of it.
    void writeTheme(const QByteArray& content) const { write(QStringLiteral("files/config/darkblack.css"), content); }
    void writeTitleBarTheme(const QByteArray& content) const
    {
        write(QStringLiteral("entries/GConf/darkblack.css"), content);
    }

private:
    QString m_previous;
    QTemporaryDir m_root;
};
