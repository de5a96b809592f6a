/*
 * A test feature plug-in: a widget that logs every host call, shows the current disk's identity
 * and a message count in the active language, and can run a pretend operation on a disk. Each host
 * entry point first calls record(), then updates its state, then calls showTexts() so the labels
 * match that state. Incoming messages pass through recMsg() to noteOtherWork(), which keeps the
 * disks that other plug-ins announced in m_otherWork. updateButton() reads that map to turn the
 * optional operation button on or off. The plug-in's own start and end messages go out through
 * announceFor() and the sendMsg signal.
 */
#include "testplugin.h"

#include "device.h"

#include <QCoreApplication>
#include <QFont>
#include <QVBoxLayout>

// The labels and the optional button are children of this widget, so they are deleted with it; the
// object name is built from the configured plug-in name.
TestPlugin::TestPlugin(const TestPluginConfig& config, QWidget* parent)
    : QWidget(parent)
    , m_config(config)
    , m_title(new QLabel(this))
    , m_deviceLabel(new QLabel(this))
    , m_messageLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("plugin_") + config.name);
    // Both dynamic properties are set up front, so record() always appends to a list and
    // deviceBusy() reads false until a test sets "busy".
    setProperty("calls", QStringList());
    setProperty("busy", false);
    QFont titleFont = m_title->font();
    titleFont.setPointSize(16);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_deviceLabel->setObjectName(QStringLiteral("deviceLabel"));
    m_deviceLabel->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_deviceLabel);
    layout->addWidget(m_messageLabel);
    // Without the button m_operationButton stays null, and showTexts() and updateButton() check
    // for that before touching it.
    if (config.operationButton) {
        m_operationButton = new QPushButton(this);
        m_operationButton->setObjectName(QStringLiteral("operationButton"));
        m_operationButton->setFixedSize(200, 40);
        connect(m_operationButton, &QPushButton::clicked, this, &TestPlugin::onOperationClicked);
        layout->addWidget(m_operationButton);
    }
    layout->addStretch();
    // m_mode starts at 1, so the first texts are the Chinese ones until the host switches the mode
    // to 0.
    showTexts();
}

// Each call is kept by the plug-in ("calls") and, with the plug-in's name, in
// one log of all plug-ins on the application object ("pluginLog"), which
// shows the order in which the host called them.
void TestPlugin::record(const QString& call)
{
    // The property gives back a copy, so the extended list is written back whole; for example
    // ["volume"] plus "mode:0" becomes ["volume", "mode:0"].
    setProperty("calls", property("calls").toStringList() << call);
    // Without an application object only the plug-in's own list grows; otherwise an entry such as
    // "Health:volume" goes into the shared log.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->setProperty("pluginLog",
                         app->property("pluginLog").toStringList() << m_config.name + QLatin1Char(':') + call);
}

void TestPlugin::showTexts()
{
    // Only mode 0 is English; every other mode value shows the Chinese texts.
    const bool english = m_mode == 0;
    m_title->setText(displayName());
    const QString none = english ? QStringLiteral("No disk selected") : QStringLiteral("未选择磁盘");
    // Below the disk path comes the identity text that getPluginState() stored for that disk, or
    // nothing if the host never asked about it.
    m_deviceLabel->setText(m_device.isEmpty() ? none : m_device + QLatin1Char('\n') + m_identities.value(m_device));
    m_messageLabel->setText(
        (english ? QStringLiteral("Messages received: %1") : QStringLiteral("收到消息：%1")).arg(m_messages));
    if (m_operationButton != nullptr) {
        if (m_operationRunning)
            m_operationButton->setText(english ? QStringLiteral("Finish operation") : QStringLiteral("结束操作"));
        else
            m_operationButton->setText(english ? QStringLiteral("Start operation") : QStringLiteral("开始操作"));
    }
}

// Recorded as "recMsg:<from>:<dest>:<type>", with ":<disk>" when the
// message names one.
void TestPlugin::recMsg(PluginMetaData msg)
{
    ++m_messages;
    // The two-string arg() fills %1 and %2 and the next fills %3; a message from "Operation" with
    // type 5 sent to every plug-in is recorded as "recMsg:Operation:EveryPlugins:5".
    QString call = QStringLiteral("recMsg:%1:%2:%3").arg(msg.from, msg.dest).arg(msg.type);
    if (msg.map.contains(gPluginMessageDevice))
        call += QLatin1Char(':') + msg.map.value(gPluginMessageDevice).toString();
    record(call);
    // The relay also hands the sender its own messages; skipping them keeps this plug-in's own
    // work out of m_otherWork.
    if (msg.from != m_config.name)
        noteOtherWork(msg);
    showTexts();
}

