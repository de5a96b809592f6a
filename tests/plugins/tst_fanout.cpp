// Host events reach every loaded plug-in; messages are relayed to all of
// them in serial order, start and end messages naming their disk; only the
// disk a plug-in works on counts as busy; unloading takes plug-ins out.
#include "plugintesting.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTest>

namespace {

// The plug-in sends a start or end message naming `device` (none when empty).
bool announce(const QString& plugin, int type, const QString& device)
{
    // The slot is found by name through the meta-object and runs at once on this thread; the
    // result is false when the instance has no matching slot.
    return QMetaObject::invokeMethod(pluginInstance(plugin), "announceFor", Q_ARG(int, type), Q_ARG(QString, device));
}

QPushButton* operationButton()
{
    // The button is found by the object name that TestPlugin gives it; the result is null when the
    // Operation plug-in was built without one.
    return pluginInstance(QStringLiteral("Operation"))->findChild<QPushButton*>(QStringLiteral("operationButton"));
}

} // namespace

class TestFanout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void relaysToEveryPluginInSerialOrder();
    void relaysOnceWhenConnectedTwice();
    void fansOutHostEvents();
    void languageChangesTheTitles();
    void selectsOnePlugin();
    void refusesToSelectWhatIsNoPlugin();
    void busyWhenAnyPluginIsBusy();
    void startAndEndNameTheirDisk_data();
    void startAndEndNameTheirDisk();
    void busyOnlyOnTheDiskWorkedOn_data();
    void busyOnlyOnTheDiskWorkedOn();
    void operationButtonFollowsItsDisk_data();
    void operationButtonFollowsItsDisk();
    void unloads();
};

// Runs once: the demo tree's directory becomes current before loading. The expected names fix the
// load order that later tests rely on (Health, Identity, Operation), and the relay is wired only
// after loading.
void TestFanout::initTestCase()
{
    QVERIFY(QDir::setCurrent(treeBin(QStringLiteral(MORVIK_TREE_DEMO))));
    QVERIFY(!PluginManager::Instance()->deviceBusy()); // nothing loaded yet
    PluginManager::Instance()->loadAllPlugins();
    QCOMPARE(loadedNames(),
             QStringList({QStringLiteral("Health"), QStringLiteral("Identity"), QStringLiteral("Operation")}));
    PluginManager::Instance()->initSignalAndSlot();
}

void TestFanout::init()
{
    // Each test starts with empty per-plug-in call lists and an empty shared log, so it sees only
    // its own calls.
    clearPluginCalls();
}

void TestFanout::relaysToEveryPluginInSerialOrder()
{
    // Type 5 is neither a start nor an end, so the relay adds no disk and the record ends at ":5".
    QVERIFY(QMetaObject::invokeMethod(pluginInstance(QStringLiteral("Operation")), "announce", Q_ARG(int, 5)));
    // Synchronous: delivered to all, the sender included, before the call returned.
    const QString message = QStringLiteral(":recMsg:Operation:EveryPlugins:5");
    // The shared log is compared whole, so the test also checks that delivery follows load order.
    QCOMPARE(pluginLog(),
             QStringList({QStringLiteral("Health") + message, QStringLiteral("Identity") + message,
                          QStringLiteral("Operation") + message}));
}

void TestFanout::relaysOnceWhenConnectedTwice()
{
    // Wiring a second time must not double the relay: Health has to log exactly one recMsg for the
    // single announcement.
    PluginManager::Instance()->initSignalAndSlot();
    QVERIFY(QMetaObject::invokeMethod(pluginInstance(QStringLiteral("Identity")), "announce", Q_ARG(int, 1)));
    QCOMPARE(pluginCalls(QStringLiteral("Health")), QStringList{QStringLiteral("recMsg:Identity:EveryPlugins:1")});
}

void TestFanout::fansOutHostEvents()
{
    PluginManager* manager = PluginManager::Instance();
    // An empty device is passed on too and shows up as "device:".
    manager->currentDeviceChanged(QStringLiteral("/dev/sdb"));
    manager->volumeChanged();
    manager->currentDeviceChanged(QString());
    // Every plug-in must see all three events, in the order the host sent them.
    for (const QString& name : loadedNames())
        QCOMPARE(pluginCalls(name),
                 QStringList({QStringLiteral("device:/dev/sdb"), QStringLiteral("volume"), QStringLiteral("device:")}));
}

