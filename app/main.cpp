#include "appstyle.h"
#include "instancechannel.h"
#include "logger.h"
#include "mainwindow.h"
#include "singleinstance.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <cstdio>
#include <memory>

namespace {

const QString kCommonIniPath = QStringLiteral("./../config/common.ini");

// One copy per user: the lock in the user's runtime folder.
LockResult takeUserLock(const QString& lockFile)
{
    return lockFile.isEmpty() ? LockResult::Failed : checkOnly(QFile::encodeName(lockFile).constData());
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    SetAppStyle();

    const QSettings common(kCommonIniPath, QSettings::IniFormat);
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
    if (!channel.listen(userInstanceSocket()))
        qCritical("another start of the program cannot reach this one: no socket in the runtime folder");
    // Destroyed when the event loop has ended: the window joins its threads.
    const std::unique_ptr<MainWindow> window(new MainWindow);
    QObject::connect(&channel, &InstanceChannel::showRequested, window.get(), &MainWindow::bringToFront);
    window->show();
    window->init();
    return app.exec();
}
