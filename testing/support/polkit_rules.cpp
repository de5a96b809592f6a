/*
 * Writes the rules file in the constructor and removes it in the destructor; m_valid holds only
 * when every byte was written and the permissions were set.
 */
#include "polkit_rules.h"

#include <QFile>

namespace testing {

PolkitRules::PolkitRules(const QString& name, const QByteArray& script)
    : m_path(QStringLiteral("/etc/polkit-1/rules.d/") + name)
{
    QFile file(m_path);
    m_valid = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(script) == script.size();
    file.close();
    // polkitd reads the rules as its own unprivileged user.
    m_valid =
        m_valid && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

PolkitRules::~PolkitRules()
{
    QFile::remove(m_path);
}

} // namespace testing
