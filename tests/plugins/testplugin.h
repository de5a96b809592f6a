#pragma once

#include "iplugin.h"

#include <QHash>
#include <QLabel>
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
// announces operations to the other plug-ins as a real plug-in does.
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
    // Sends a message of `type` to every plug-in.
    void announce(int type);

private slots:
    void onOperationClicked();

private:
    void record(const QString& call);
    void showTexts();

    TestPluginConfig m_config;
    int m_mode = 1;
    bool m_operationRunning = false;
    QString m_device;
    QHash<QString, QString> m_identities; // the identity text of each disk the host asked about
    int m_messages = 0;
    QLabel* m_title;
    QLabel* m_deviceLabel;
    QLabel* m_messageLabel;
    QPushButton* m_operationButton = nullptr;
};