void TestPlugin::noteOtherWork(const PluginMetaData& msg)
{
    const QString device = msg.map.value(gPluginMessageDevice).toString();
    // A start that names a disk adds a sender-to-disk pair; the multi-hash allows several disks
    // per sender. An end that names a disk removes only that pair, an end without a disk removes
    // all of the sender's pairs, and a start without a disk is not kept.
    if (msg.type == kPluginOperationStarted && !device.isEmpty())
        m_otherWork.insert(msg.from, device);
    else if (msg.type == kPluginOperationFinished && !device.isEmpty())
        m_otherWork.remove(msg.from, device);
    else if (msg.type == kPluginOperationFinished)
        m_otherWork.remove(msg.from);
    updateButton();
}

void TestPlugin::updateButton()
{
    if (m_operationButton == nullptr)
        return;
    // Every other plug-in's disks are searched, and an empty current disk never counts as being
    // worked on.
    const bool otherWorkHere = !m_device.isEmpty() && m_otherWork.values().contains(m_device);
    // While its own operation runs, the button stays on so that the operation can be ended.
    m_operationButton->setEnabled(m_operationRunning || !otherWorkHere);
}

void TestPlugin::currentDeviceChanged(QString device)
{
    // An empty device is recorded as "device:", and the check in updateButton() then treats the
    // plug-in as having no disk.
    record(QStringLiteral("device:") + device);
    m_device = device;
    updateButton();
    showTexts();
}

QString TestPlugin::displayName()
{
    return m_mode == 0 ? m_config.englishTitle : m_config.chineseTitle;
}

void TestPlugin::selected(bool isSelected)
{
    record(QStringLiteral("selected:") + (isSelected ? QStringLiteral("true") : QStringLiteral("false")));
}

bool TestPlugin::deviceBusy()
{
    // A "busy" property that was never set or cannot be read as a bool counts as false.
    return m_operationRunning || property("busy").toBool();
}

void TestPlugin::volumeChanged()
{
    record(QStringLiteral("volume"));
}

int TestPlugin::getPluginState(const Device* device)
{
    // A null device is still recorded, as "state:none", and answers 0.
    if (device == nullptr) {
        record(QStringLiteral("state:none"));
        return 0;
    }
    record(QStringLiteral("state:") + device->name());
    // Five lines (model, serial, firmware, decimal capacity, product marker) are stored under the
    // disk name, replacing any earlier text, and are shown whenever that disk is current.
    m_identities[device->name()] =
        QStringLiteral("%1\n%2\n%3\n%4\n%5")
            .arg(device->modelNmber().trimmed(), device->sn().trimmed(), device->fwVersion().trimmed(),
                 device->capacity(GB_TYPE_DECIMAL), device->zarnssdflag());
    showTexts();
    // An empty marker never excludes a disk; otherwise any substring match counts, so marker "X"
    // matches the flag "AXB" and the answer is 1.
    const bool excluded = !m_config.disableMarker.isEmpty() && device->zarnssdflag().contains(m_config.disableMarker);
    return excluded ? 1 : 0;
}

void TestPlugin::setDiskRemove(const QString& device)
{
    record(QStringLiteral("remove:") + device);
}

void TestPlugin::currentInputMOdeChanged(int mode)
{
    record(QStringLiteral("mode:%1").arg(mode));
    m_mode = mode;
    showTexts();
}

void TestPlugin::announce(int type)
{
    // While an operation runs, messages name the disk it started on, even if the current disk has
    // changed since then.
    announceFor(type, m_operationRunning ? m_operationDevice : m_device);
}

void TestPlugin::announceFor(int type, const QString& device)
{
    PluginMetaData msg;
    msg.from = m_config.name;
    msg.dest = gEveryPlugins;
    msg.type = type;
    // With no device the map carries no disk key, so receivers see a message that names no disk.
    if (!device.isEmpty())
        msg.map.insert(gPluginMessageDevice, device);
    emit sendMsg(msg);
}

// The operation works on the disk that was current when it started.
void TestPlugin::onOperationClicked()
{
    // Ending announces the stored disk and then clears it; starting captures the current disk,
    // which may be empty, in which case no disk is named.
    if (m_operationRunning) {
        m_operationRunning = false;
        announceFor(kPluginOperationFinished, m_operationDevice);
        m_operationDevice.clear();
    } else {
        m_operationRunning = true;
        m_operationDevice = m_device;
        announceFor(kPluginOperationStarted, m_operationDevice);
    }
    // The enabled state and the button text both depend on m_operationRunning, so both are
    // refreshed after the toggle.
    updateButton();
    showTexts();
}
