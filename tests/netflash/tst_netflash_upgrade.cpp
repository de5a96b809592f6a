// The online upgrade from the click to the simulated drive, in the test
// process: the plug-in widget against the real service (private bus, real
// polkitd, simulated R420E drive) and the real update server. The inquiry
// carries the disk's IDENTIFY data and FD page as the service reads them. Plain and
// enciphered images and raw firmware signed with the key the program trusts
// reach the drive; every server fault, a firmware the service refuses, a
// server that has gone and a firmware without a trusted signature end in
// "Upgrade failed." and the reason, with nothing sent to the drive.
#include "box_answer.h"
#include "bytes.h"
#include "drive_commands.h"
#include "firmware_image.h"
#include "machine.h"
#include "neterrors.h"
#include "programdir.h"
#include "result_codes.h"
#include "sample_drive_text.h"
#include "scriptedpeer.h"
#include "signingkey.h"
#include "tcpsendrecvdata.h"
#include "updateserverprocess.h"
#include "upgradeproductfw.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

const QString kSda = QStringLiteral("/dev/sda");
const QString kOffered = QStringLiteral("VT1.3.0");
const int kBoxTimeoutMs = 60000;
// The sample healthy drive as one of the maker's R420E line ('R' in its
// vendor byte, so the service reads its FD page) on VT1.2.0.
const QString kR420eLines = QStringLiteral("firmware = VT1.2.0\nproduct_marker = R420E-SATA3\nvendor_byte = 0x52\n");

// What the plug-in showed and sent during one upgrade.
struct Watch {
    QList<int> progress;
    QList<PluginMetaData> messages;
};

} // namespace

class NetflashUpgrade : public QObject
{
    Q_OBJECT

    testing::Machine m_machine;
    ProgramDir m_program;
    QTemporaryDir m_tmp;
    QByteArray m_payload = testing::firmwarePattern(3 * 32768, 41);
    SigningKey m_key; // the maker's, trusted by the program
    SigningKey m_otherKey;

    // A server offering `file` with `bytes` as VT1.3.0 to R420E disks, signed
    // with the maker's key.
    bool startServer(UpdateServerProcess& server, const QString& file, const QByteArray& bytes,
                     const QStringList& arguments = QStringList(), const QString& version = kOffered)
    {
        return server.setSigningKey(m_key.privatePem()) && startAsItIs(server, file, bytes, arguments, version);
    }

    // The same with the server's signing key as it was set.
    bool startAsItIs(UpdateServerProcess& server, const QString& file, const QByteArray& bytes,
                     const QStringList& arguments = QStringList(), const QString& version = kOffered,
                     const QString& allowUnsignedFrom = QString())
    {
        return server.addFile(file, bytes)
            && server.setCatalogue(catalogueEntry("R420E", file, version, "R420E", "VELTA SSD*", "VT1.*"))
            && server.start(arguments) && m_program.writeSettings(server.port(), 300, allowUnsignedFrom);
    }

    // The plug-in in English with the host's relay of its messages, showing
    // the offer for /dev/sda.
    void showOffer(UpgradeProductFw& plugin, Watch& watch, const QString& expected)
    {
        QObject::connect(&plugin, &UpgradeProductFw::sendMsg, [&plugin, &watch](PluginMetaData msg) {
            watch.messages << msg;
            plugin.recMsg(msg);
        });
        QObject::connect(plugin.findChild<QProgressBar*>("m_UpgradeProgress"), &QProgressBar::valueChanged,
                         [&watch](int value) { watch.progress << value; });
        plugin.currentInputMOdeChanged(0);
        plugin.currentDeviceChanged(kSda);
        QTRY_COMPARE_WITH_TIMEOUT(plugin.findChild<QLabel*>("m_UpdateVersionNumLabel")->text(), expected, 15000);
    }

    QStringList firmwareFolders() const
    {
        return QDir(m_tmp.path()).entryList({"morvik-netflash-*"}, QDir::AllEntries | QDir::Hidden);
    }

private slots:
    void initTestCase()
    {
        const QString r420e = testing::sampleDriveText("healthy.drive") + kR420eLines;
        QVERIFY2(m_machine.addDrive("sda", r420e), qPrintable(m_machine.error()));
        // A drive whose vendor FD page cannot be read.
        QVERIFY2(m_machine.addDrive("sdb", r420e + "reject = ata:FD/D2\n"), qPrintable(m_machine.error()));
        QVERIFY2(m_machine.start(), qPrintable(m_machine.error()));
        m_machine.useAsSystemBus();
        QVERIFY(m_program.isValid());
        QVERIFY(m_program.enter());
        QVERIFY(m_key.isValid());
        QVERIFY(m_otherKey.isValid());
        QVERIFY(m_program.trustKey("maker", m_key.publicPem()));
        QVERIFY(m_tmp.isValid());
        // The plug-in's firmware folders appear here.
        qputenv("TMPDIR", m_tmp.path().toUtf8());
    }

