/*
 * Opens the help page. OpenHelpDoc may run off the GUI thread: it tries the configured browser as
 * a detached process and otherwise queues a call to the main window's own viewer. The browser path
 * is shared between threads behind a mutex, read with helpBrowser and changed with setHelpBrowser.
 */
#include "helpdoc.h"

#include "appdefs.h"
#include "mainwindow.h"
#include "mystylemessagebox.h"

#include <QDebug>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>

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
    const QString page = QFileInfo(gHelpPagePath).absoluteFilePath();
    const QString browser = MainWindow::helpBrowser();
    // The browser must be an executable file and must also start; either failure falls back to the
    // program's own viewer.
    if (QFileInfo(browser).isExecutable() && QProcess::startDetached(browser, {page}))
        return;
    // Never the desktop's default opener: where it finds no browser it fails
    // where nobody sees it. The program's own viewer belongs to the GUI thread.
    qDebug() << "help: no browser at" << browser << ", showing" << page << "in the program's help window";
    auto* mainWindow = qobject_cast<MainWindow*>(window);
    if (!mainWindow)
        return;
    // Queued, so showHelpViewer runs in the event loop of mainWindow's thread rather than in the
    // calling thread.
    QMetaObject::invokeMethod(
        mainWindow, [mainWindow, page] { mainWindow->showHelpViewer(page); }, Qt::QueuedConnection);
}

void MainWindow::showHelpViewer(const QString& path)
{
    if (!m_helpViewer)
        m_helpViewer = new HelpViewer(this);
    if (!m_helpViewer->showPage(path)) {
        showCritical(this, tr("Help"), tr("The help page %1 cannot be read.").arg(path), QMessageBox::Ok,
                     QMessageBox::Ok);
        return;
    }
    m_helpViewer->show();
    m_helpViewer->raise();
    m_helpViewer->activateWindow();
}