void TestFanout::languageChangesTheTitles()
{
    auto* identity = qobject_cast<IPlugin*>(pluginInstance(QStringLiteral("Identity")));
    QVERIFY(identity != nullptr);
    // The plug-ins start in Chinese, so the Chinese title comes first.
    QCOMPARE(identity->displayName(), QString::fromUtf8("磁盘信息"));
    PluginManager::Instance()->currentInputMOdeChanged(0);
    QCOMPARE(identity->displayName(), QStringLiteral("Disk identity"));
    for (const QString& name : loadedNames())
        QCOMPARE(pluginCalls(name), QStringList{QStringLiteral("mode:0")});
    // The manager and its plug-ins are shared by all tests, so the language is set back to Chinese
    // afterwards.
    PluginManager::Instance()->currentInputMOdeChanged(1);
    QCOMPARE(identity->displayName(), QString::fromUtf8("磁盘信息"));
}

void TestFanout::selectsOnePlugin()
{
    PluginManager* manager = PluginManager::Instance();
    // Selecting by name tells the chosen plug-in true and each of the others false.
    QVERIFY(manager->selected(QStringLiteral("Identity")));
    QCOMPARE(pluginCalls(QStringLiteral("Identity")), QStringList{QStringLiteral("selected:true")});
    QCOMPARE(pluginCalls(QStringLiteral("Health")), QStringList{QStringLiteral("selected:false")});
    QCOMPARE(pluginCalls(QStringLiteral("Operation")), QStringList{QStringLiteral("selected:false")});

    clearPluginCalls();
    // The same selection works with the instance as a QObject and, below, as an IPlugin; that last
    // overload's result is not checked.
    QVERIFY(manager->selected(pluginInstance(QStringLiteral("Operation"))));
    QCOMPARE(pluginCalls(QStringLiteral("Operation")), QStringList{QStringLiteral("selected:true")});
    QCOMPARE(pluginCalls(QStringLiteral("Identity")), QStringList{QStringLiteral("selected:false")});

    clearPluginCalls();
    manager->selected(qobject_cast<IPlugin*>(pluginInstance(QStringLiteral("Health"))));
    QCOMPARE(pluginCalls(QStringLiteral("Health")), QStringList{QStringLiteral("selected:true")});
    QCOMPARE(pluginCalls(QStringLiteral("Identity")), QStringList{QStringLiteral("selected:false")});
}

void TestFanout::refusesToSelectWhatIsNoPlugin()
{
    PluginManager* manager = PluginManager::Instance();
    QObject notAPlugin;
    // An absent name, a null pointer and a plain QObject are all refused, and the empty log shows
    // that no plug-in heard of them.
    QVERIFY(!manager->selected(QStringLiteral("Absent")));
    QVERIFY(!manager->selected(static_cast<QObject*>(nullptr)));
    QVERIFY(!manager->selected(&notAPlugin));
    manager->selected(static_cast<IPlugin*>(nullptr));
    QVERIFY(pluginLog().isEmpty());
}

void TestFanout::busyWhenAnyPluginIsBusy()
{
    PluginManager* manager = PluginManager::Instance();
    QVERIFY(!manager->deviceBusy());
    // Each plug-in on its own must make the manager busy; its flag is cleared before the next
    // plug-in is tried.
    for (const QString& name : loadedNames()) {
        pluginInstance(name)->setProperty("busy", true);
        QVERIFY2(manager->deviceBusy(), qPrintable(name));
        pluginInstance(name)->setProperty("busy", false);
        QVERIFY(!manager->deviceBusy());
    }
}

