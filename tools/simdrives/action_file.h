#pragma once

#include <QString>

// polkitd only judges actions it has read from its action folder. When the
// project's actions are not installed there, they are put there for the
// length of the run and taken away again afterwards.
class ActionFile
{
public:
    explicit ActionFile(const QString& source);
    ~ActionFile();

    bool ensureInstalled(QString* error);
    void removeIfInstalled();

private:
    QString m_source;
    QString m_target;
    bool m_installed = false;
};
