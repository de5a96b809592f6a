#include "mainwindow.h"

#include "appdefs.h"
#include "arrivalqueue.h"
#include "basetitlebar.h"
#include "devicemanager.h"
#include "devicescan.h"
#include "diskinterface.h"
#include "disklistwidget.h"
#include "emptystate.h"
#include "emptystatelabel.h"
#include "helpdoc.h"
#include "horizontalstyletab.h"
#include "languagesetting.h"
#include "mystylemessagebox.h"
#include "mythread.h"
#include "pluginmanager.h"
#include "thread.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QSettings>
#include <QTabBar>
#include <QThread>
#include <QTimer>

MainWindow* m_pMainWindow = nullptr;

namespace {

const int kDepartedCheckMs = 50;

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    const UiLanguage language = userStartLanguage();
    loadTranslation(translationFile(language));
    ui->setupUi(this);
    DiskInterface::GetInstance();
    // The program lives on in the tray while its window is hidden: closing
    // the last visible window (a message box answered meanwhile) must not end
    // it. Only the tray menu's Exit does.
    QApplication::setQuitOnLastWindowClosed(false);

    setWindowFlags(Qt::FramelessWindowHint);
    setWindowIcon(QIcon(gAppIcon));

    m_pTitleBar = new BaseTitleBar(this);
    m_pLifeThread = new Mythread;
    m_pTitleBar->setTitleContent(tr("Morvik"));
    ui->verticalLayoutToolBar->addWidget(m_pTitleBar);

    m_pBlinkTimer = new QTimer(this);
    m_pBlinkTimer->setObjectName(QStringLiteral("blinkTimer"));
    m_blinkCount = 0;
    m_pMainWindow = this;

    m_pArrivals = new ArrivalQueue(this);
    m_pDepartedTimer = new QTimer(this);
    m_pDepartedTimer->setInterval(kDepartedCheckMs);
    connect(m_pDepartedTimer, &QTimer::timeout, this, &MainWindow::slotForgetDeparted);
    loadLogo();
    bindSignalsSlots();
    PluginManager::Instance()->loadAllPlugins();
    DiskInterface::GetInstance()->startHotPlug(&MainWindow::diskInOut);
    initControls();
    loadTabList();
    m_pEmptyState = new EmptyStateLabel(ui->tabMainWidget);
    // The plug-ins start in Chinese.
    if (language != UiLanguage::Chinese)
        switchLanguage(int(language), translationFile(language));

    connect(this, &MainWindow::scanFinsh, this, &MainWindow::onScanFinsh);
    m_pScanThread = new Thread(scanDevice, this);
    m_pScanThread->start();
}

MainWindow::~MainWindow()
{
    if (m_pMainWindow == this)
        m_pMainWindow = nullptr;
    stopThreads();
    delete ui;
    PluginManager::Instance()->unloadAllPlugins();
    m_pendingWarnings.clear();
    m_inDeviceName.clear();
}

// The threads call back into this window (scans) or into the service
// (monitor): each is ended and joined before the window goes.
void MainWindow::stopThreads()
{
    delete m_pLifeThread; // stops its loop and joins it
    m_pLifeThread = nullptr;
    delete m_pArrivals; // joins a running arrival scan
    m_pArrivals = nullptr;
    if (m_pScanThread != nullptr) {
        m_pScanThread->wait();
        delete m_pScanThread;
        m_pScanThread = nullptr;
    }
    if (m_pProbeThread != nullptr) {
        m_pProbeThread->wait();
        delete m_pProbeThread;
        m_pProbeThread = nullptr;
    }
    for (const QPointer<Thread>& help : m_helpThreads) {
        if (!help.isNull())
            help->wait();
    }
    qDeleteAll(findChildren<Thread*>(QString(), Qt::FindDirectChildrenOnly));
    m_helpThreads.clear();
    m_pHelpThread = nullptr;
}

QString MainWindow::inDeviceName()
{
    return m_pArrivals != nullptr ? m_pArrivals->take() : QString();
}

void MainWindow::emitScanFinsh()
{
    emit scanFinsh();
}

void MainWindow::arrivalScanned(const QString& name, bool listable)
{
    emit signalArrivalScanned(name, listable);
}