// Every plug-in gets the disk of a start or end message, also from a
// plug-in that names none.
void TestFanout::startAndEndNameTheirDisk_data()
{
    QTest::addColumn<QString>("current");   // the disk the host gave the plug-ins last
    QTest::addColumn<QString>("startedOn"); // a start Identity sent before; empty: none
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("device"); // named in the message; empty: none
    QTest::addColumn<QString>("relayed");

    // In the end row the start had named /dev/sdc, so an end without a disk is relayed as /dev/sdc
    // even though /dev/sdb is current.
    const QString sdb = QStringLiteral("/dev/sdb");
    const QString sdc = QStringLiteral("/dev/sdc");
    QTest::newRow("a start naming no disk is for the current disk")
        << sdb << QString() << 1 << QString() << ":1:/dev/sdb";
    QTest::newRow("an end naming no disk ends the work its start named")
        << sdb << sdc << 0 << QString() << ":0:/dev/sdc";
    QTest::newRow("an end naming no disk after no start is for the current disk")
        << sdb << QString() << 0 << QString() << ":0:/dev/sdb";
    QTest::newRow("a named disk is relayed as it is")
        << sdb << QString() << 1 << QStringLiteral("/dev/sdd") << ":1:/dev/sdd";
    // With no disk anywhere the record ends right after the type, at ":1".
    QTest::newRow("with no current disk and none named, none") << QString() << QString() << 1 << QString() << ":1";
    QTest::newRow("other messages are relayed unchanged") << sdb << QString() << 5 << QString() << ":5";
}

void TestFanout::startAndEndNameTheirDisk()
{
    QFETCH(QString, current);
    QFETCH(QString, startedOn);
    QFETCH(int, type);
    QFETCH(QString, device);
    QFETCH(QString, relayed);
    PluginManager* manager = PluginManager::Instance();
    // The current disk is set first, so the relay can fill it into a start or end that names no
    // disk.
    manager->currentDeviceChanged(current);
    if (!startedOn.isEmpty())
        QVERIFY(announce(QStringLiteral("Identity"), kPluginOperationStarted, startedOn));
    // The optional earlier start is done before the calls are cleared, so only the tested message
    // is compared.
    clearPluginCalls();

    QVERIFY(announce(QStringLiteral("Identity"), type, device));
    // For example relayed ":1:/dev/sdb" gives the record
    // "recMsg:Identity:EveryPlugins:1:/dev/sdb", and every plug-in must hold exactly that one
    // record.
    const QString record = QStringLiteral("recMsg:Identity:EveryPlugins") + relayed;
    for (const QString& name : loadedNames())
        QCOMPARE(pluginCalls(name), QStringList{record});

    // Whatever was started ends.
    if (type == kPluginOperationStarted && relayed.count(QLatin1Char(':')) == 2)
        QVERIFY(announce(QStringLiteral("Identity"), kPluginOperationFinished, relayed.section(QLatin1Char(':'), 2)));
    // A relayed start with a disk has two colons (":1:/dev/sdb"); section 2 is that disk and an
    // end is sent for it. After that, and after any end row, nothing may stay busy.
    QVERIFY(!manager->deviceBusy());
}

void TestFanout::busyOnlyOnTheDiskWorkedOn_data()
{
    // announced and flagged are separate ways of being busy: a disk named in a start message, or a
    // plug-in's own busy property.
    QTest::addColumn<QString>("announced"); // Identity announced work on it; empty: nothing announced
    QTest::addColumn<QString>("flagged");   // this plug-in's deviceBusy() says true; empty: none
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("busy");

    const QString sda = QStringLiteral("/dev/sda");
    const QString sdb = QStringLiteral("/dev/sdb");
    // current tells diskBusy() whether the disk asked about is the host's current one.
    QTest::newRow("the disk worked on is busy, current or not") << sdb << QString() << sdb << false << true;
    QTest::newRow("another disk is not, not even the current one") << sdb << QString() << sda << true << false;
    QTest::newRow("a plug-in that announces nothing works on the current disk")
        << QString() << QStringLiteral("Health") << sda << true << true;
    QTest::newRow("a plug-in that announces nothing works on no other disk")
        << QString() << QStringLiteral("Health") << sda << false << false;
    QTest::newRow("a plug-in that announced its disk works on that one only")
        << sdb << QStringLiteral("Identity") << sda << true << false;
    // An empty disk answers false even while Health reports busy.
    QTest::newRow("no disk is never busy") << sdb << QStringLiteral("Health") << QString() << true << false;
}

