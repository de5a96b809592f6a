// The main window's tray icon: its menu, restoring the window from it, and
// the blinking that announces a life warning.
#include "mainwindow.h"

#include "appdefs.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QTimer>

namespace {

const char kTrayMenuStyle[] = "QMenu{background-color: black;border:solid white;}"
                              "QMenu::item:selected {background: rgb(54, 78, 111);}";

bool (*gTrayProbe)() = nullptr;

} // namespace

bool MainWindow::systemTrayAvailable()
{
    return gTrayProbe != nullptr ? gTrayProbe() : QSystemTrayIcon::isSystemTrayAvailable();
}

void MainWindow::setSystemTrayProbe(bool (*probe)())
{
    gTrayProbe = probe;
}

void MainWindow::init()
{
    // The tray icon and its actions exist only after init(). Until then updateIcon and Normal skip
    // the icon.
    m_pTrayIcon = new QSystemTrayIcon(QIcon(gAppIcon), this);
    m_pOpenAction = new QAction(tr("Open main screen"), this);
    connect(m_pOpenAction, &QAction::triggered, this, &MainWindow::showNormal);
    m_pExitAction = new QAction(tr("Exit"), this);
    connect(m_pExitAction, &QAction::triggered, this, &MainWindow::onExitClicked);
    m_pTrayMenu = new QMenu(this);
    m_pTrayMenu->setObjectName(QStringLiteral("trayMenu"));
    m_pTrayMenu->addAction(m_pOpenAction);
    m_pTrayMenu->addSeparator();
    m_pTrayMenu->addAction(m_pExitAction);
    m_pTrayMenu->setStyleSheet(QString::fromLatin1(kTrayMenuStyle));
    m_pTrayIcon->setContextMenu(m_pTrayMenu);
    connect(m_pTrayIcon, &QSystemTrayIcon::activated, this, &MainWindow::iconActivated);
    m_pTrayIcon->show();
}

void MainWindow::iconActivated(QSystemTrayIcon::ActivationReason ireason)
{
    // A minimized window is hidden on any activation. Only a click or a double-click brings it
    // back, so a context-menu request leaves it hidden.
    if (isMinimized())
        hide();
    if (ireason == QSystemTrayIcon::DoubleClick || ireason == QSystemTrayIcon::Trigger) {
        showNormal();
        // Pending warnings are shown only after the window is visible again.
        Normal();
    }
}

void MainWindow::onExitClicked()
{
    // close() alone does not end the program; quit() ends the event loop.
    close();
    QCoreApplication::quit();
}

void MainWindow::bringToFront()
{
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::updateIcon()
{
    // Ticks are counted even before the icon exists. Odd ticks show an empty icon and even ticks
    // the app icon: tick 1 is blank, tick 2 shows the icon.
    ++m_blinkCount;
    if (m_pTrayIcon == nullptr)
        return;
    m_pTrayIcon->setIcon(m_blinkCount % 2 == 1 ? QIcon(QString()) : QIcon(gAppIcon));
}

void MainWindow::Normal()
{
    m_pBlinkTimer->stop();
    if (m_pTrayIcon != nullptr)
        m_pTrayIcon->setIcon(QIcon(gAppIcon));
    // The list is copied and cleared before the boxes open. If a new list arrives while they are
    // shown, this clear does not erase it.
    const std::vector<QString> warnings = m_pendingWarnings;
    m_pendingWarnings.clear();
    dealLifeWarning(warnings);
}
