// The main window's side of the life-warning monitor: the life setting, the
// monitor's signal and the warning boxes.
#include "mainwindow.h"

#include "devicemanager.h"
#include "disklistwidget.h"
#include "lifesetting.h"
#include "mystylemessagebox.h"
#include "mythread.h"
#include "ui_mainwindow.h"

#include <QTimer>

#include <algorithm>

int MainWindow::parseXml(QString path)
{
    // readLifeSetting writes the threshold into m_lifeThreshold through the pointer, and its
    // result is returned unchanged.
    return readLifeSetting(path.toLocal8Bit().constData(), &m_lifeThreshold);
}

void MainWindow::LifeWarning()
{
    // Each signal replaces the pending list, so warnings from an earlier signal that were not yet
    // shown are dropped. The list then waits for Normal() while the repeating timer blinks the
    // tray icon.
    m_pendingWarnings = m_pLifeThread->getAbnormal();
    ui->diskWidget->markWorn(m_pendingWarnings);
    m_pBlinkTimer->setInterval(kBlinkIntervalMs);
    m_pBlinkTimer->setSingleShot(false);
    m_pBlinkTimer->start();
}

void MainWindow::dealLifeWarning(std::vector<QString> devices)
{
    // Only disks still registered get a box, so a disk that left after the monitor reported it is
    // never named.
    std::vector<QString> registered;
    loadAllDev(registered);
    std::vector<QString> kept;
    for (const QString& name : devices) {
        if (std::find(registered.begin(), registered.end(), name) != registered.end())
            kept.push_back(name);
    }
    for (const QString& name : kept) {
        // Takes three characters from index 5, so "/dev/sdb" gives "sdb".
        const QString text = name.mid(5, 3) + tr(" life value abnormal");
        const int answer =
            showWarning(this, tr("Warning"), text, QMessageBox::Ok | QMessageBox::Ignore, QMessageBox::Ignore);
        // Ignore, which is also the default button, removes the disk from the monitor. Ok keeps
        // the disk there. Checking resumes only after the loop has gone through every kept disk.
        if (answer == QMessageBox::Ignore)
            m_pLifeThread->delDevice(name);
        else
            m_pLifeThread->addDevice(name);
    }
    m_pLifeThread->setCheckEnabled(true);
}