void TestFanout::busyOnlyOnTheDiskWorkedOn()
{
    QFETCH(QString, announced);
    QFETCH(QString, flagged);
    QFETCH(QString, device);
    QFETCH(bool, current);
    QFETCH(bool, busy);
    PluginManager* manager = PluginManager::Instance();
    if (!announced.isEmpty())
        QVERIFY(announce(QStringLiteral("Identity"), kPluginOperationStarted, announced));
    if (!flagged.isEmpty())
        pluginInstance(flagged)->setProperty("busy", true);

    QCOMPARE(manager->diskBusy(device, current), busy);
    // Each row sets either announced or flagged, so the manager as a whole is busy in every row.
    QVERIFY(manager->deviceBusy());

    if (!flagged.isEmpty())
        pluginInstance(flagged)->setProperty("busy", false);
    if (!announced.isEmpty())
        QVERIFY(announce(QStringLiteral("Identity"), kPluginOperationFinished, announced));
    // Once the end is sent and the flag is cleared, even the announced disk, taken as current, is
    // free; with nothing announced this asks about an empty disk.
    QVERIFY(!manager->diskBusy(announced, true));
    QVERIFY(!manager->deviceBusy());
}

// The sample plug-in, like a real one, holds back its own operation while
// another plug-in works on its current disk, and only then.
void TestFanout::operationButtonFollowsItsDisk_data()
{
    QTest::addColumn<QString>("device"); // Identity's work; empty: it names no disk
    QTest::addColumn<bool>("enabled");

    QTest::newRow("work on its disk: off") << QStringLiteral("/dev/sda") << false;
    QTest::newRow("work on another disk: on") << QStringLiteral("/dev/sdb") << true;
    // A start without a disk is relayed with the current disk, /dev/sda, so Operation turns its
    // button off.
    QTest::newRow("work naming no disk, taken as the current one: off") << QString() << false;
}

void TestFanout::operationButtonFollowsItsDisk()
{
    QFETCH(QString, device);
    QFETCH(bool, enabled);
    // Each row starts from /dev/sda as the current disk, with the button on.
    PluginManager::Instance()->currentDeviceChanged(QStringLiteral("/dev/sda"));
    QVERIFY(operationButton() != nullptr);
    QVERIFY(operationButton()->isEnabled());

    QVERIFY(announce(QStringLiteral("Identity"), kPluginOperationStarted, device));
    QCOMPARE(operationButton()->isEnabled(), enabled);
    // The end names the same disk as the start; in the row without a disk it is relayed with the
    // disk the start was given, which clears the pair again.
    QVERIFY(announce(QStringLiteral("Identity"), kPluginOperationFinished, device));
    QVERIFY(operationButton()->isEnabled());
}

void TestFanout::unloads()
{
    PluginManager* manager = PluginManager::Instance();
    // unloadPlugin() takes a path, so the absolute path is built from the loader's file name
    // before unloading.
    const QString health = QFileInfo(manager->getPlugin(QStringLiteral("Health"))->fileName()).absoluteFilePath();
    QPointer<QObject> instance = pluginInstance(QStringLiteral("Health"));
    QVERIFY(manager->unloadPlugin(health));
    // The QPointer becomes null once the instance object is deleted.
    QVERIFY(instance.isNull()); // the widget went with its library
    QCOMPARE(loadedNames(), QStringList({QStringLiteral("Identity"), QStringLiteral("Operation")}));
    // A second unload of the same path, and a path that was never loaded, both give false.
    QVERIFY(!manager->unloadPlugin(health));
    QVERIFY(!manager->unloadPlugin(QStringLiteral("/no/such/plugin.so")));
    manager->unloadAllPlugins();
    QVERIFY(manager->allPlugins().isEmpty());
    // With no plug-ins left, the manager is not busy.
    QVERIFY(!manager->deviceBusy());
}

QTEST_MAIN(TestFanout)
#include "tst_fanout.moc"
