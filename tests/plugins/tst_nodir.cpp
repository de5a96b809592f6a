// Without the plug-in directory the loader looks in the program's own one.
#include "plugintesting.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestNoDirectory : public QObject
{
    Q_OBJECT

private slots:
    void fallsBackToTheProgramDirectory();
};

// With no ./plugins under the new working directory, the loader logs that debug line and still
// loads the library copied there, so exactly one plug-in, Identity, ends up loaded.
void TestNoDirectory::fallsBackToTheProgramDirectory()
{
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("files/bin")));
    const QString bin = root.path() + QStringLiteral("/files/bin");
    QVERIFY(QFile::copy(QStringLiteral(MORVIK_TREE_DEMO "/entries/plugins/libplugin_identity.so"),
                        bin + QStringLiteral("/libplugin_identity.so")));
    // The working directory changes for the rest of the process, and the loader's ./plugins path
    // is relative to it.
    QVERIFY(QDir::setCurrent(bin));

    MessageCatcher catcher;
    PluginManager::Instance()->loadAllPlugins();
    QVERIFY(MessageCatcher::of(QtDebugMsg)
                .contains(QStringLiteral("QDir PluginManager::getPluginPath()   dir does not exist:./plugins")));
    QCOMPARE(loadedNames(), QStringList{QStringLiteral("Identity")});
    // Unloading leaves the singleton manager with no plug-ins for anything that runs after this
    // test.
    PluginManager::Instance()->unloadAllPlugins();
}

QTEST_MAIN(TestNoDirectory)
#include "tst_nodir.moc"
