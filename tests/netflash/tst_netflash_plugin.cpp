// The NetFlash plug-in without a disk service: its library and metadata, the
// form, which disks it applies to, the language switch and the button states
// that follow the host's messages.
#include "box_answer.h"
#include "device.h"
#include "firmwareversion.h"
#include "iplugin.h"
#include "programdir.h"
#include "scriptedpeer.h"
#include "ui_upgradefw.h"
#include "updateserveraddress.h"
#include "upgradeproductfw.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPluginLoader>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTextDocumentFragment>
#include <QtTest>

#include <memory>

#ifndef MORVIK_NETFLASH_LIBRARY
#error "MORVIK_NETFLASH_LIBRARY must name libNetFlash.so.1"
#endif

namespace {

// Looks up a descendant by object name, so the names used here must match the form's object names.
template <typename T>
T* child(QWidget* w, const char* name)
{
    return w->findChild<T*>(QString::fromLatin1(name));
}

// The layout item wrapping the widget, which carries its alignment; null when the widget is not in
// that layout.
QLayoutItem* itemOf(QLayout* layout, QWidget* widget)
{
    const int i = layout->indexOf(widget);
    return i >= 0 ? layout->itemAt(i) : nullptr;
}

// A peer that offers `version` to every disk and refuses every chunk.
PeerScript offeringPeer(const QByteArray& version = "VT1.3.0")
{
    // A payload starting with command 1, little-endian, is an inquiry and gets the offer. Anything
    // else is taken as a chunk request and answered with status 20 and no data, so no download
    // finishes.
    return [version](const PeerRequest& request, int) {
        if (request.payload.left(4) == QByteArray::fromHex("01000000"))
            return PeerReply{PeerReply::Send, peerPackage(inquiryReply(0, "R420E_VT130.sfb", version, 70000, 7))};
        return PeerReply{PeerReply::Send, peerPackage(chunkReply(20, QByteArray()))};
    };
}

// A message of another plug-in, written as "<from> <type> [<device>]".
PluginMetaData messageOf(const QString& text)
{
    // Example: "Health 1 /dev/sda" gives from Health, type 1 and device /dev/sda. "Health 0" has
    // no device entry at all, which busyReports uses for messages that name no disk.
    const QStringList parts = text.split(QLatin1Char(' '));
    PluginMetaData msg;
    msg.from = parts.value(0);
    msg.dest = QStringLiteral("EveryPlugins");
    msg.type = parts.value(1).toInt();
    if (parts.size() > 2)
        msg.map.insert(QStringLiteral("device"), parts.at(2));
    return msg;
}

// Only the name and ssdFlag are set; getPluginState decides by the marker in ssdFlag.
Device deviceWithMarker(const QByteArray& marker)
{
    DiskInfo info;
    info.name = "/dev/sda";
    info.ssdFlag = marker.toStdString();
    return Device(info);
}

} // namespace

class NetflashPlugin : public QObject
{
    Q_OBJECT

    ProgramDir m_program;
    std::unique_ptr<ScriptedPeer> m_peer; // answers every inquiry with status 19

private slots:
    // listen() must succeed first, because writeSettings records the port the peer picked; the
    // settings are written before enter().
    void initTestCase()
    {
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/morvik-test-bus");
        m_peer.reset(new ScriptedPeer([](const PeerRequest&, int) {
            return PeerReply{PeerReply::Send, peerPackage(inquiryReply(19, QByteArray(), QByteArray(), 0, 0))};
        }));
        QVERIFY(m_peer->listen());
        QVERIFY(m_program.isValid());
        QVERIFY(m_program.writeSettings(m_peer->port()));
        QVERIFY(m_program.enter());
    }

    void cleanupTestCase() { m_peer->stop(); }

    // A test that asked a peer of its own leaves the settings as they were.
    void cleanup() { QVERIFY(m_program.writeSettings(m_peer->port())); }

