#pragma once

#include "devicescanhost.h"
#include "diskinfo.h"
#include "helpviewer.h"

#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTranslator>

#include <cstdint>
#include <vector>

class ArrivalQueue;
class BaseTitleBar;
class EmptyStateLabel;
class Mythread;
class QAction;
class QMenu;
class QThread;
class QTimer;
class Thread;

namespace Ui {
class MainWindow;
}

// The program's one window: the title bar, the disk list and the plug-in
// tabs. It follows the disks (start-up scan, hot-plug), keeps the plug-in
// tabs in step with the selected disk, switches the language, and owns the
// tray icon, which blinks while a disk's life warning waits for the user.
class MainWindow : public QMainWindow, public DeviceScanHost
{
    Q_OBJECT
    Q_INTERFACES(DeviceScanHost)

public:
    // Interval of the tray icon's blinking.
    static const int kBlinkIntervalMs = 1000;

    explicit MainWindow(QWidget* parent = nullptr);
    // Stops and joins the scan, monitor and help threads before anything
    // they use goes away.
    ~MainWindow() override;

    // Adds the tray icon with its menu; called after show().
    void init();
    // DeviceScanHost: the next arrived disk waiting for its scan.
    QString inDeviceName() override;
    void emitScanFinsh() override;
    // DeviceScanHost: an arrived disk is registered; emits signalArrivalScanned.
    void arrivalScanned(const QString& name, bool listable) override;
    // The hot-plug callback given to DiskInterface::startHotPlug.
    static void diskInOut(DiskHotPlugInformation* info);
    // Appends the names of all registered disks, in registry order.
    void loadAllDev(std::vector<QString>& devices);

    // Life warnings: reads the life setting (0 read, 1 not read) and shows
    // one warning box per warned disk that is still registered.
    int parseXml(QString path);
    void dealLifeWarning(std::vector<QString> devices);
    // Back from the tray: stops the blinking and shows the waiting warnings.
    void Normal();

    int lifeThreshold() const { return m_lifeThreshold; }
    Mythread* lifeThread() const { return m_pLifeThread; }
    QSystemTrayIcon* trayIcon() const { return m_pTrayIcon; }
    QTimer* blinkTimer() const { return m_pBlinkTimer; }
    quint64 blinkCount() const { return m_blinkCount; }
    std::vector<QString> pendingWarnings() const { return m_pendingWarnings; }
    BaseTitleBar* titleBar() const { return m_pTitleBar; }

    // The browser that opens the help page; the program's own help window
    // shows it when this program is not there.
    static QString helpBrowser();
    static void setHelpBrowser(const QString& path);

    // Whether the desktop shows a system tray to come back from: asked with
    // QSystemTrayIcon::isSystemTrayAvailable(), or with the probe a test set
    // (null: that function again).
    static bool systemTrayAvailable();
    static void setSystemTrayProbe(bool (*probe)());

    // Shows the help page at `path` in the program's own window (one, raised
    // again when asked again); a page that cannot be read says so in a box.
    void showHelpViewer(const QString& path);
    HelpViewer* helpViewer() const { return m_helpViewer; }
    // The message that explains an empty disk row (EmptyStateLabel).
    EmptyStateLabel* emptyStateLabel() const { return m_pEmptyState; }

signals:
    void scanFinsh();
    void signalDiskIn(QString sDisk);
    void signalDiskOut(QString sDisk);
    void signalVolumeChanged();
    void signalArrivalScanned(QString sDisk, bool listable);

public slots:
    void onScanFinsh();
    void slotDiskIn(QString sDisk);
    void slotDiskOut(QString sDisk);
    void slotCurrentPluginChanged(int index);
    void slotVolumeChanged();
    void slotUpdatePluginSate(QString devName);
    void onButtonMinClicked();
    void onButtonCloseClicked();
    void updateIcon();
    void LifeWarning();
    void onButtonHelpClicked();
    void onAboutClicked();
    void onHelpClicked();
    void onEnglishClicked();
    void onChineseClicked();
    void iconActivated(QSystemTrayIcon::ActivationReason ireason);
    // The tray menu's Exit: the one way the program ends.
    void onExitClicked();
    // Another start of the program by the same user asks for the window.
    void bringToFront();

private slots:
    void slotForgetDeparted();
    void slotArrivalScanned(QString sDisk, bool listable);

protected:
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void loadTabList();
    void bindSignalsSlots();
    void initControls();
    void loadLogo();
    void translateUI();
    // Loads one of the program's translations into the translator and
    // installs it; false when the file cannot be loaded.
    bool loadTranslation(const QString& path);
    // Tells the plug-ins the language and retitles the window and the tabs.
    void switchLanguage(int mode, const QString& translation);
    // The tab index of a loaded plug-in's widget; -1 when it has no tab.
    int tabIndexOf(QObject* pluginInstance) const;
    void stopThreads();
    // No scan runs or waits that could register a departed disk again.
    bool scansIdle() const;
    // No entry in the disk row. An entry whose removal waits for a busy
    // plug-in still counts: the message must not cover that plug-in's work.
    bool diskRowEmpty() const;
    // Asks on a worker thread why the disk row is empty, and shows the answer
    // unless a disk was listed meanwhile.
    void startEmptyStateProbe();

    Ui::MainWindow* ui;
    Thread* m_pScanThread = nullptr;
    QThread* m_pProbeThread = nullptr; // probeEmptyState's worker
    EmptyStateLabel* m_pEmptyState = nullptr;
    bool m_startScanDone = false;        // onScanFinsh has run
    ArrivalQueue* m_pArrivals = nullptr; // runs scanDeviceSpecific per arrived disk
    // Disks that left while the start-up scan or arrival scans were pending:
    // a scan that ends after the removal would register them again.
    QStringList m_departed;
    QTimer* m_pDepartedTimer = nullptr;
    BaseTitleBar* m_pTitleBar = nullptr;
    QString m_inDeviceName;
    Mythread* m_pLifeThread = nullptr;
    Thread* m_pHelpThread = nullptr;
    QList<QPointer<Thread>> m_helpThreads;
    QPointer<HelpViewer> m_helpViewer;
    int m_lifeThreshold = 0;
    QTranslator m_translator;
    QTimer* m_pBlinkTimer = nullptr;
    quint64 m_blinkCount = 0;
    std::vector<QString> m_pendingWarnings;
    QMenu* m_pTrayMenu = nullptr;
    QSystemTrayIcon* m_pTrayIcon = nullptr;
    QAction* m_pOpenAction = nullptr;
    QAction* m_pExitAction = nullptr;
    bool m_pressed = false;
    int m_pressOffsetX = 0;
    int m_pressOffsetY = 0;
    QPixmap m_logo;
};

extern MainWindow* m_pMainWindow;
