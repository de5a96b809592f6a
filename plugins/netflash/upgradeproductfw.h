#pragma once

#include "busydisks.h"
#include "iplugin.h"

#include <QMutex>
#include <QString>
#include <QTranslator>
#include <QWidget>

#include <string>

class Thread;
class UpgradeThread;
class Ui_UpgradeFw;

// The online firmware upgrade tab. For the disk selected in the host it shows
// the firmware revision the disk reports and the newer version the update
// server offers; the Upgrade button downloads that firmware and has the disk
// service write it. The tab applies only to the supported product variants.
class UpgradeProductFw : public QWidget, public IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid FILE "netflash.json")
    Q_INTERFACES(IPlugin)

public:
    explicit UpgradeProductFw(QWidget* parent = nullptr);
    // Ends the inquiry and upgrade threads: network waits end early, but a
    // firmware handed to the disk service is written to the end.
    ~UpgradeProductFw() override;

    void recMsg(PluginMetaData msg) override;
    void currentDeviceChanged(QString device) override;
    QString displayName() override;
    void selected(bool isSelected) override;
    bool deviceBusy() override;
    int getPluginState(const Device* device) override;
    void setDiskRemove(const QString& device) override;
    void currentInputMOdeChanged(int mode) override;

    // Used by the inquiry thread.
    std::string deviceName() const;
    QString currentFwVersion() const;
    // Reads the disk's firmware revision; nothing changes when the disk does
    // not answer.
    void readFwVersion(const std::string& device);

signals:
    void sendMsg(PluginMetaData msg);
    void singalinquery(int errcode, QString version);

public slots:
    void onUpgradeClicked();
    void dealDone(int bSuc);
    void slot_Progress(double nProgress);
    void soltinquery(int errcode, QString version);

private slots:
    void slotInquiryFinished();

private:
    void init();
    QString currentDevice() const;
    bool currentDiskBusy() const;
    void otherPluginMessage(const PluginMetaData& msg);
    void askAgain();
    bool refuseWhileBusy();
    bool confirmUpgrade(const QString& device);
    void startUpgrade(const QString& device);
    void startInquiry();
    void resetProgress();
    void setProgress(int value);
    void sendOperationMessage(int type, const QString& device);
    void showUpdateVersion();
    bool loadTranslation(const QString& path);

    std::string m_deviceName;
    Ui_UpgradeFw* ui;
    QTranslator m_translator;
    QString m_currentFwVersion;
    QString m_updateVersion;
    int m_inquiryCode = 0; // of the last inquiry answer
    int m_inputMode = 1;
    bool m_busy = false;
    QString m_upgradeDevice; // the disk of the running upgrade
    BusyDisks m_busyDisks;   // the disks other plug-ins work on
    UpgradeThread* m_upgradeThread = nullptr;
    Thread* m_inquiryThread = nullptr;
    // Another inquiry is wanted when the running one ends; the running one's
    // answer is about a disk that is no longer current.
    bool m_inquiryAgain = false;
    mutable QMutex m_mutex; // device name and firmware revision, shared with the inquiry thread
};
