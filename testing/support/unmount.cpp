/*
 * Tries umount up to 100 times at 100 ms intervals, roughly ten seconds plus command time, then
 * tries a lazy unmount once.
 */
#include "unmount.h"

#include "run_command.h"

#include <QThread>

namespace testing {

bool unmount(const QString& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (runCommand(QStringLiteral("umount"), {path}) == 0)
            return true;
        QThread::msleep(100);
    }
    return runCommand(QStringLiteral("umount"), {QStringLiteral("-l"), path}) == 0;
}

} // namespace testing
