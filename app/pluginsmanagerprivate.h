#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

class QPluginLoader;

// What the plug-in manager knows about the plug-in libraries, keyed by the
// absolute path of each library file. Names, versions and dependencies are
// kept for every scanned library; only the loaders table decides which
// plug-ins exist for the rest of the program.
class PluginsManagerPrivate
{
public:
    QHash<QString, QVariant> m_names;
    QHash<QString, QVariant> m_versions;
    QHash<QString, QList<QVariant>> m_dependencies;
    QHash<QString, QPluginLoader*> m_loaders;

    // True when every dependency of the library at `path`, and theirs in
    // turn, is present with exactly the required version. A dependency cycle
    // fails as a corrupted dependency.
    bool check(const QString& path);

private:
    // `chain` holds the libraries whose check is under way above this one.
    bool check(const QString& path, QSet<QString>& chain);
    // The path of the scanned library named `name`; empty when there is none.
    QString pathOfName(const QVariant& name, bool* found) const;
};
