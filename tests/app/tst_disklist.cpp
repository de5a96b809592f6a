// The disk list on its own: theme colours, selection, deselection and the
// removal of disks, with the sample plug-ins loaded and the registry filled
// directly. No service runs: the system-disk question finds no answer, as on
// a machine whose service cannot tell it.
#include "appdefs.h"
#include "devicemanager.h"
#include "disklistwidget.h"
#include "disktabwidget.h"
#include "frameimage.h"
#include "pluginmanager.h"
#include "programtree.h"

#include <QDir>
#include <QPluginLoader>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

QObject* plugin(const QString& name)
{
    QPluginLoader* loader = PluginManager::Instance()->getPlugin(name);
    return loader != nullptr ? loader->instance() : nullptr;
}

QStringList calls(const QString& name)
{
    return plugin(name)->property("calls").toStringList();
}

void clearCalls()
{
    for (QPluginLoader* loader : PluginManager::Instance()->allPlugins())
        loader->instance()->setProperty("calls", QStringList());
}

void setBusy(bool busy)
{
    plugin(QStringLiteral("Operation"))->setProperty("busy", busy);
}

void registerDisks(const QStringList& names)
{
    std::vector<DiskInfo> infos;
    for (const QString& name : names) {
        DiskInfo info;
        info.name = name.toStdString();
        infos.push_back(info);
    }
    DeviceManager::Instance()->scanFinish(infos);
}

QStringList selected(const DiskListWidget& list)
{
    QStringList names;
    for (const DiskTabWidget* entry : list.entries())
        if (entry->isSelected())
            names << entry->getDeviceName();
    return names;
}

QStringList names(const DiskListWidget& list)
{
    QStringList result;
    for (const DiskTabWidget* entry : list.entries())
        result << entry->getDeviceName();
    return result;
}

DiskTabWidget* entry(const DiskListWidget& list, const QString& name)
{
    for (DiskTabWidget* e : list.entries())
        if (e->getDeviceName() == name)
            return e;
    return nullptr;
}

void click(DiskTabWidget* entry)
{
    QTest::mouseClick(entry, Qt::LeftButton, Qt::NoModifier, entry->rect().center());
}

QImage backgroundPicture(const FrameImage* frame)
{
    return frame->palette().brush(frame->backgroundRole()).texture().toImage();
}

} // namespace

class TestDiskList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void themeColours_data();
    void themeColours();
    void loadsAllDisksAndSelectsTheFirst();
    void clickMovesTheSelection();
    void clickOnTheSelectedDiskDeselects();
    void aDiskIsListedOnce();
    void removingAnUnselectedDiskIsImmediate();
    void removalsWaitWhileBusy();
    void removingTheLastDiskTellsNoDevice();
    void pictureFollowsTheState();

private:
    QString m_tree;
};

void TestDiskList::initTestCase()
{
    m_tree = QStringLiteral(MORVIK_TREE_DEMO "/files/bin");
    QVERIFY(QDir::setCurrent(m_tree));
    PluginManager::Instance()->loadAllPlugins();
    QCOMPARE(PluginManager::Instance()->allPlugins().size(), 3);
}

void TestDiskList::init()
{
    QVERIFY(QDir::setCurrent(m_tree));
    setBusy(false);
    clearCalls();
}

void TestDiskList::themeColours_data()
{
    QTest::addColumn<QByteArray>("theme");
    QTest::addColumn<int>("normal");
    QTest::addColumn<int>("hover");
    QTest::addColumn<int>("selected");

    QTest::newRow("all three") << QByteArray("x\n/*DiskTabNormal:#102030*/\n/*DiskTabHover:#405060*/\n"
                                             "/*DiskTabSelected:#708090*/\n")
                               << 0x102030 << 0x405060 << 0x708090;
    QTest::newRow("none") << QByteArray("QWidget { color: red; }\n") << 0x383838 << 0xC80F23 << 0xC80F23;
    QTest::newRow("not hexadecimal") << QByteArray("/*DiskTabSelected:#zz*/\n/*DiskTabNormal:#102030*/\n")
                                     << 0x102030 << 0xC80F23 << 0xC80F23;
    QTest::newRow("trailing blank") << QByteArray("/*DiskTabNormal:#102030*/ \n") << 0x383838 << 0xC80F23
                                    << 0xC80F23;
    QTest::newRow("later line wins") << QByteArray("/*DiskTabNormal:#102030*/\n/*DiskTabNormal:#ABCDEF*/\n")
                                     << 0xABCDEF << 0xC80F23 << 0xC80F23;
}

