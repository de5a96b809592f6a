#pragma once

#include <QByteArray>
#include <QString>

namespace testing {

// A polkit rules file in /etc/polkit-1/rules.d for the length of a test:
// written when made, removed when it goes. polkitd reads new rules files
// without a restart, and every polkitd on the machine reads all of them:
// tests that write rules for the same users hold the CTest resource lock
// "polkit_rules".
class PolkitRules
{
public:
    // name: the file's name without folder ("10-morvik-test-prompt.rules");
    // script: its JavaScript, polkit.addRule(...) calls.
    PolkitRules(const QString& name, const QByteArray& script);
    ~PolkitRules();
    PolkitRules(const PolkitRules&) = delete;
    PolkitRules& operator=(const PolkitRules&) = delete;

    // False when the file could not be written.
    bool isValid() const { return m_valid; }
    QString path() const { return m_path; }

private:
    QString m_path;
    bool m_valid = false;
};

} // namespace testing