    void cleanupTestCase() { m_machine.stop(); }

    // A test that took the maker's key away does not leave it so.
    void init() { QVERIFY(m_program.trustKey("maker", m_key.publicPem())); }

    void inquiryCarriesTheDisk_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("built");
        QTest::addColumn<bool>("identify");
        QTest::addColumn<bool>("fd");
        QTest::newRow("IDENTIFY data and FD page") << kSda << 0 << true << true;
        QTest::newRow("FD page unreadable") << "/dev/sdb" << 16 << true << false;
        QTest::newRow("no such disk") << "/dev/sdz" << 17 << false << false;
    }

    // Whatever the disk gave is sent; the rest is zero, and the inquiry goes.
    void inquiryCarriesTheDisk()
    {
        QFETCH(QString, device);
        QFETCH(int, built);
        QFETCH(bool, identify);
        QFETCH(bool, fd);
        ScriptedPeer peer([](const PeerRequest&, int) {
            return PeerReply{PeerReply::Send, peerPackage(inquiryReply(19, QByteArray(), QByteArray(), 0, 0))};
        });
        QVERIFY(peer.listen());
        UpdateServerAddress address;
        address.port = peer.port();
        TcpSendRecvData net(address);
        QByteArray name = device.toUtf8();
        cilentrequest_s request;
        serverresponse_s response;
        // The plug-in builds and sends its inquiry on a thread of its own: the
        // disk's data comes from blocking calls to the service.
        int builtNow = -1;
        int sentNow = -1;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            builtNow = net.BuildInqueryData(name.constData(), request);
            sentNow = net.SendDealInquery(name.data(), response);
        }));
        worker->start();
        QVERIFY(QTest::qWaitFor([&] { return worker->isFinished(); }, 30000));
        QCOMPARE(builtNow, built);
        QCOMPARE(sentNow, 0);
        QCOMPARE(responseStatus(response), 19);

        QCOMPARE(peer.requests().size(), 1);
        const QByteArray sent = peer.requests().first().payload;
        QCOMPARE(sent.size(), 1028);
        QCOMPARE(sent.left(4), QByteArray::fromHex("01000000"));
        QCOMPARE(sent, QByteArray(reinterpret_cast<const char*>(request.bytes), 1028));
        const simdrive::Sector disk = m_machine.drive(device == kSda ? "sda" : "sdb")->identifyData();
        QCOMPARE(sent.mid(4, 512),
                 identify ? QByteArray(reinterpret_cast<const char*>(disk.data()), 512) : QByteArray(512, '\0'));
        // The sample drive's page: "VLFD", 01 00 00 02, "VT1.2.0", then zero.
        const QByteArray fdPage = QByteArray::fromHex("564C4644010000025654312E322E3000");
        QCOMPARE(sent.mid(516, 16), fd ? fdPage : QByteArray(16, '\0'));
        QCOMPARE(sent.mid(532), QByteArray(496, '\0'));
    }

    void upgrade_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<QByteArray>("flashed");
        QTest::newRow("enciphered image") << "R420E_VT130.sfb" << testing::firmwareImage(m_payload, true) << m_payload;
        QTest::newRow("plain image") << "R420E_VT130.sfb" << testing::firmwareImage(m_payload, false) << m_payload;
        const QByteArray raw = testing::firmwarePattern(100 * 1024, 77);
        QTest::newRow("raw firmware") << "R420E_VT130.bin" << raw << raw;
    }

    void upgrade()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, served);
        QFETCH(QByteArray, flashed);
        QVERIFY(!served.isEmpty());
        UpdateServerProcess server;
        QVERIFY2(startServer(server, file, served), qPrintable(server.error()));
        UpgradeProductFw plugin;
        Watch watch;
        showOffer(plugin, watch, kOffered);
        auto* button = plugin.findChild<QPushButton*>("m_UpgradeBtn");
        QCOMPARE(plugin.findChild<QLabel*>("m_VersionNumberLabel")->text(), QStringLiteral("VT1.2.0 "));
        QVERIFY(button->isEnabled());
        m_machine.drive()->clearCommandLog();
        watch.progress.clear();

        // The question before the flash and the result are both answered Ok.
        BoxAnswer boxes(QMessageBox::Ok);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(boxes.boxes(), 1);
        QVERIFY(plugin.deviceBusy());
        QVERIFY(!button->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes(), 2, kBoxTimeoutMs);
        QCOMPARE(boxes.text(), QStringLiteral("The upgrade succeeded. Power the machine off and on again."));
        QCOMPARE(boxes.title(), QStringLiteral("Success"));
        QVERIFY(!plugin.deviceBusy());

        QList<int> steps;
        for (int value : watch.progress) {
            if (value > 0)
                steps << value;
        }
        // 2 at the click, 10 after the inquiry, a step for each chunk of the
        // download, 90 before the flash, 100 at the end.
        const int chunkCount = (served.size() + 32767) / 32768;
        QCOMPARE(steps.size(), 4 + chunkCount);
        QCOMPARE(steps.mid(0, 2), (QList<int>{2, 10}));
        QCOMPARE(steps.mid(steps.size() - 2), (QList<int>{90, 100}));
        for (int i = 2; i < 2 + chunkCount; ++i)
            QVERIFY2(steps[i] > steps[i - 1] && steps[i] < 90, qPrintable(QString::number(steps[i])));
        // The end message came back and reset the bar; a fresh inquiry shows
        // the offer again (the drive still reports its old revision).
        QCOMPARE(watch.progress.last(), 100);
        QCOMPARE(plugin.findChild<QProgressBar*>("m_UpgradeProgress")->value(), -1);
        QCOMPARE(watch.messages.size(), 2);
        QCOMPARE(watch.messages.at(0).type, 1);
        QCOMPARE(watch.messages.at(1).type, 0);
        for (const PluginMetaData& msg : watch.messages) {
            QCOMPARE(msg.from, QStringLiteral("NetFlash"));
            QCOMPARE(msg.dest, QStringLiteral("EveryPlugins"));
            QCOMPARE(msg.map.keys(), QStringList{"device"});
            QCOMPARE(msg.map.value("device").toString(), kSda);
        }
        // The firmware's chunks, then its signature.
        const int firmwareChunks = (served.size() + 32767) / 32768;
        QVERIFY(server.waitForRequests(4 + firmwareChunks + 1));
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 15000);

        QCOMPARE(testing::toByteArray(m_machine.drive()->receivedFirmware()), flashed);
        QCOMPARE(server.inquiryLines().size(), 4);
        const QList<LoggedChunk> chunks = server.chunks();
        QCOMPARE(chunks.size(), firmwareChunks + 1);
        QCOMPARE(chunks.at(firmwareChunks - 1).last, 1u);
        QCOMPARE(chunks.last().file, file + ".sig");
        QCOMPARE(chunks.last().status, 0);
        QVERIFY(firmwareFolders().isEmpty());
        QCOMPARE(QDir(m_program.binDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Before anything is downloaded the user is asked, with the disk, both
    // versions and the warning about the power; Cancel starts nothing.
    void confirmation()
    {
        UpdateServerProcess server;
        QVERIFY2(startServer(server, "fw.sfb", testing::firmwareImage(m_payload, true)), qPrintable(server.error()));
        UpgradeProductFw plugin;
        Watch watch;
        showOffer(plugin, watch, kOffered);
        server.clearLog();
        m_machine.drive()->clearCommandLog();
        auto* button = plugin.findChild<QPushButton*>("m_UpgradeBtn");

        BoxAnswer boxes(QMessageBox::Cancel);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(boxes.boxes(), 1);
        QCOMPARE(boxes.title(), QStringLiteral("Firmware Upgrade"));
        QCOMPARE(boxes.text(),
                 Qt::convertFromPlainText(
                     QStringLiteral("Upgrade the firmware of /dev/sda from VT1.2.0 to VT1.3.0?\n"
                                    "Do not cut the power or remove the disk until the upgrade has ended.")));
        QVERIFY(!plugin.deviceBusy());
        QVERIFY(button->isEnabled());
        QVERIFY(watch.messages.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(server.logLines(), QStringList());
        QCOMPARE(testing::downloadCommands(m_machine.drive()), 0);
    }

    void signatureDecides_data()
    {
        QTest::addColumn<QString>("serverKey"); // "maker", "other" or "" for none
        QTest::addColumn<bool>("allowUnsigned");
        QTest::addColumn<bool>("makerTrusted");
        QTest::addColumn<bool>("flashed");
        QTest::newRow("signed by another key") << "other" << false << true << false;
        QTest::newRow("unsigned") << "" << false << true << false;
        QTest::newRow("unsigned, allowed from this server") << "" << true << true << true;
        QTest::newRow("signed by another key, unsigned allowed") << "other" << true << true << false;
        QTest::newRow("maker's key no longer trusted") << "maker" << false << false << false;
    }

    // Without a signature of a trusted key the downloaded firmware never
    // reaches the drive, unless the configuration takes unsigned firmware
    // from this server and it comes without any.
    void signatureDecides()
    {
        QFETCH(QString, serverKey);
        QFETCH(bool, allowUnsigned);
        QFETCH(bool, makerTrusted);
        QFETCH(bool, flashed);
        const QByteArray served = testing::firmwareImage(m_payload, true);
        UpdateServerProcess server;
        QVERIFY(server.setSigningKey(serverKey == "maker"       ? m_key.privatePem()
                                         : serverKey == "other" ? m_otherKey.privatePem()
                                                                : QByteArray()));
        QVERIFY2(startAsItIs(server, "fw.sfb", served, QStringList(), kOffered,
                             allowUnsigned ? QStringLiteral("127.0.0.1") : QString()),
                 qPrintable(server.error()));
        if (!makerTrusted)
            QVERIFY(m_program.distrustAll());
        UpgradeProductFw plugin;
        Watch watch;
        showOffer(plugin, watch, kOffered);
        m_machine.drive()->clearCommandLog();

        BoxAnswer boxes(QMessageBox::Ok);
        if (allowUnsigned && serverKey.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^accepting UNSIGNED firmware from \"127.0.0.1\""));
        QTest::ignoreMessage(QtInfoMsg,
                             QStringLiteral("upgrade result: %1")
                                 .arg(flashed ? 0 : int(NETFLASH_SIGNATURE_INVALID))
                                 .toUtf8()
                                 .constData());
        QTest::mouseClick(plugin.findChild<QPushButton*>("m_UpgradeBtn"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes(), 2, kBoxTimeoutMs);
        // The signature was asked for in every case, after the whole firmware.
        QCOMPARE(server.chunks().size(), (served.size() + 32767) / 32768 + 1);
        QCOMPARE(server.chunks().last().file, QStringLiteral("fw.sfb.sig"));
        if (flashed) {
            QCOMPARE(boxes.text(), QStringLiteral("The upgrade succeeded. Power the machine off and on again."));
            QCOMPARE(testing::toByteArray(m_machine.drive()->receivedFirmware()), m_payload);
        } else {
            QCOMPARE(boxes.text(),
                     QStringLiteral("Upgrade failed.\nThe firmware's signature is missing or not "
                                    "from a trusted key; nothing was written to the disk."));
            QVERIFY(!watch.progress.contains(90));
            QCOMPARE(testing::downloadCommands(m_machine.drive()), 0);
        }
        QVERIFY(firmwareFolders().isEmpty());
        QVERIFY(!plugin.deviceBusy());
    }

    // Unloading the plug-in during a download ends the upgrade thread soon,
    // with nothing sent to the drive.
    void unloadDuringTheDownload()
    {
        UpdateServerProcess server;
        QVERIFY(startServer(server, "fw.sfb", testing::firmwareImage(m_payload, true),
                            {"--fault", "silence", "--fault-chunk", "2"}));
        QVERIFY(m_program.writeSettings(server.port(), 60000));
        std::unique_ptr<UpgradeProductFw> plugin(new UpgradeProductFw);
        Watch watch;
        showOffer(*plugin, watch, kOffered);
        m_machine.drive()->clearCommandLog();
        BoxAnswer boxes(QMessageBox::Ok);
        QTest::mouseClick(plugin->findChild<QPushButton*>("m_UpgradeBtn"), Qt::LeftButton);
        QCOMPARE(boxes.boxes(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(server.chunks().size(), 2, 15000);
        QElapsedTimer clock;
        clock.start();
        plugin.reset();
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(testing::downloadCommands(m_machine.drive()), 0);
        QVERIFY(firmwareFolders().isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("twist");  // what changes between the offer and the click
        QTest::addColumn<int>("progress");   // where the bar stops
        QTest::addColumn<int>("result");     // the upgrade's result, logged at info level
        QTest::addColumn<QString>("reason"); // what the user is told after "Upgrade failed."
        const QString damaged = QStringLiteral("The update server sent damaged or incomplete data.");
        const QString interrupted = QStringLiteral("The connection to the update server was interrupted.");
        QTest::newRow("wrong checksum") << QStringList{"--fault", "crc", "--fault-chunk", "2"} << "fw.sfb"
                                        << "" << 10 << int(NET_CRC_ERROR) << damaged;
        QTest::newRow("length field above 65,536") << QStringList{"--fault", "oversize"} << "fw.sfb"
                                                   << "" << 10 << int(NET_HEADER_INVALID) << damaged;
        QTest::newRow("dropped mid-download") << QStringList{"--fault", "drop", "--fault-chunk", "2"} << "fw.sfb"
                                              << "" << 10 << int(NET_SEND_FAILED) << interrupted;
        QTest::newRow("chunk status") << QStringList{"--fault", "status", "--fault-chunk", "3"} << "fw.sfb"
                                      << "" << 10 << int(NET_CHUNK_REFUSED) << damaged;
        QTest::newRow("short chunk") << QStringList{"--fault", "short", "--fault-chunk", "3"} << "fw.sfb"
                                     << "" << 10 << int(NET_CHUNK_SHORT) << damaged;
        QTest::newRow("silence") << QStringList{"--fault", "silence", "--fault-chunk", "2"} << "fw.sfb"
                                 << "" << 10 << int(NET_RECEIVE_TIMEOUT) << interrupted;
        QTest::newRow("firmware length of 2 GiB")
            << QStringList{"--fault", "huge-length"} << "fw.sfb"
            << "" << 10 << int(NET_FW_LENGTH_ERROR) << "The update server offered firmware of an unusable size.";
        QTest::newRow("a file the service refuses")
            << QStringList() << "fw.img"
            << "" << 90 << int(NETFLASH_DRIVE_REFUSED) << "The drive refused the firmware.";
        QTest::newRow("server gone") << QStringList() << "fw.sfb"
                                     << "stop" << 2 << int(NET_CONNECT_FAILED)
                                     << "The update server cannot be reached.";
        QTest::newRow("nothing newer any more") << QStringList() << "fw.sfb"
                                                << "older" << 2 << int(NETFLASH_NOTHING_OFFERED)
                                                << "The update server no longer offers newer firmware for this disk.";
    }

    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QFETCH(QString, twist);
        QFETCH(int, progress);
        QFETCH(int, result);
        QFETCH(QString, reason);
        UpdateServerProcess server;
        QVERIFY2(startServer(server, file, testing::firmwareImage(m_payload, true), arguments),
                 qPrintable(server.error()));
        UpgradeProductFw plugin;
        Watch watch;
        showOffer(plugin, watch, kOffered);
        UpdateServerProcess older;
        if (twist == QLatin1String("stop"))
            server.stop();
        if (twist == QLatin1String("older"))
            QVERIFY(startServer(older, file, testing::firmwareImage(m_payload, true), QStringList(), "VT1.1.0"));
        m_machine.drive()->clearCommandLog();
        auto* bar = plugin.findChild<QProgressBar*>("m_UpgradeProgress");

        BoxAnswer boxes(QMessageBox::Ok);
        QTest::ignoreMessage(QtInfoMsg, QStringLiteral("upgrade result: %1").arg(result).toUtf8().constData());
        QTest::mouseClick(plugin.findChild<QPushButton*>("m_UpgradeBtn"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes(), 2, kBoxTimeoutMs);
        QCOMPARE(boxes.text(), QStringLiteral("Upgrade failed.\n") + reason);
        QCOMPARE(boxes.title(), QStringLiteral("Critical"));
        QVERIFY(bar->styleSheet().contains(QLatin1String("background-color: red")));
        QVERIFY(watch.progress.contains(progress));
        QVERIFY(!watch.progress.contains(progress == 2 ? 10 : 100));
        QCOMPARE(testing::downloadCommands(m_machine.drive()), 0);
        QVERIFY(firmwareFolders().isEmpty());
        QVERIFY(!plugin.deviceBusy());
    }
};

QTEST_MAIN(NetflashUpgrade)
#include "tst_netflash_upgrade.moc"
