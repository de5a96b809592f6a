#include "appdefs.h"
#include "appstyle.h"
#include "basetitlebar.h"
#include "logger.h"
#include "singleinstance.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QSettings>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <memory>

#ifndef MORVIK_LOCK_FILE
#error "MORVIK_LOCK_FILE must name the single-instance lock file"
#endif

namespace {

const QString kCommonIniPath = QStringLiteral("./../config/common.ini");

// The program's window until the main window takes its place: the fixed,
// frameless frame with the title bar.
QWidget* createWindow()
{
    auto* window = new QWidget;
    window->setObjectName(QStringLiteral("MainWindow"));
    window->setWindowFlags(Qt::FramelessWindowHint);
    window->setWindowIcon(QIcon(gAppIcon));
    window->setFixedSize(850, 583);
    window->setWindowTitle(QCoreApplication::translate("MainWindow", "Morvik"));

    auto* titleBar = new BaseTitleBar(window);
    titleBar->setTitleContent(window->windowTitle());
    QObject::connect(titleBar, SIGNAL(signalButtonCloseClicked()), window, SLOT(close()));
    QObject::connect(titleBar, SIGNAL(signalButtonMinClicked()), window, SLOT(showMinimized()));

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(titleBar);
    layout->addStretch();
    return window;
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

    const std::unique_ptr<QWidget> window(createWindow());
    window->show();
    return app.exec();
}
