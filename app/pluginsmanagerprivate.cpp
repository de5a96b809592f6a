/*
 * Checks, before a plug-in is loaded, that each dependency in its scanned metadata names a scanned
 * library with exactly the required version, and that this library passes the same check in turn.
 * The recursion carries the set of paths on the current walk, which stops cycles. A library with
 * no dependencies passes.
 */
#include "pluginsmanagerprivate.h"

#include <QDebug>
#include <QVariantMap>

namespace {

const char kCheckName[] = "bool PluginsManagerPrivate::check(const QString&)";

} // namespace

bool PluginsManagerPrivate::check(const QString& path)
{
    QSet<QString> chain;
    return check(path, chain);
}

QString PluginsManagerPrivate::pathOfName(const QVariant& name, bool* found) const
{
    for (auto it = m_names.constBegin(); it != m_names.constEnd(); ++it) {
        // Names are compared as QVariants, and the first match in m_names' iteration order wins.
        if (it.value() == name) {
            *found = true;
            return it.key();
        }
    }
    *found = false;
    return QString();
}

bool PluginsManagerPrivate::check(const QString& path, QSet<QString>& chain)
{
    chain.insert(path);
    bool passed = true;
    for (const QVariant& entry : m_dependencies.value(path)) {
        const QVariantMap dependency = entry.toMap();
        const QVariant name = dependency.value(QStringLiteral("name"));
        const QVariant version = dependency.value(QStringLiteral("version"));
        bool found = false;
        const QString dependencyPath = pathOfName(name, &found);
        if (!found) {
            qDebug() << kCheckName << "  Missing dependency:" << name.toString() << "for plugin" << dependencyPath;
            passed = false;
            break;
        }
        const QVariant present = m_versions.value(dependencyPath);
        // Versions must be equal, with no ranges: requiring 1.0 while 1.1 is present fails.
        if (present != version) {
            qDebug() << kCheckName << "    Version mismatch:" << name.toString() << "version" << present.toString()
                     << "but" << version.toString() << "required for plugin" << dependencyPath;
            passed = false;
            break;
        }
        // A path already in the chain means a cycle. Example: A needs B and B needs A. Checking A
        // puts A in the chain, so B's check finds A there and fails.
        if (chain.contains(dependencyPath) || !check(dependencyPath, chain)) {
            qDebug() << kCheckName << "Corrupted dependency:" << name.toString() << "for plugin" << dependencyPath;
            passed = false;
            break;
        }
    }
    // The path is removed on return, so two plug-ins sharing one dependency are not taken for a
    // cycle.
    chain.remove(path);
    return passed;
}
