#include "helpdoc.h"

#include "appdefs.h"
#include "mainwindow.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QUrl>

namespace {

QMutex g_helpBrowserMutex;
QString g_helpBrowser = gHelpBrowser;

} // namespace

QString MainWindow::helpBrowser()
{
    QMutexLocker lock(&g_helpBrowserMutex);
    return g_helpBrowser;
}

void MainWindow::setHelpBrowser(const QString& path)
{
    QMutexLocker lock(&g_helpBrowserMutex);
    g_helpBrowser = path;
}

void OpenHelpDoc(QObject* window)
{
    Q_UNUSED(window);
    const QString page = QFileInfo(gHelpPagePath).absoluteFilePath();
    const QString browser = MainWindow::helpBrowser();
    if (QFileInfo(browser).isExecutable() && QProcess::startDetached(browser, {page}))
        return;
    qDebug() << "help: no browser at" << browser << ", opening" << page << "with the desktop's browser";
    // The desktop services belong to the GUI thread.
    const QUrl url = QUrl::fromLocalFile(page);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [url] { QDesktopServices::openUrl(url); }, Qt::QueuedConnection);
}
