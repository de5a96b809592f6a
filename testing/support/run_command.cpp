/*
 * Runs one program to completion. It allows ten seconds to start and two minutes to finish,
 * killing the program on time-out, and reads the merged output only after it has ended.
 */
#include "run_command.h"

#include <QProcess>

namespace testing {

int runCommand(const QString& program, const QStringList& args, const QByteArray& input, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return -1;
    if (!input.isEmpty())
        process.write(input);
    // Closing standard input even with no input lets a program that reads it see end of file
    // instead of waiting.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace testing
