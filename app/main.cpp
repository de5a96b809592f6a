#include "appstyle.h"
#include "logger.h"
#include "mainwindow.h"
#include "singleinstance.h"

#include <QApplication>
#include <QDir>
#include <QSettings>

#include <cstdio>
#include <memory>

#ifndef MORVIK_LOCK_FILE
#error "MORVIK_LOCK_FILE must name the single-instance lock file"
#endif

namespace {

const QString kCommonIniPath = QStringLiteral("./../config/common.ini");

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    SetAppStyle();

    const QSettings common(kCommonIniPath, QSettings::IniFormat);
    log_level = common.value(QStringLiteral("LOG/LEVEL"), -1).toInt();
    qInstallMessageHandler(outputMessage);

    switch (checkOnly(MORVIK_LOCK_FILE)) {
    case LockResult::Acquired:
        break;
    case LockResult::HeldByOther:
        qDebug("open lockfile.txt failed");
        return 0;
    case LockResult::Failed:
        qDebug("open lockfile.txt failed");
        std::fprintf(stderr,
                     "morvik-gui: cannot take the single-instance lock on %s; "
                     "the installation must provide that file writable for every user\n",
                     MORVIK_LOCK_FILE);
        return 1;
    }

    // Destroyed when the event loop has ended: the window joins its threads.
    const std::unique_ptr<MainWindow> window(new MainWindow);
    window->show();
    window->init();
    return app.exec();
}