void MainWindow::bindSignalsSlots()
{
    connect(this, &MainWindow::signalDiskIn, this, &MainWindow::slotDiskIn);
    connect(this, &MainWindow::signalDiskOut, this, &MainWindow::slotDiskOut);
    connect(this, &MainWindow::signalVolumeChanged, this, &MainWindow::slotVolumeChanged);
    connect(this, &MainWindow::signalArrivalScanned, this, &MainWindow::slotArrivalScanned);
    connect(ui->tabMainWidget, &QTabWidget::tabBarClicked, this, &MainWindow::slotCurrentPluginChanged);
    connect(m_pTitleBar, &BaseTitleBar::signalButtonMinClicked, this, &MainWindow::onButtonMinClicked);
    connect(m_pTitleBar, &BaseTitleBar::signalButtonCloseClicked, this, &MainWindow::onButtonCloseClicked);
    connect(m_pTitleBar, &BaseTitleBar::signalAboutClicked, this, &MainWindow::onAboutClicked);
    connect(m_pTitleBar, &BaseTitleBar::signalHelpClicked, this, &MainWindow::onHelpClicked);
    connect(m_pTitleBar, &BaseTitleBar::signalEnglishClicked, this, &MainWindow::onEnglishClicked);
    connect(m_pTitleBar, &BaseTitleBar::signalChineseClicked, this, &MainWindow::onChineseClicked);
    connect(ui->diskWidget, &DiskListWidget::updatePluginState, this, &MainWindow::slotUpdatePluginSate);
    connect(m_pLifeThread, &Mythread::signaldealMsg, this, &MainWindow::LifeWarning);
    connect(m_pBlinkTimer, &QTimer::timeout, this, &MainWindow::updateIcon);
}

void MainWindow::initControls()
{
    ui->tabMainWidget->clear();
    ui->tabMainWidget->setTabPosition(QTabWidget::West);
    // The tab bar does not own its style, which must outlive it: the window
    // deletes the style after the central widget, which holds the tab bar.
    auto* style = new HorizontalStyleTab;
    style->setParent(this);
    ui->tabMainWidget->tabBar()->setStyle(style);
}

// The logo names a picture of the installation; it is shown as the title
// bar's icon.
void MainWindow::loadLogo()
{
    const QSettings settings(gToolSettingPath, QSettings::IniFormat);
    const QString path = settings.value(gIniLogoKey).toString();
    if (path.isEmpty() || !QFile::exists(path) || !m_logo.load(path))
        return;
    m_pTitleBar->setTitleIcon(path);
}

// Disks that arrived while the scan ran are registered and watched already;
// the scanned ones join them. Disks that left meanwhile, which the scan may
// have read before they went, are taken out first.
void MainWindow::onScanFinsh()
{
    m_startScanDone = true;
    for (const QString& name : m_departed)
        DeviceManager::Instance()->remove(name);
    slotForgetDeparted();
    ui->diskWidget->Init();
    std::vector<QString> devices;
    loadAllDev(devices);
    m_pLifeThread->setLifeValue(parseXml(gSmartInformationPath) == 0 ? m_lifeThreshold : 0);
    for (const QString& name : devices)
        m_pLifeThread->addDevice(name);
    m_pLifeThread->start();
    if (diskRowEmpty())
        startEmptyStateProbe();
}

bool MainWindow::diskRowEmpty() const
{
    return ui->diskWidget->entries().isEmpty();
}

void MainWindow::startEmptyStateProbe()
{
    if (m_pProbeThread != nullptr && m_pProbeThread->isRunning())
        return;
    delete m_pProbeThread;
    m_pProbeThread = QThread::create([this] {
        const EmptyState state = ::probeEmptyState();
        QMetaObject::invokeMethod(
            this,
            [this, state] {
                if (diskRowEmpty())
                    m_pEmptyState->setState(state);
            },
            Qt::QueuedConnection);
    });
    m_pProbeThread->start();
}

void MainWindow::loadAllDev(std::vector<QString>& devices)
{
    for (Device* device : DeviceManager::Instance()->allDevice())
        devices.push_back(device->name());
}