    // Checks the JSON embedded in the library before loading it, then loads it to check the
    // IPlugin and QWidget casts, the display name and the idle state, and unloads it.
    void libraryAndMetadata()
    {
        QPluginLoader loader(QStringLiteral(MORVIK_NETFLASH_LIBRARY));
        QVERIFY(QLibrary::isLibrary(loader.fileName()));
        QVERIFY(loader.fileName().endsWith(QLatin1String("/libNetFlash.so.1")));
        const QJsonObject meta = loader.metaData();
        QCOMPARE(meta.value("IID").toString(), QStringLiteral("ZarnKit.Plugin.IPlugin"));
        QCOMPARE(meta.value("className").toString(), QStringLiteral("UpgradeProductFw"));
        const QJsonObject data = meta.value("MetaData").toObject();
        QCOMPARE(data.value("name").toString(), QStringLiteral("NetFlash"));
        QCOMPARE(data.value("version").toString(), QStringLiteral("1.0.0"));
        QCOMPARE(data.value("serial").toString(), QStringLiteral("7"));
        QCOMPARE(data.value("date").toString(), QStringLiteral("2019/12/02"));
        QCOMPARE(data.value("des").toString(), QStringLiteral("display the Tavik SSD UpgradeProductFw"));
        QVERIFY(data.value("dependencies").isArray());
        QVERIFY(data.value("dependencies").toArray().isEmpty());
        QVERIFY(data.value("author").isString());

        // QVERIFY2 shows the loader's error string when loading fails.
        QVERIFY2(loader.load(), qPrintable(loader.errorString()));
        QObject* instance = loader.instance();
        auto* plugin = qobject_cast<IPlugin*>(instance);
        QVERIFY(plugin != nullptr);
        QVERIFY(qobject_cast<QWidget*>(instance) != nullptr);
        // The program starts in Chinese: the plug-in loads its Chinese texts.
        QCOMPARE(plugin->displayName(), QString::fromUtf8("在线升级"));
        QVERIFY(!plugin->deviceBusy());
        QVERIFY(loader.unload());
    }

    // Builds the generated form alone, without plug-in code, and pins its layout: grid rows 0 and
    // 2 hold the two group boxes, rows 1 and 3 hold expanding vertical spacers.
    void formAsDesigned()
    {
        QWidget form;
        Ui_UpgradeFw ui;
        ui.setupUi(&form);
        QCOMPARE(form.objectName(), QStringLiteral("UpgradeFw"));
        QCOMPARE(form.size(), QSize(755, 312));
        QCOMPARE(form.windowTitle(), QStringLiteral("Form"));
        QCOMPARE(ui.gridLayout_3->itemAtPosition(0, 0)->layout(), static_cast<QLayout*>(ui.gridLayout));
        QCOMPARE(ui.gridLayout->itemAtPosition(0, 0)->widget(), static_cast<QWidget*>(ui.m_SumInfoGroupBox));
        QCOMPARE(ui.gridLayout->itemAtPosition(2, 0)->widget(), static_cast<QWidget*>(ui.m_FwUpgradeGroupBox));
        for (int row : {1, 3}) {
            QSpacerItem* spacer = ui.gridLayout->itemAtPosition(row, 0)->spacerItem();
            QVERIFY(spacer != nullptr);
            QCOMPARE(spacer->sizeHint(), QSize(20, 40));
            QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
            QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        }
        QCOMPARE(ui.m_SumInfoGroupBox->title(), QStringLiteral("Summary"));
        QCOMPARE(ui.m_SumInfoGroupBox->layout(), static_cast<QLayout*>(ui.gridLayout_2));
        QCOMPARE(ui.gridLayout_2->itemAtPosition(0, 0)->layout(), static_cast<QLayout*>(ui.horizontalLayout_3));
        QHBoxLayout* summary = ui.horizontalLayout_3;
        QCOMPARE(summary->count(), 4);
        QCOMPARE(summary->itemAt(0)->widget(), static_cast<QWidget*>(ui.m_CurrentVersionLabel));
        QCOMPARE(summary->itemAt(1)->widget(), static_cast<QWidget*>(ui.m_VersionNumberLabel));
        QCOMPARE(summary->itemAt(2)->widget(), static_cast<QWidget*>(ui.m_UpdateVersionLabel));
        QCOMPARE(summary->itemAt(3)->widget(), static_cast<QWidget*>(ui.m_UpdateVersionNumLabel));
        // A stretch of 1 against 9 gives the current-version label most of the row.
        QCOMPARE(summary->stretch(0), 1);
        QCOMPARE(summary->stretch(1), 9);
        QCOMPARE(itemOf(summary, ui.m_VersionNumberLabel)->alignment(), Qt::Alignment(Qt::AlignLeft));
        QCOMPARE(ui.m_CurrentVersionLabel->text(), QStringLiteral("FW Version:"));
        QCOMPARE(ui.m_UpdateVersionLabel->text(), QStringLiteral("Update Version:"));
        QVERIFY(ui.m_VersionNumberLabel->text().isEmpty());
        QVERIFY(ui.m_UpdateVersionNumLabel->text().isEmpty());
        QCOMPARE(ui.m_UpdateVersionNumLabel->minimumWidth(), 10);
        QCOMPARE(ui.m_FwUpgradeGroupBox->title(), QStringLiteral("Firmware Upgrade"));
        QCOMPARE(ui.m_FwUpgradeGroupBox->layout(), static_cast<QLayout*>(ui.verticalLayout_3));
        QCOMPARE(ui.verticalLayout_3->itemAt(0)->widget(), static_cast<QWidget*>(ui.m_UpgradeProgress));
        QCOMPARE(ui.verticalLayout_3->itemAt(1)->layout(), static_cast<QLayout*>(ui.horizontalLayout_2));
        // The form's own initial bar value; the plug-in's init() resets the bar, as pluginWidget
        // checks.
        QCOMPARE(ui.m_UpgradeProgress->value(), 24);
        QCOMPARE(ui.m_UpgradeBtn->text(), QStringLiteral("Upgrade"));
        QCOMPARE(ui.m_UpgradeBtn->minimumWidth(), 150);
        QCOMPARE(ui.m_UpgradeBtn->maximumWidth(), 150);
        QCOMPARE(itemOf(ui.horizontalLayout_2, ui.m_UpgradeBtn)->alignment(), Qt::Alignment(Qt::AlignRight));
    }

