#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testing {

// Runs a program with its output and errors merged, input written to its
// standard input; *output gets what it printed. Its exit code, or -1 when it
// did not start or did not end normally within two minutes.
int runCommand(const QString& program, const QStringList& args, const QByteArray& input = QByteArray(),
               QString* output = nullptr);

} // namespace testing