void MainWindow::diskInOut(DiskHotPlugInformation* info)
{
    MainWindow* window = m_pMainWindow;
    if (window == nullptr || info == nullptr)
        return;
    const QString name = QString::fromStdString(info->name);
    if (info->volumeEvent != 0)
        emit window->signalVolumeChanged();
    else if (info->inserted != 0)
        emit window->signalDiskIn(name);
    else
        emit window->signalDiskOut(name);
}

// The disk is listed once its arrival scan has read it (slotArrivalScanned):
// the GUI thread never waits for the service.
void MainWindow::slotDiskIn(QString sDisk)
{
    m_departed.removeAll(sDisk);
    m_inDeviceName = sDisk;
    m_pArrivals->add(sDisk);
    m_pLifeThread->addDevice(sDisk);
}

void MainWindow::slotArrivalScanned(QString sDisk, bool listable)
{
    if (m_departed.contains(sDisk)) // left before its scan ended
        return;
    if (listable) {
        ui->diskWidget->inDisk(sDisk);
        m_pEmptyState->setState(EmptyState::None);
    }
    // The tabs of a selected disk were judged without this record.
    if (ui->diskWidget->selectedDevice() == sDisk)
        slotUpdatePluginSate(sDisk);
}

bool MainWindow::scansIdle() const
{
    return m_startScanDone && !m_pArrivals->isScanning() && m_pArrivals->isEmpty();
}

void MainWindow::slotDiskOut(QString sDisk)
{
    ui->diskWidget->outDisk(sDisk);
    DeviceManager::Instance()->remove(sDisk);
    // The service just told of the removal and had listed the disk: the
    // last one gone leaves no disk to work on.
    if (m_startScanDone && diskRowEmpty() && m_pEmptyState->state() == EmptyState::None)
        m_pEmptyState->setState(EmptyState::NoDisk);
    if (!scansIdle()) {
        if (!m_departed.contains(sDisk))
            m_departed.append(sDisk);
        m_pDepartedTimer->start();
    }
    if (auto* plugin = qobject_cast<IPlugin*>(ui->tabMainWidget->currentWidget()))
        plugin->setDiskRemove(sDisk);
    m_pLifeThread->delDevice(sDisk);
}

// Once no scan runs or waits, the departed disks are taken out of the
// registry again, in case a scan had put them back.
void MainWindow::slotForgetDeparted()
{
    if (!scansIdle())
        return;
    m_pDepartedTimer->stop();
    for (const QString& name : m_departed)
        DeviceManager::Instance()->remove(name);
    m_departed.clear();
}

void MainWindow::slotVolumeChanged()
{
    PluginManager::Instance()->volumeChanged();
}

void MainWindow::onButtonMinClicked()
{
    if ((windowFlags() & Qt::Tool) == Qt::Tool)
        hide();
    else
        showMinimized();
}

// Hidden, the window comes back from the tray; without a tray it could not
// come back, so it is minimised.
void MainWindow::onButtonCloseClicked()
{
    if (m_pTrayIcon != nullptr && systemTrayAvailable())
        hide();
    else
        showMinimized();
}

void MainWindow::onButtonHelpClicked()
{
    onHelpClicked();
}

void MainWindow::onAboutClicked()
{
    showVersionInformation(this, QStringLiteral("Morvik"), QStringLiteral("Morvik 2.0.5"), QMessageBox::Ok,
                           QMessageBox::Ok);
}

void MainWindow::onHelpClicked()
{
    m_pHelpThread = new Thread(OpenHelpDoc, this);
    m_pHelpThread->setParent(this);
    connect(m_pHelpThread, &QThread::finished, m_pHelpThread, &QObject::deleteLater);
    m_helpThreads.append(m_pHelpThread);
    m_pHelpThread->start();
}

void MainWindow::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    const QPoint offset = event->globalPos() - pos();
    m_pressOffsetX = offset.x();
    m_pressOffsetY = offset.y();
    QMainWindow::mousePressEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed && event->buttons() != Qt::NoButton) {
        const QPoint target = event->globalPos() - QPoint(m_pressOffsetX, m_pressOffsetY);
        if (target.manhattanLength() > QApplication::startDragDistance()) {
            move(target);
            const QPoint offset = event->globalPos() - pos();
            m_pressOffsetX = offset.x();
            m_pressOffsetY = offset.y();
        }
    }
    QMainWindow::mouseMoveEvent(event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    QMainWindow::mouseReleaseEvent(event);
}