void TestDiskList::themeColours()
{
    QFETCH(QByteArray, theme);
    QFETCH(int, normal);
    QFETCH(int, hover);
    QFETCH(int, selected);
    ProgramTree tree;
    tree.writeTheme(theme);
    DiskListWidget list;
    QCOMPARE(list.normalColor(), normal);
    QCOMPARE(list.hoverColor(), hover);
    QCOMPARE(list.selectedColor(), selected);

    // Entries are painted with them.
    registerDisks({QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb")});
    list.Init();
    QCOMPARE(list.entries().at(0)->palette().color(QPalette::Window), QColor::fromRgb(QRgb(selected)));
    QCOMPARE(list.entries().at(1)->palette().color(QPalette::Window), QColor::fromRgb(QRgb(normal)));
}

void TestDiskList::loadsAllDisksAndSelectsTheFirst()
{
    registerDisks({QStringLiteral("/dev/sdb"), QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdaa")});
    DiskListWidget list;
    QVERIFY(list.entries().isEmpty());
    list.Init();
    QCOMPARE(names(list), QStringList({QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdaa"),
                                       QStringLiteral("/dev/sdb")}));
    QStringList labels;
    for (const DiskTabWidget* e : list.entries())
        labels << e->diskInfo();
    QCOMPARE(labels, QStringList({QStringLiteral("sda"), QStringLiteral("sdaa"), QStringLiteral("sdb")}));
    // No system disk known: the first one is selected and announced once.
    QCOMPARE(selected(list), QStringList{QStringLiteral("/dev/sda")});
    QCOMPARE(calls(QStringLiteral("Identity")), QStringList{QStringLiteral("device:/dev/sda")});
}

void TestDiskList::clickMovesTheSelection()
{
    registerDisks({QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb"), QStringLiteral("/dev/sdc")});
    DiskListWidget list;
    list.Init();
    clearCalls();
    QSignalSpy updates(&list, SIGNAL(updatePluginState(QString)));
    click(entry(list, QStringLiteral("/dev/sdc")));
    QCOMPARE(selected(list), QStringList{QStringLiteral("/dev/sdc")});
    QCOMPARE(updates.count(), 1);
    QCOMPARE(updates.first().first().toString(), QStringLiteral("/dev/sdc"));
    QCOMPARE(calls(QStringLiteral("Health")), QStringList{QStringLiteral("device:/dev/sdc")});
    DiskTabWidget* previous = entry(list, QStringLiteral("/dev/sda"));
    QCOMPARE(previous->palette().color(QPalette::Window), QColor::fromRgb(QRgb(list.normalColor())));
}

void TestDiskList::clickOnTheSelectedDiskDeselects()
{
    registerDisks({QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb")});
    DiskListWidget list;
    list.Init();
    clearCalls();
    for (bool busy : {false, true}) {
        setBusy(busy);
        DiskTabWidget* first = list.entries().first();
        if (!first->isSelected())
            first->setSelected();
        clearCalls();
        click(first);
        QVERIFY(selected(list).isEmpty());
        QCOMPARE(first->palette().color(QPalette::Window), QColor(214, 224, 234));
        QVERIFY(calls(QStringLiteral("Identity")).isEmpty());
    }
}

// A disk announced again (loaded twice, or arrived during the start-up scan
// and then loaded) keeps one entry, and one removal takes it away.
void TestDiskList::aDiskIsListedOnce()
{
    registerDisks({QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb")});
    DiskListWidget list;
    list.addNewTabDisk(QStringLiteral("/dev/sdb"), QString());
    list.Init();
    list.Init();
    QCOMPARE(names(list), QStringList({QStringLiteral("/dev/sdb"), QStringLiteral("/dev/sda")}));
    list.outDisk(QStringLiteral("/dev/sdb"));
    QCOMPARE(names(list), QStringList{QStringLiteral("/dev/sda")});
}

void TestDiskList::removingAnUnselectedDiskIsImmediate()
{
    registerDisks({QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb")});
    DiskListWidget list;
    list.Init();
    setBusy(true);
    clearCalls();
    list.outDisk(QStringLiteral("/dev/sdb"));
    QCOMPARE(names(list), QStringList{QStringLiteral("/dev/sda")});
    QCOMPARE(selected(list), QStringList{QStringLiteral("/dev/sda")});
    // The selected disk stays the current one for the plug-ins.
    QVERIFY(calls(QStringLiteral("Identity")).isEmpty());
    // An unknown disk changes nothing.
    list.outDisk(QStringLiteral("/dev/sdx"));
    QCOMPARE(names(list), QStringList{QStringLiteral("/dev/sda")});
}

// The selected disk waits for the busy plug-in; a disk pulled out meanwhile
// goes at once and does not make the first one forgotten.
void TestDiskList::removalsWaitWhileBusy()
{
    registerDisks({QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb"), QStringLiteral("/dev/sdc")});
    DiskListWidget list;
    list.Init();
    click(entry(list, QStringLiteral("/dev/sdb")));
    setBusy(true);
    clearCalls();
    list.outDisk(QStringLiteral("/dev/sdb"));
    QCOMPARE(calls(QStringLiteral("Identity")), QStringList{QStringLiteral("device:")});
    list.outDisk(QStringLiteral("/dev/sdc"));
    QCOMPARE(names(list), QStringList({QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb")}));
    QTest::qWait(5 * DiskListWidget::kBusyRetryMs);
    QCOMPARE(names(list), QStringList({QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb")}));
    QCOMPARE(list.pendingRemovals(), QStringList{QStringLiteral("/dev/sdb")});

    clearCalls();
    setBusy(false);
    QTRY_COMPARE(names(list), QStringList{QStringLiteral("/dev/sda")});
    QVERIFY(list.pendingRemovals().isEmpty());
    // The remaining disk is clicked for the user, after the removal.
    QTRY_COMPARE(selected(list), QStringList{QStringLiteral("/dev/sda")});
    QCOMPARE(calls(QStringLiteral("Identity")).last(), QStringLiteral("device:/dev/sda"));
}

void TestDiskList::removingTheLastDiskTellsNoDevice()
{
    registerDisks({QStringLiteral("/dev/sda")});
    DiskListWidget list;
    list.Init();
    clearCalls();
    list.outDisk(QStringLiteral("/dev/sda"));
    QVERIFY(list.entries().isEmpty());
    QCOMPARE(calls(QStringLiteral("Identity")), QStringList({QStringLiteral("device:"), QStringLiteral("device:")}));
    QTest::qWait(50);
    QCOMPARE(calls(QStringLiteral("Identity")).size(), 2);
}

void TestDiskList::pictureFollowsTheState()
{
    FrameImage frame;
    const struct {
        FrameImage::Status state;
        QString picture;
    } states[] = {{FrameImage::Hover, gHoverImagePath},
                  {FrameImage::Click, gClickImagePath},
                  {FrameImage::Disable, gDisableImagePath},
                  {FrameImage::Normal, gNormalImagePath}};
    for (const auto& s : states) {
        frame.changeState(s.state);
        QCOMPARE(backgroundPicture(&frame), QPixmap(s.picture).toImage());
        QCOMPARE(frame.size(), QSize(55, 40));
    }
    frame.changeState(static_cast<FrameImage::Status>(7));
    QCOMPARE(backgroundPicture(&frame), QPixmap(gNormalImagePath).toImage());
    frame.setIsSystem(true);
    QCOMPARE(backgroundPicture(&frame), QPixmap(gNormalWinSysPath).toImage());
    frame.enabled(false);
    QVERIFY(!frame.isEnabled());
    QCOMPARE(backgroundPicture(&frame), QPixmap(gDisableWinSysPath).toImage());
}

QTEST_MAIN(TestDiskList)
#include "tst_disklist.moc"
