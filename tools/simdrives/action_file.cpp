/*
 * Copies a polkit action file into /usr/share/polkit-1/actions under its own file name, and the
 * destructor deletes the copy. A file that is already there is used as it is and left in place,
 * because m_installed stays false for it.
 */
#include "action_file.h"

#include <QFile>
#include <QFileInfo>

ActionFile::ActionFile(const QString& source)
    : m_source(source)
    , m_target(QStringLiteral("/usr/share/polkit-1/actions/") + QFileInfo(source).fileName())
{
}

ActionFile::~ActionFile()
{
    removeIfInstalled();
}

bool ActionFile::ensureInstalled(QString* error)
{
    if (QFile::exists(m_target))
        return true;
    if (!QFile::copy(m_source, m_target)) {
        *error = QStringLiteral("cannot install %1 as %2").arg(m_source, m_target);
        return false;
    }
    QFile::setPermissions(m_target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Set only after a successful copy, so removeIfInstalled never deletes a file this object did
    // not put there.
    m_installed = true;
    return true;
}

void ActionFile::removeIfInstalled()
{
    if (m_installed)
        QFile::remove(m_target);
    m_installed = false;
}
