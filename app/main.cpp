/*
 * Starts the program. It answers --help or --version, and a missing display, before QApplication
 * exists. It then sets the working directory, the style and file logging, and takes the per-user
 * lock. A start that finds the lock held asks the running copy to show its window and exits with
 * 0; a start that gets the lock listens for such requests and opens the main window.
 */
#include "appstyle.h"
#include "displaycheck.h"
#include "instancechannel.h"
#include "logger.h"
#include "mainwindow.h"
#include "program_options.h"
#include "singleinstance.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <cstdio>
#include <memory>

namespace {

// A relative path, resolved against the working directory that main sets to the program's own
// directory before reading it.
const QString kCommonIniPath = QStringLiteral("./../config/common.ini");

const char kUsage[] = "Usage: morvik-gui [--help | --version]\n"
                      "\n"
                      "The desktop program of Morvik: it shows the machine's disks, their identity\n"
                      "and SMART health, warns when a disk wears down to its life threshold, and\n"
                      "opens plug-in tabs that work on the selected disk through morvik-service on\n"
                      "the system bus. Each user runs one copy; starting it again brings the running\n"
                      "copy's window to the front. It needs a display (DISPLAY or WAYLAND_DISPLAY,\n"
                      "or a Qt platform in QT_QPA_PLATFORM) and takes no other arguments.\n"
                      "\n"
                      "  --help     print this text and exit\n"
                      "  --version  print the program's name and version and exit\n";

// One copy per user: the lock in the user's runtime folder.
LockResult takeUserLock(const QString& lockFile)
{
    // An empty path, meaning no runtime folder, counts as Failed without calling checkOnly.
    return lockFile.isEmpty() ? LockResult::Failed : checkOnly(QFile::encodeName(lockFile).constData());
}

} // namespace

int main(int argc, char* argv[])
{
    // Answered before QApplication: they need no display.
    const int answered = answerProgramOption(programOption(argc, argv), "morvik-gui", kUsage);
    // A negative value means there was no option to answer; zero or more is the exit code.
    if (answered >= 0)
        return answered;
    // QApplication would abort without a display; say why and end instead.
    if (!hasDisplay(argc, argv)) {
        std::fputs("morvik-gui: no display to open the window on: set DISPLAY or WAYLAND_DISPLAY\n", stderr);
        return 1;
    }

    QApplication app(argc, argv);
    // Must come before the common.ini read so that the relative path resolves beside the program,
    // not in the directory the program was started from.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    SetAppStyle();

    const QSettings common(kCommonIniPath, QSettings::IniFormat);
    // A missing key keeps -1, which lets every message type through the level test.
    log_level = common.value(QStringLiteral("LOG/LEVEL"), -1).toInt();
    qInstallMessageHandler(outputMessage);

    const QString lockFile = userLockFile();
    switch (takeUserLock(lockFile)) {
    case LockResult::Acquired:
        break;
    case LockResult::HeldByOther:
        qDebug("open lockfile.txt failed");
        // The user's running copy brings its window to the front instead.
        InstanceChannel::askToShow(userInstanceSocket());
        return 0;
    case LockResult::Failed:
        qDebug("open lockfile.txt failed");
        std::fprintf(stderr,
                     "morvik-gui: cannot take the single-instance lock on %s; "
                     "it belongs in a folder of the user's own (XDG_RUNTIME_DIR)\n",
                     lockFile.isEmpty() ? "(no runtime folder)" : QFile::encodeName(lockFile).constData());
        return 1;
    }

    InstanceChannel channel;
    // Failing to listen is logged but not fatal: the window still opens, and later starts just
    // cannot bring it to the front.
    if (!channel.listen(userInstanceSocket()))
        qCritical("another start of the program cannot reach this one: no socket in the runtime folder");
    // Destroyed when the event loop has ended: the window joins its threads.
    const std::unique_ptr<MainWindow> window(new MainWindow);
    QObject::connect(&channel, &InstanceChannel::showRequested, window.get(), &MainWindow::bringToFront);
    window->show();
    window->init();
    return app.exec();
}
