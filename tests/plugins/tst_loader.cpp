// The real loader on a directory of test plug-ins: which plug-ins load,
// their order, the dependency check and its messages.
#include "plugintesting.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QTest>

namespace {

// The expected debug lines begin with this signature text of the checking function, followed by
// the message itself.
const QString kCheck = QStringLiteral("bool PluginsManagerPrivate::check(const QString&)");

QString pluginPath(const QString& file)
{
    // The tree root macro is a string literal, so it joins the literal path at compile time.
    return QFileInfo(QStringLiteral(MORVIK_TREE_ALL "/entries/plugins/") + file).absoluteFilePath();
}

} // namespace

class TestLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadsThePluginsWhoseDependenciesHold();
    void ordersBySerialText();
    void refusesWithTheCheckMessages_data();
    void refusesWithTheCheckMessages();
    void refusesWhatIsNoPlugin();
    void findsPluginsByName();

private:
    QStringList m_loadWarnings;
};

void TestLoader::initTestCase()
{
    // Loading happens once, so its warnings are kept in m_loadWarnings for
    // refusesWhatIsNoPlugin(), which runs later.
    QVERIFY(QDir::setCurrent(treeBin(QStringLiteral(MORVIK_TREE_ALL))));
    MessageCatcher catcher;
    PluginManager::Instance()->loadAllPlugins();
    m_loadWarnings = MessageCatcher::of(QtWarningMsg);
}

void TestLoader::loadsThePluginsWhoseDependenciesHold()
{
    // The names are sorted so that this test checks only which plug-ins loaded;
    // ordersBySerialText() checks their order.
    QStringList names = loadedNames();
    names.sort();
    QCOMPARE(names,
             QStringList({QStringLiteral("Health"), QStringLiteral("Identity"), QStringLiteral("NeedsIdentity"),
                          QStringLiteral("Operation")}));
    for (QPluginLoader* loader : PluginManager::Instance()->allPlugins()) {
        QVERIFY(loader->isLoaded());
        // Every loaded instance must be both an IPlugin and a QWidget.
        QVERIFY(qobject_cast<IPlugin*>(loader->instance()) != nullptr);
        QVERIFY(qobject_cast<QWidget*>(loader->instance()) != nullptr);
    }
}

// "10" sorts before "7" as text.
void TestLoader::ordersBySerialText()
{
    QCOMPARE(loadedNames(),
             QStringList({QStringLiteral("Health"), QStringLiteral("Identity"), QStringLiteral("Operation"),
                          QStringLiteral("NeedsIdentity")}));
    const QList<QPluginLoader*> plugins = PluginManager::Instance()->allPlugins();
    // compare() acts as a strict ordering: true for the first pair, false reversed, and false for
    // a plug-in against itself.
    QVERIFY(compare(plugins.at(0), plugins.at(1)));
    QVERIFY(!compare(plugins.at(1), plugins.at(0)));
    QVERIFY(!compare(plugins.at(0), plugins.at(0)));
}

void TestLoader::refusesWithTheCheckMessages_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("debugLines");

    const QString identity = pluginPath(QStringLiteral("libplugin_identity.so"));
    const QString cycleA = pluginPath(QStringLiteral("libplugin_cyclea.so"));
    const QString cycleB = pluginPath(QStringLiteral("libplugin_cycleb.so"));
    const QString needsOld = pluginPath(QStringLiteral("libplugin_needsoldidentity.so"));
    // Identity is loaded at version 1.0.0, while this plug-in asks for 0.9.0.
    QTest::newRow("other version") << QStringLiteral("libplugin_needsoldidentity.so")
                                   << QStringList{
                                          kCheck
                                          + QStringLiteral("     Version mismatch: \"Identity\" version \"1.0.0\" "
                                                           "but \"0.9.0\" required for plugin \"")
                                          + identity + QLatin1Char('"')};
    // In this row the expected line ends with an empty plug-in path in quotes.
    QTest::newRow("missing") << QStringLiteral("libplugin_needsabsent.so")
                             << QStringList{kCheck
                                            + QStringLiteral("   Missing dependency: \"Absent\" for plugin \"\"")};
    // The cycle ends: A needs B, which needs A again.
    QTest::newRow("cycle") << QStringLiteral("libplugin_cyclea.so")
                           << QStringList{kCheck + QStringLiteral(" Corrupted dependency: \"CycleA\" for plugin \"")
                                              + cycleA + QLatin1Char('"'),
                                          kCheck + QStringLiteral(" Corrupted dependency: \"CycleB\" for plugin \"")
                                              + cycleB + QLatin1Char('"')};
    // A dependency that is present but cannot load itself.
    QTest::newRow("broken dependency")
        << QStringLiteral("libplugin_needsneedsold.so")
        << QStringList{kCheck + QStringLiteral(" Corrupted dependency: \"NeedsOldIdentity\" for plugin \"") + needsOld
                       + QLatin1Char('"')};
}

void TestLoader::refusesWithTheCheckMessages()
{
    QFETCH(QString, file);
    QFETCH(QStringList, debugLines);
    const QString path = pluginPath(file);
    QVERIFY(QFileInfo::exists(path));
    // A false result shows that the plug-in was refused during the load in initTestCase().
    QVERIFY(PluginManager::Instance()->unloadPlugin(path) == false); // never loaded

    // Load it again on its own, to see exactly its messages.
    MessageCatcher catcher;
    // The result of loadPlugin() is not checked: debug lines must contain each expected line,
    // while the warnings must match exactly one line.
    PluginManager::Instance()->loadPlugin(path);
    const QStringList debug = MessageCatcher::of(QtDebugMsg);
    for (const QString& line : debugLines)
        QVERIFY2(debug.contains(line), qPrintable(debug.join(QLatin1Char('\n'))));
    QCOMPARE(MessageCatcher::of(QtWarningMsg),
             QStringList{QLatin1Char('"') + path + QStringLiteral("\" m_privateData check failed")});
    // The refused plug-in is not added, so the four plug-ins from the first load remain.
    QCOMPARE(loadedNames().size(), 4);
}

void TestLoader::refusesWhatIsNoPlugin()
{
    const QStringList warnings = m_loadWarnings;
    const QString text = pluginPath(QStringLiteral("readme.txt"));
    const QString notPlugin = pluginPath(QStringLiteral("libplugin_notiplugin.so"));
    // The text file is refused as not a library, while the NotIPlugin library loads and is then
    // refused because its instance is not an IPlugin.
    QVERIFY2(warnings.contains(QLatin1Char('"') + text + QStringLiteral("\" isLibrary failed")),
             qPrintable(warnings.join(QLatin1Char('\n'))));
    QVERIFY2(warnings.contains(QLatin1Char('"') + notPlugin + QStringLiteral("\" load plugin failed")),
             qPrintable(warnings.join(QLatin1Char('\n'))));
    QVERIFY(PluginManager::Instance()->getPlugin(QStringLiteral("NotIPlugin")) == nullptr);
}

void TestLoader::findsPluginsByName()
{
    QPluginLoader* identity = PluginManager::Instance()->getPlugin(QStringLiteral("Identity"));
    QVERIFY(identity != nullptr);
    QCOMPARE(QFileInfo(identity->fileName()).fileName(), QStringLiteral("libplugin_identity.so"));
    // CycleA was refused and Absent never existed, so neither name can be found.
    QVERIFY(PluginManager::Instance()->getPlugin(QStringLiteral("CycleA")) == nullptr);
    QVERIFY(PluginManager::Instance()->getPlugin(QStringLiteral("Absent")) == nullptr);
}

QTEST_MAIN(TestLoader)
#include "tst_loader.moc"