    // init() resets the bar and gives it its range; a click on the button
    // reaches the click slot by the slot's name.
    void pluginWidget()
    {
        // A reset QProgressBar shows minimum() - 1, so -1 here means init() reset it with the
        // range 0 to 100.
        UpgradeProductFw plugin;
        auto* bar = child<QProgressBar>(&plugin, "m_UpgradeProgress");
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->value(), -1);
        auto* button = child<QPushButton>(&plugin, "m_UpgradeBtn");
        QVERIFY(!button->isEnabled());
        // No disk selected: the click says so and starts nothing.
        BoxAnswer boxes(QMessageBox::Ok);
        QSignalSpy sent(&plugin, SIGNAL(sendMsg(PluginMetaData)));
        // The button starts disabled; it is enabled by hand so the click reaches the no-disk path.
        button->setEnabled(true);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(boxes.boxes(), 1);
        QCOMPARE(boxes.text(), QString::fromUtf8("请选择目标磁盘。"));
        QCOMPARE(boxes.title(), QString::fromUtf8("错误"));
        QCOMPARE(sent.count(), 0);
        QVERIFY(!plugin.deviceBusy());
    }

    // 0 means the plug-in applies to the disk, 1 that it does not. The marker may sit inside a
    // longer string, but case must match and the number must be exact.
    void pluginState_data()
    {
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<int>("state");
        QTest::newRow("R410E") << QByteArray("R410E-SATA3") << 0;
        QTest::newRow("R420E") << QByteArray("R420E") << 0;
        QTest::newRow("R420Q inside") << QByteArray("VELTA-R420Q-1") << 0;
        QTest::newRow("lower case") << QByteArray("r420e") << 1;
        QTest::newRow("other product") << QByteArray("VELTA-SATA3-01") << 1;
        QTest::newRow("R430E") << QByteArray("R430E") << 1;
        QTest::newRow("no marker") << QByteArray() << 1;
    }

    void pluginState()
    {
        QFETCH(QByteArray, marker);
        QFETCH(int, state);
        UpgradeProductFw plugin;
        const Device device = deviceWithMarker(marker);
        QCOMPARE(plugin.getPluginState(&device), state);
        // A null device is never applicable.
        QCOMPARE(plugin.getPluginState(nullptr), 1);
    }

    // The stored bytes come in swapped pairs, as ATA identify strings do: ".120" reads as "1.02".
    // The text stops at the first zero byte. Data too short to hold the field fails and leaves the
    // output alone.
    void firmwareVersion_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // IDENTIFY bytes 46 on, as stored
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("version");
        QTest::newRow("blank padded") << QByteArray(".120    ") << true << "1.02    ";
        QTest::newRow("cut at a zero byte") << QByteArray("TV.122\0\0", 8) << true << "VT1.22";
        QTest::newRow("all zero") << QByteArray(8, '\0') << true << "";
        QTest::newRow("data too short") << QByteArray(".12") << false << "";
    }

    void firmwareVersion()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, read);
        QFETCH(QString, version);
        // 46 filler bytes put the version at offset 46; rows that should read are padded to a
        // 512-byte block, while the failing row stops at 49 bytes.
        const QByteArray identify = QByteArray(46, 'x') + bytes + (read ? QByteArray(512 - 54, 'y') : QByteArray());
        // Preset so that a failed read proves the output was not touched.
        QString got = QStringLiteral("unchanged");
        QCOMPARE(firmwareVersionFromIdentify(identify, &got), read);
        QCOMPARE(got, read ? version : QStringLiteral("unchanged"));
    }

    // Only the text after the last slash is kept; if that text is empty, "." or "..", the result
    // is empty.
    void firmwareFileName_data()
    {
        QTest::addColumn<QByteArray>("serverName");
        QTest::addColumn<QString>("file");
        QTest::newRow("bare name") << QByteArray("R420E_VT130.sfb") << "R420E_VT130.sfb";
        QTest::newRow("path") << QByteArray("/srv/fw/R420E_VT130.sfb") << "R420E_VT130.sfb";
        QTest::newRow("dot-dot before the name") << QByteArray("../../etc/x.bin") << "x.bin";
        QTest::newRow("ends in a slash") << QByteArray("fw/") << "";
        QTest::newRow("dot-dot") << QByteArray("fw/..") << "";
        QTest::newRow("dot") << QByteArray(".") << "";
        QTest::newRow("empty") << QByteArray() << "";
    }

    void firmwareFileName()
    {
        QFETCH(QByteArray, serverName);
        QFETCH(QString, file);
        QCOMPARE(::firmwareFileName(serverName), file);
    }

    void serverAddressSetting_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("host");
        QTest::addColumn<uint>("port");
        QTest::addColumn<int>("wait");
        QTest::newRow("no settings") << QByteArray("[LOG]\nLEVEL=0\n") << "127.0.0.1" << 3230u << 30000;
        QTest::newRow("all set") << QByteArray("[NetFlash]\nServerAddress=10.1.2.3\nServerPort=4000\nWaitTimeout=500\n")
                                 << "10.1.2.3" << 4000u << 500;
        QTest::newRow("unusable values") << QByteArray("[NetFlash]\nServerAddress=\nServerPort=70000\nWaitTimeout=5\n")
                                         << "127.0.0.1" << 3230u << 30000;
        QTest::newRow("not numbers") << QByteArray("[NetFlash]\nServerPort=x\nWaitTimeout=y\n") << "127.0.0.1" << 3230u
                                     << 30000;
    }

    void serverAddressSetting()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, host);
        QFETCH(uint, port);
        QFETCH(int, wait);
        QTemporaryDir dir;
        QFile file(dir.filePath("common.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
        file.close();
        const UpdateServerAddress address = readUpdateServerAddress(file.fileName());
        QCOMPARE(address.host, host);
        QCOMPARE(address.port, port);
        QCOMPARE(address.waitTimeoutMs, wait);
        // A file that does not exist gives the defaults too.
        QCOMPARE(readUpdateServerAddress(dir.filePath("absent.ini")).port, 3230u);
    }

    // "最新版" and "Lastest version" follow the language; a version offered
    // by the server stays as it is.
    void languageSwitch()
    {
        UpgradeProductFw plugin;
        auto* updateLabel = child<QLabel>(&plugin, "m_UpdateVersionNumLabel");
        auto* button = child<QPushButton>(&plugin, "m_UpgradeBtn");
        // The plug-in starts in Chinese, as the button text shows.
        QCOMPARE(button->text(), QString::fromUtf8("升级"));
        // Status 19 means nothing newer. The label text is rebuilt on each language change rather
        // than kept in the language it was first shown in.
        plugin.soltinquery(19, QString());
        QCOMPARE(updateLabel->text(), QString::fromUtf8("最新版"));
        plugin.currentInputMOdeChanged(0);
        QCOMPARE(updateLabel->text(), QStringLiteral("Latest version"));
        QCOMPARE(button->text(), QStringLiteral("Upgrade"));
        QCOMPARE(child<QLabel>(&plugin, "m_CurrentVersionLabel")->text(), QStringLiteral("FW Version:"));
        QCOMPARE(child<QGroupBox>(&plugin, "m_FwUpgradeGroupBox")->title(), QStringLiteral("Firmware Upgrade"));
        QCOMPARE(plugin.displayName(), QStringLiteral("NetFlash"));
        plugin.currentInputMOdeChanged(1);
        QCOMPARE(updateLabel->text(), QString::fromUtf8("最新版"));
        QCOMPARE(child<QGroupBox>(&plugin, "m_SumInfoGroupBox")->title(), QString::fromUtf8("概要"));
        // Nothing newer, answered in English, stores the English text.
        plugin.currentInputMOdeChanged(0);
        plugin.soltinquery(19, QString());
        QCOMPARE(updateLabel->text(), QStringLiteral("Latest version"));
        plugin.currentInputMOdeChanged(1);
        QCOMPARE(updateLabel->text(), QString::fromUtf8("最新版"));
        // Status 0 with a version is an offer and enables the button; the version text itself is
        // never translated.
        plugin.soltinquery(0, QStringLiteral("VT1.3.0"));
        QVERIFY(button->isEnabled());
        plugin.currentInputMOdeChanged(0);
        QCOMPARE(updateLabel->text(), QStringLiteral("VT1.3.0"));
    }

    // Codes 10 and 11 share one text. A version containing markup is shown literally, because both
    // version labels use plain text.
    void inquiryAnswerShown_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("an offer shows its version") << 0 << "VT1.3.0"
                                                    << "VT1.3.0"
                                                    << "VT1.3.0";
        QTest::newRow("a version from the server is plain text") << 0 << "<b>VT</b>"
                                                                 << "<b>VT</b>"
                                                                 << "<b>VT</b>";
        QTest::newRow("nothing newer") << 19 << ""
                                       << "Latest version" << QString::fromUtf8("最新版");
        QTest::newRow("server unreachable") << 5 << ""
                                            << "Update server unreachable" << QString::fromUtf8("无法连接更新服务器");
        QTest::newRow("no answer in time")
            << 10 << ""
            << "No usable answer from the update server" << QString::fromUtf8("更新服务器没有可用的应答");
        QTest::newRow("damaged answer") << 11 << ""
                                        << "No usable answer from the update server"
                                        << QString::fromUtf8("更新服务器没有可用的应答");
        QTest::newRow("disk identity unreadable")
            << 17 << ""
            << "Disk identity unreadable" << QString::fromUtf8("无法读取磁盘信息");
    }

    // The update label says what the inquiry found, as plain text, in
    // either language.
    void inquiryAnswerShown()
    {
        QFETCH(int, code);
        QFETCH(QString, version);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        UpgradeProductFw plugin;
        auto* label = child<QLabel>(&plugin, "m_UpdateVersionNumLabel");
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(child<QLabel>(&plugin, "m_VersionNumberLabel")->textFormat(), Qt::PlainText);
        // Answers once in English, switches, answers again in Chinese, then switches back: both a
        // stored answer and a fresh one must follow the language.
        plugin.currentInputMOdeChanged(0);
        plugin.soltinquery(code, version);
        QCOMPARE(label->text(), english);
        plugin.currentInputMOdeChanged(1);
        QCOMPARE(label->text(), chinese);
        plugin.soltinquery(code, version);
        QCOMPARE(label->text(), chinese);
        plugin.currentInputMOdeChanged(0);
        QCOMPARE(label->text(), english);
    }

    // An update server that cannot be reached is named as such, not as
    // "nothing newer".
    void unreachableServerNamed()
    {
        quint16 closedPort = 0;
        {
            // Same closed-port method as in the client tests: the peer is gone once the block
            // ends.
            ScriptedPeer gone([](const PeerRequest&, int) { return PeerReply(); });
            QVERIFY(gone.listen());
            closedPort = gone.port();
        }
        // Points the settings at the closed port for this test only; cleanup() writes the shared
        // peer's port back afterwards.
        QVERIFY(m_program.writeSettings(closedPort));
        UpgradeProductFw plugin;
        plugin.currentInputMOdeChanged(0);
        QSignalSpy answers(&plugin, &UpgradeProductFw::singalinquery);
        plugin.currentDeviceChanged(QStringLiteral("/dev/sda"));
        // The answer arrives asynchronously through singalinquery, hence the wait with a generous
        // timeout.
        QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 1, 10000);
        // 5 is the code the plug-in reports for an unreachable server, matching the text checked
        // next.
        QCOMPARE(answers.first().at(0).toInt(), 5);
        QTRY_COMPARE(child<QLabel>(&plugin, "m_UpdateVersionNumLabel")->text(),
                     QStringLiteral("Update server unreachable"));
        QVERIFY(!child<QPushButton>(&plugin, "m_UpgradeBtn")->isEnabled());
    }

    // Messages of the host: another plug-in's start disables the button, an
    // end (anyone's) asks the server again; an empty device changes nothing.
    void hostMessages()
    {
        UpgradeProductFw plugin;
        auto* button = child<QPushButton>(&plugin, "m_UpgradeBtn");
        auto* updateLabel = child<QLabel>(&plugin, "m_UpdateVersionNumLabel");
        QSignalSpy answers(&plugin, SIGNAL(singalinquery(int, QString)));

        // An empty device starts no inquiry; the 200 ms wait gives a stray one time to show up in
        // the spy.
        plugin.currentDeviceChanged(QString());
        QTest::qWait(200);
        QCOMPARE(answers.count(), 0);

        plugin.soltinquery(0, QStringLiteral("VT1.3.0"));
        QVERIFY(button->isEnabled());
        PluginMetaData own;
        own.from = QStringLiteral("NetFlash");
        own.type = 1;
        // Its own start message, from NetFlash, leaves the button on; the start message of another
        // plug-in turns it off.
        plugin.recMsg(own);
        QVERIFY(button->isEnabled());
        PluginMetaData other;
        other.from = QStringLiteral("Health");
        other.type = 1;
        plugin.recMsg(other);
        QVERIFY(!button->isEnabled());

        // /dev/sdz is sent to the shared peer, which always answers 19.
        plugin.currentDeviceChanged(QStringLiteral("/dev/sdz"));
        QVERIFY(answers.wait(5000));
        // An end message (type 0) clears the label right away and starts another inquiry.
        other.type = 0;
        plugin.recMsg(other);
        QVERIFY(updateLabel->text().isEmpty());
        QVERIFY(answers.wait(5000));
        // The peer answers 19: nothing newer, the button stays off.
        QCOMPARE(answers.last().at(0).toInt(), 19);
        // Gives the queued answer time to update the label.
        QTest::qWait(50);
        QCOMPARE(updateLabel->text(), QString::fromUtf8("最新版"));
        QVERIFY(!button->isEnabled());
        // At least two, because the shared peer has also served earlier tests.
        QVERIFY(m_peer->requests().size() >= 2);
    }

    // Busy reports are kept per plug-in and per disk. An end frees only that plug-in's report on
    // that disk, or all of its reports when it names no disk. A report that names no disk covers
    // every disk. Ends that free the current disk start a new inquiry.
    void busyReports_data()
    {
        QTest::addColumn<QStringList>("messages"); // what the other plug-ins send while /dev/sda is current
        QTest::addColumn<int>("inquiries");        // the inquiries they start
        QTest::addColumn<bool>("enabledAfter");    // the button once those inquiries have answered
        QTest::addColumn<bool>("enabledOnAnswer"); // the button when the next inquiry offers firmware
        QTest::newRow("a disk another plug-in works on stays busy through an inquiry answer")
            << QStringList{"Health 1 /dev/sda"} << 0 << false << false;
        QTest::newRow("a busy report without a disk holds for every disk")
            << QStringList{"Health 1"} << 0 << false << false;
        QTest::newRow("work on another disk leaves this one free")
            << QStringList{"Health 1 /dev/sdb"} << 0 << true << true;
        QTest::newRow("the end of the work frees the disk and asks again")
            << QStringList{"Health 1 /dev/sda", "Health 0 /dev/sda"} << 1 << true << true;
        QTest::newRow("the end of work on another disk frees nothing")
            << QStringList{"Health 1 /dev/sda", "Health 0 /dev/sdb"} << 0 << false << false;
        QTest::newRow("one plug-in's end leaves another's work")
            << QStringList{"Health 1 /dev/sda", "Scan 1 /dev/sda", "Health 0 /dev/sda"} << 0 << false << false;
        QTest::newRow("an end without a disk ends all of that plug-in's work")
            << QStringList{"Health 1 /dev/sda", "Health 0"} << 1 << true << true;
        QTest::newRow("its own start message does not block it")
            << QStringList{"NetFlash 1 /dev/sda"} << 0 << true << true;
    }

    // The Upgrade button is on only while no plug-in reports the current
    // disk busy, whatever inquiry answers meanwhile.
    void busyReports()
    {
        QFETCH(QStringList, messages);
        QFETCH(int, inquiries);
        QFETCH(bool, enabledAfter);
        QFETCH(bool, enabledOnAnswer);
        ScriptedPeer offers(offeringPeer());
        QVERIFY(offers.listen());
        QVERIFY(m_program.writeSettings(offers.port()));
        UpgradeProductFw plugin;
        auto* button = child<QPushButton>(&plugin, "m_UpgradeBtn");
        QSignalSpy answers(&plugin, &UpgradeProductFw::singalinquery);
        plugin.currentDeviceChanged(QStringLiteral("/dev/sda"));
        // The first offer enables the button before any busy report arrives, so a disabled button
        // later can only come from the reports.
        QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 1, 5000);
        QTRY_VERIFY(button->isEnabled());

        for (const QString& text : messages)
            plugin.recMsg(messageOf(text));
        QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 1 + inquiries, 5000);
        // Lets queued slot calls run before the button state is read.
        QCoreApplication::processEvents();
        QCOMPARE(button->isEnabled(), enabledAfter);

        // Selecting the disk again asks the server again; its offer does not
        // override a busy report.
        plugin.currentDeviceChanged(QStringLiteral("/dev/sda"));
        QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 2 + inquiries, 5000);
        QCoreApplication::processEvents();
        // The peer always offers, so a button left off here comes from a busy report alone.
        QCOMPARE(answers.last().at(0).toInt(), 0);
        QCOMPARE(button->isEnabled(), enabledOnAnswer);
    }

    // A click while another plug-in works on the disk starts nothing, even
    // when the button was left on.
    void clickChecksTheDisk()
    {
        // Uses the shared peer, which offers nothing, so the button stays off until it is forced
        // on below.
        UpgradeProductFw plugin;
        plugin.currentInputMOdeChanged(0);
        QSignalSpy answers(&plugin, &UpgradeProductFw::singalinquery);
        plugin.currentDeviceChanged(QStringLiteral("/dev/sda"));
        QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 1, 5000);
        plugin.recMsg(messageOf(QStringLiteral("Health 1 /dev/sda")));
        auto* button = child<QPushButton>(&plugin, "m_UpgradeBtn");
        // Forced on so the click reaches the handler while the disk is reported busy; the handler
        // must check the report itself and turn the button off again.
        button->setEnabled(true);
        QSignalSpy sent(&plugin, &UpgradeProductFw::sendMsg);
        BoxAnswer boxes(QMessageBox::Ok);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(boxes.boxes(), 1);
        QCOMPARE(boxes.text(), QStringLiteral("Another operation is running on this disk."));
        QCOMPARE(sent.count(), 0);
        QVERIFY(!plugin.deviceBusy());
        QVERIFY(!button->isEnabled());
    }

    void confirmationCancelled_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::newRow("the offered version") << QByteArray("VT1.3.0");
        QTest::newRow("a version in markup stays text") << QByteArray("<b>VT</b>");
    }

    // The click asks first, naming the disk, the offered version and the
    // power; Cancel starts nothing and leaves the offer.
    void confirmationCancelled()
    {
        QFETCH(QByteArray, version);
        ScriptedPeer offers(offeringPeer(version));
        QVERIFY(offers.listen());
        QVERIFY(m_program.writeSettings(offers.port()));
        UpgradeProductFw plugin;
        plugin.currentInputMOdeChanged(0);
        auto* button = child<QPushButton>(&plugin, "m_UpgradeBtn");
        plugin.currentDeviceChanged(QStringLiteral("/dev/sda"));
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 5000);
        QSignalSpy sent(&plugin, &UpgradeProductFw::sendMsg);
        BoxAnswer boxes(QMessageBox::Cancel);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(boxes.boxes(), 1);
        // The box text may be rich text; converting it to plain text lets a version containing
        // markup be found literally.
        const QString shown = QTextDocumentFragment::fromHtml(boxes.text()).toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("/dev/sda")) && shown.contains(QString::fromLatin1(version))
                     && shown.contains(QStringLiteral("power")),
                 qPrintable(shown));
        QCOMPARE(sent.count(), 0);
        QVERIFY(!plugin.deviceBusy());
        QVERIFY(button->isEnabled());
        // A single connection: the inquiry only, with no download started.
        QCOMPARE(offers.connections(), 1);
    }

    // The start and end messages name the disk of the upgrade, and the
    // plug-in is busy only while that disk is the current one.
    void ownMessagesNameTheDisk()
    {
        ScriptedPeer offers(offeringPeer());
        QVERIFY(offers.listen());
        QVERIFY(m_program.writeSettings(offers.port()));
        UpgradeProductFw plugin;
        plugin.currentInputMOdeChanged(0);
        auto* button = child<QPushButton>(&plugin, "m_UpgradeBtn");
        plugin.currentDeviceChanged(QStringLiteral("/dev/sda"));
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 5000);
        QSignalSpy sent(&plugin, &UpgradeProductFw::sendMsg);
        BoxAnswer boxes(QMessageBox::Ok);
        // Ok confirms, so the upgrade starts; the offering peer refuses every chunk, so the
        // upgrade ends soon with an end message.
        QTest::mouseClick(button, Qt::LeftButton);
        // No event has run since the click: the upgrade's end is still to come.
        QCOMPARE(sent.count(), 1);
        auto started = sent.at(0).at(0).value<PluginMetaData>();
        QCOMPARE(started.type, 1);
        QCOMPARE(started.map.value("device").toString(), QStringLiteral("/dev/sda"));
        QVERIFY(plugin.deviceBusy());
        // Busy follows the current disk: switching away clears it, and switching back restores it
        // while the upgrade is still running.
        plugin.currentDeviceChanged(QStringLiteral("/dev/sdb"));
        QVERIFY(!plugin.deviceBusy());
        plugin.currentDeviceChanged(QStringLiteral("/dev/sda"));
        QVERIFY(plugin.deviceBusy());

        // Allows time for the refused download to fail and the end message to be sent.
        QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 2, 15000);
        auto ended = sent.at(1).at(0).value<PluginMetaData>();
        QCOMPARE(ended.type, 0);
        QCOMPARE(ended.map.value("device").toString(), QStringLiteral("/dev/sda"));
        QVERIFY(!plugin.deviceBusy());
    }
};

QTEST_MAIN(NetflashPlugin)
#include "tst_netflash_plugin.moc"
