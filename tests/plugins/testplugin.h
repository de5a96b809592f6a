#pragma once

#include "iplugin.h"

#include <QHash>
#include <QLabel>
#include <QMultiHash>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

// What makes one test plug-in different from the others.
struct TestPluginConfig {
    QString name;          // the metadata "name", sent as the sender of messages
    QString englishTitle;  // displayName() in English
    QString chineseTitle;  // displayName() in Chinese (the program starts in Chinese)
    QString disableMarker; // getPluginState() answers 1 for disks whose product marker contains it
    bool operationButton;  // shows a button that starts and ends an "operation" on the disk
};

// A feature plug-in for the tests: it shows the selected disk's identity,
// records every call of the host in the dynamic property "calls", reports
// busy while its "busy" property is set (or while its operation runs), and
// announces operations to the other plug-ins as a real plug-in does: start
// and end messages name the disk. Work that another plug-in announces counts
// only for the disk it names: the operation button is off while another
// plug-in works on the current disk.
class TestPlugin : public QWidget, public IPlugin
{
    Q_OBJECT
    Q_INTERFACES(IPlugin)

public:
    explicit TestPlugin(const TestPluginConfig& config, QWidget* parent = nullptr);

    void recMsg(PluginMetaData msg) override;
    void currentDeviceChanged(QString device) override;
    QString displayName() override;
    void selected(bool isSelected) override;
    bool deviceBusy() override;
    void volumeChanged() override;
    int getPluginState(const Device* device) override;
    void setDiskRemove(const QString& device) override;
    void currentInputMOdeChanged(int mode) override;

signals:
    void sendMsg(PluginMetaData msg);

public slots:
    // Sends a message of `type` to every plug-in, naming the disk of the
    // running operation, else the current disk.
    void announce(int type);
    // Sends a message of `type` naming `device`; none when it is empty.
    void announceFor(int type, const QString& device);

private slots:
    void onOperationClicked();

private:
    void record(const QString& call);
    void showTexts();
    // Keeps what other plug-ins announced and turns the button on or off.
    void noteOtherWork(const PluginMetaData& msg);
    void updateButton();

    TestPluginConfig m_config;
    int m_mode = 1;
    bool m_operationRunning = false;
    QString m_operationDevice; // the disk the running operation works on
    QString m_device;
    QMultiHash<QString, QString> m_otherWork; // other plug-in -> disk it works on
    QHash<QString, QString> m_identities;     // the identity text of each disk the host asked about
    int m_messages = 0;
    QLabel* m_title;
    QLabel* m_deviceLabel;
    QLabel* m_messageLabel;
    QPushButton* m_operationButton = nullptr;
};
