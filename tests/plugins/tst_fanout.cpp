// Host events reach every loaded plug-in; messages are relayed to all of
// them in serial order; unloading takes plug-ins out.
#include "plugintesting.h"

#include <QFileInfo>
#include <QTest>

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
    void unloads();
};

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
    clearPluginCalls();
}

void TestFanout::relaysToEveryPluginInSerialOrder()
{
    QVERIFY(QMetaObject::invokeMethod(pluginInstance(QStringLiteral("Operation")), "announce", Q_ARG(int, 5)));
    // Synchronous: delivered to all, the sender included, before the call returned.
    const QString message = QStringLiteral(":recMsg:Operation:EveryPlugins:5");
    QCOMPARE(pluginLog(),
             QStringList({QStringLiteral("Health") + message, QStringLiteral("Identity") + message,
                          QStringLiteral("Operation") + message}));
}

void TestFanout::relaysOnceWhenConnectedTwice()
{
    PluginManager::Instance()->initSignalAndSlot();
    QVERIFY(QMetaObject::invokeMethod(pluginInstance(QStringLiteral("Identity")), "announce", Q_ARG(int, 1)));
    QCOMPARE(pluginCalls(QStringLiteral("Health")), QStringList{QStringLiteral("recMsg:Identity:EveryPlugins:1")});
}

void TestFanout::fansOutHostEvents()
{
    PluginManager* manager = PluginManager::Instance();
    manager->currentDeviceChanged(QStringLiteral("/dev/sdb"));
    manager->volumeChanged();
    manager->currentDeviceChanged(QString());
    for (const QString& name : loadedNames())
        QCOMPARE(pluginCalls(name),
                 QStringList({QStringLiteral("device:/dev/sdb"), QStringLiteral("volume"), QStringLiteral("device:")}));
}

void TestFanout::languageChangesTheTitles()
{
    auto* identity = qobject_cast<IPlugin*>(pluginInstance(QStringLiteral("Identity")));
    QVERIFY(identity != nullptr);
    QCOMPARE(identity->displayName(), QString::fromUtf8("磁盘信息"));
    PluginManager::Instance()->currentInputMOdeChanged(0);
    QCOMPARE(identity->displayName(), QStringLiteral("Disk identity"));
    for (const QString& name : loadedNames())
        QCOMPARE(pluginCalls(name), QStringList{QStringLiteral("mode:0")});
    PluginManager::Instance()->currentInputMOdeChanged(1);
    QCOMPARE(identity->displayName(), QString::fromUtf8("磁盘信息"));
}

void TestFanout::selectsOnePlugin()
{
    PluginManager* manager = PluginManager::Instance();
    QVERIFY(manager->selected(QStringLiteral("Identity")));
    QCOMPARE(pluginCalls(QStringLiteral("Identity")), QStringList{QStringLiteral("selected:true")});
    QCOMPARE(pluginCalls(QStringLiteral("Health")), QStringList{QStringLiteral("selected:false")});
    QCOMPARE(pluginCalls(QStringLiteral("Operation")), QStringList{QStringLiteral("selected:false")});

    clearPluginCalls();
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
    for (const QString& name : loadedNames()) {
        pluginInstance(name)->setProperty("busy", true);
        QVERIFY2(manager->deviceBusy(), qPrintable(name));
        pluginInstance(name)->setProperty("busy", false);
        QVERIFY(!manager->deviceBusy());
    }
}

void TestFanout::unloads()
{
    PluginManager* manager = PluginManager::Instance();
    const QString health = QFileInfo(manager->getPlugin(QStringLiteral("Health"))->fileName()).absoluteFilePath();
    QPointer<QObject> instance = pluginInstance(QStringLiteral("Health"));
    QVERIFY(manager->unloadPlugin(health));
    QVERIFY(instance.isNull()); // the widget went with its library
    QCOMPARE(loadedNames(), QStringList({QStringLiteral("Identity"), QStringLiteral("Operation")}));
    QVERIFY(!manager->unloadPlugin(health));
    QVERIFY(!manager->unloadPlugin(QStringLiteral("/no/such/plugin.so")));
    manager->unloadAllPlugins();
    QVERIFY(manager->allPlugins().isEmpty());
    QVERIFY(!manager->deviceBusy());
}

QTEST_MAIN(TestFanout)
#include "tst_fanout.moc"
