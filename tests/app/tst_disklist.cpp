// The disk list on its own: theme colours, selection, deselection and the
// removal of disks, with the sample plug-ins loaded and the registry filled
// directly. No service runs and no start-up scan learnt a system disk, as on
// a machine whose service cannot tell it.
#include "appdefs.h"
#include "devicemanager.h"
#include "disklistwidget.h"
#include "disktabwidget.h"
#include "frameimage.h"
#include "pluginmanager.h"
#include "plugintesting.h"
#include "programtree.h"
#include "registry_testing.h"
#include "window_testing.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

void setBusy(bool busy)
{
    // init() sets this back to false, so every test starts with the plug-in idle.
    pluginInstance(QStringLiteral("Operation"))->setProperty("busy", busy);
}

// The registry holds these disks only.
void registerDisks(const QStringList& names)
{
    // Forgetting first matters because scanFinish only adds: otherwise disks from earlier tests
    // would still be listed.
    testing::forgetAllDisks();
    std::vector<DiskInfo> infos;
    for (const QString& name : names) {
        DiskInfo info;
        // Only the name is filled in; every other DiskInfo field keeps its default.
        info.name = name.toStdString();
        infos.push_back(info);
    }
    DeviceManager::Instance()->scanFinish(infos);
}

// The Operation plug-in announces the start or end of work on `device`.
void announceWork(int type, const QString& device)
{
    // invokeMethod returns false when announceFor is missing or its arguments don't match; the
    // QVERIFY then leaves only this helper, and the test goes on.
    QVERIFY(QMetaObject::invokeMethod(pluginInstance(QStringLiteral("Operation")), "announceFor", Q_ARG(int, type),
                                      Q_ARG(QString, device)));
}

void click(DiskTabWidget* entry)
{
    QTest::mouseClick(entry, Qt::LeftButton, Qt::NoModifier, entry->rect().center());
}

QImage backgroundPicture(const FrameImage* frame)
{
    // The picture is read back as the texture of the brush that the palette holds for the frame's
    // background role.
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
    void removalWaitsForTheDiskWorkedOn_data();
    void removalWaitsForTheDiskWorkedOn();
    void removingTheLastDiskTellsNoDevice();
    void pictureFollowsTheState();

private:
    QString m_tree;
};

void TestDiskList::initTestCase()
{
    m_tree = treeBin(QStringLiteral(MORVIK_TREE_DEMO));
    // The demo tree is the working folder before the plug-ins load, and init() sets it again
    // before every test.
    QVERIFY(QDir::setCurrent(m_tree));
    PluginManager::Instance()->loadAllPlugins();
    // Exactly three plug-ins must load; the tests use Operation, Identity and Health by name.
    QCOMPARE(PluginManager::Instance()->allPlugins().size(), 3);
    PluginManager::Instance()->initSignalAndSlot(); // the plug-ins' messages reach the host
}

void TestDiskList::init()
{
    QVERIFY(QDir::setCurrent(m_tree));
    setBusy(false);
    // Recorded plug-in calls are cleared, so each test sees only the calls it causes.
    clearPluginCalls();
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
    // With no markers, every colour keeps its default: normal 0x383838, hover and selected
    // 0xC80F23.
    QTest::newRow("none") << QByteArray("QWidget { color: red; }\n") << 0x383838 << 0xC80F23 << 0xC80F23;
    // A value that is not hexadecimal is skipped on its own: selected keeps its default while
    // normal still takes #102030.
    QTest::newRow("not hexadecimal") << QByteArray("/*DiskTabSelected:#zz*/\n/*DiskTabNormal:#102030*/\n") << 0x102030
                                     << 0xC80F23 << 0xC80F23;
    // A blank after the marker makes the line not count, so all three colours keep their defaults.
    QTest::newRow("trailing blank") << QByteArray("/*DiskTabNormal:#102030*/ \n") << 0x383838 << 0xC80F23 << 0xC80F23;
    // For a repeated marker, the later line decides.
    QTest::newRow("later line wins") << QByteArray("/*DiskTabNormal:#102030*/\n/*DiskTabNormal:#ABCDEF*/\n") << 0xABCDEF
                                     << 0xC80F23 << 0xC80F23;
}

void TestDiskList::themeColours()
{
    QFETCH(QByteArray, theme);
    QFETCH(int, normal);
    QFETCH(int, hover);
    QFETCH(int, selected);
    ProgramTree tree;
    // The theme is written before the list is built, and the colours are compared straight after
    // construction, with no further reading.
    tree.writeTheme(theme);
    DiskListWidget list;
    QCOMPARE(list.normalColor(), normal);
    QCOMPARE(list.hoverColor(), hover);
    QCOMPARE(list.selectedColor(), selected);

    // Entries are painted with them.
    registerDisks({QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb")});
    // Init selects the first entry, so it has the selected colour and the second entry the normal
    // one.
    list.Init();
    QCOMPARE(list.entries().at(0)->palette().color(QPalette::Window), QColor::fromRgb(QRgb(selected)));
    QCOMPARE(list.entries().at(1)->palette().color(QPalette::Window), QColor::fromRgb(QRgb(normal)));
}

void TestDiskList::loadsAllDisksAndSelectsTheFirst()
{
    // Registered out of order, the entries come out sorted by name: sda, then sdaa, then sdb.
    registerDisks({QStringLiteral("/dev/sdb"), QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdaa")});
    DiskListWidget list;
    QVERIFY(list.entries().isEmpty());
    list.Init();
    QCOMPARE(entryNames(&list),
             QStringList({QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdaa"), QStringLiteral("/dev/sdb")}));
    QStringList labels;
    for (const DiskTabWidget* e : list.entries())
        labels << e->diskInfo();
    // Each label is the disk name without its /dev/ folder.
    QCOMPARE(labels, QStringList({QStringLiteral("sda"), QStringLiteral("sdaa"), QStringLiteral("sdb")}));
    // No system disk known: the first one is selected and announced once.
    QCOMPARE(selectedEntries(&list), QStringList{QStringLiteral("/dev/sda")});
    QCOMPARE(pluginCalls(QStringLiteral("Identity")), QStringList{QStringLiteral("device:/dev/sda")});
}

void TestDiskList::clickMovesTheSelection()
{
    registerDisks({QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb"), QStringLiteral("/dev/sdc")});
    DiskListWidget list;
    list.Init();
    // Calls caused by Init's own selection are cleared, so only the click's effects are counted.
    clearPluginCalls();
    QSignalSpy updates(&list, SIGNAL(updatePluginState(QString)));
    click(entryOf(&list, QStringLiteral("/dev/sdc")));
    QCOMPARE(selectedEntries(&list), QStringList{QStringLiteral("/dev/sdc")});
    // One click emits updatePluginState exactly once, with the new disk's name, and Health is told
    // the same disk.
    QCOMPARE(updates.count(), 1);
    QCOMPARE(updates.first().first().toString(), QStringLiteral("/dev/sdc"));
    QCOMPARE(pluginCalls(QStringLiteral("Health")), QStringList{QStringLiteral("device:/dev/sdc")});
    DiskTabWidget* previous = entryOf(&list, QStringLiteral("/dev/sda"));
    QCOMPARE(previous->palette().color(QPalette::Window), QColor::fromRgb(QRgb(list.normalColor())));
}

void TestDiskList::clickOnTheSelectedDiskDeselects()
{
    registerDisks({QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb")});
    DiskListWidget list;
    list.Init();
    clearPluginCalls();
    // Deselection is checked both idle and busy; neither case tells Identity anything.
    for (bool busy : {false, true}) {
        setBusy(busy);
        DiskTabWidget* first = list.entries().first();
        // After the first pass the entry is deselected, so the busy pass selects it again before
        // clicking.
        if (!first->isSelected())
            first->setSelected();
        clearPluginCalls();
        click(first);
        QVERIFY(selectedEntries(&list).isEmpty());
        // A deselected entry takes this fixed colour, not the theme's normal colour.
        QCOMPARE(first->palette().color(QPalette::Window), QColor(214, 224, 234));
        QVERIFY(pluginCalls(QStringLiteral("Identity")).isEmpty());
    }
}

// A disk announced again (loaded twice, or arrived during the start-up scan
// and then loaded) keeps one entry, and one removal takes it away.
void TestDiskList::aDiskIsListedOnce()
{
    registerDisks({QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb")});
    DiskListWidget list;
    // addNewTabDisk runs before Init, and Init runs twice: sdb stays first, and sda is added once
    // after it.
    list.addNewTabDisk(QStringLiteral("/dev/sdb"), QString());
    list.Init();
    list.Init();
    QCOMPARE(entryNames(&list), QStringList({QStringLiteral("/dev/sdb"), QStringLiteral("/dev/sda")}));
    list.outDisk(QStringLiteral("/dev/sdb"));
    QCOMPARE(entryNames(&list), QStringList{QStringLiteral("/dev/sda")});
}

void TestDiskList::removingAnUnselectedDiskIsImmediate()
{
    registerDisks({QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb")});
    DiskListWidget list;
    list.Init();
    // Being busy does not delay removing a disk that is not selected.
    setBusy(true);
    clearPluginCalls();
    list.outDisk(QStringLiteral("/dev/sdb"));
    QCOMPARE(entryNames(&list), QStringList{QStringLiteral("/dev/sda")});
    QCOMPARE(selectedEntries(&list), QStringList{QStringLiteral("/dev/sda")});
    // The selected disk stays the current one for the plug-ins.
    QVERIFY(pluginCalls(QStringLiteral("Identity")).isEmpty());
    // An unknown disk changes nothing.
    list.outDisk(QStringLiteral("/dev/sdx"));
    QCOMPARE(entryNames(&list), QStringList{QStringLiteral("/dev/sda")});
}

// The selected disk waits for the busy plug-in; a disk pulled out meanwhile
// goes at once and does not make the first one forgotten.
void TestDiskList::removalsWaitWhileBusy()
{
    registerDisks({QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb"), QStringLiteral("/dev/sdc")});
    DiskListWidget list;
    list.Init();
    // sdb is selected first, so it is the disk held while the plug-in is busy.
    click(entryOf(&list, QStringLiteral("/dev/sdb")));
    setBusy(true);
    clearPluginCalls();
    list.outDisk(QStringLiteral("/dev/sdb"));
    // Removing the selected disk while busy tells Identity an empty device at once, yet its entry
    // stays.
    QCOMPARE(pluginCalls(QStringLiteral("Identity")), QStringList{QStringLiteral("device:")});
    // sdc is not selected, so it goes at once without touching sdb's pending removal.
    list.outDisk(QStringLiteral("/dev/sdc"));
    QCOMPARE(entryNames(&list), QStringList({QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb")}));
    // After five retry periods, sdb and its pending removal are both still there: the retries keep
    // waiting while busy.
    QTest::qWait(5 * DiskListWidget::kBusyRetryMs);
    QCOMPARE(entryNames(&list), QStringList({QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb")}));
    QCOMPARE(list.pendingRemovals(), QStringList{QStringLiteral("/dev/sdb")});

    clearPluginCalls();
    setBusy(false);
    // QTRY polls, because the removal happens on a retry after busy ends, not at setBusy itself.
    QTRY_COMPARE(entryNames(&list), QStringList{QStringLiteral("/dev/sda")});
    QVERIFY(list.pendingRemovals().isEmpty());
    // The remaining disk is clicked for the user, after the removal.
    QTRY_COMPARE(selectedEntries(&list), QStringList{QStringLiteral("/dev/sda")});
    // Only the last call is checked, since other Identity calls may come before it.
    QCOMPARE(pluginCalls(QStringLiteral("Identity")).last(), QStringLiteral("device:/dev/sda"));
}

// A plug-in's work holds the removal of the disk its messages name, and of
// no other disk; a plug-in that announces nothing holds the selected disk.
void TestDiskList::removalWaitsForTheDiskWorkedOn_data()
{
    QTest::addColumn<QString>("workOn"); // empty: the plug-in is busy without announcing a disk
    QTest::addColumn<QString>("removed");
    QTest::addColumn<bool>("waits");

    const QString sda = QStringLiteral("/dev/sda"); // the selected disk
    const QString sdb = QStringLiteral("/dev/sdb");
    QTest::newRow("the selected disk worked on waits") << sda << sda << true;
    QTest::newRow("an unselected disk worked on waits") << sdb << sdb << true;
    QTest::newRow("the selected disk goes while another one is worked on") << sdb << sda << false;
    // sdc is neither selected nor worked on, so it goes at once while sda is being worked on.
    QTest::newRow("an unselected disk goes while another one is worked on")
        << sda << QStringLiteral("/dev/sdc") << false;
    QTest::newRow("the selected disk waits for a plug-in busy without a message") << QString() << sda << true;
}

void TestDiskList::removalWaitsForTheDiskWorkedOn()
{
    QFETCH(QString, workOn);
    QFETCH(QString, removed);
    QFETCH(bool, waits);
    registerDisks({QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb"), QStringLiteral("/dev/sdc")});
    DiskListWidget list;
    list.Init();
    QCOMPARE(selectedEntries(&list), QStringList{QStringLiteral("/dev/sda")});
    // The plug-in is busy either through its property alone or by announcing work on one disk.
    if (workOn.isEmpty())
        setBusy(true);
    else
        announceWork(kPluginOperationStarted, workOn);

    list.outDisk(removed);
    // A removal that waits keeps its entry and stays in pendingRemovals; one that doesn't is gone
    // from both.
    QCOMPARE(entryOf(&list, removed) != nullptr, waits);
    QCOMPARE(list.pendingRemovals().contains(removed), waits);
    QTest::qWait(3 * DiskListWidget::kBusyRetryMs);
    QCOMPARE(entryOf(&list, removed) != nullptr, waits);

    // The work ends: a waiting removal goes through.
    if (workOn.isEmpty())
        setBusy(false);
    else
        announceWork(kPluginOperationFinished, workOn);
    QTRY_VERIFY(entryOf(&list, removed) == nullptr);
    QVERIFY(list.pendingRemovals().isEmpty());
    // Three disks minus the one removed leaves two, whichever case ran.
    QCOMPARE(list.entries().size(), 2);
}

void TestDiskList::removingTheLastDiskTellsNoDevice()
{
    registerDisks({QStringLiteral("/dev/sda")});
    DiskListWidget list;
    list.Init();
    clearPluginCalls();
    list.outDisk(QStringLiteral("/dev/sda"));
    QVERIFY(list.entries().isEmpty());
    // Removing the only disk tells Identity an empty device twice.
    QCOMPARE(pluginCalls(QStringLiteral("Identity")),
             QStringList({QStringLiteral("device:"), QStringLiteral("device:")}));
    // After 50 ms the count is still two, so no later retry adds another call.
    QTest::qWait(50);
    QCOMPARE(pluginCalls(QStringLiteral("Identity")).size(), 2);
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
        // Every state keeps the frame at 55 by 40.
        QCOMPARE(frame.size(), QSize(55, 40));
    }
    // A value outside the listed states falls back to the normal picture.
    frame.changeState(static_cast<FrameImage::Status>(7));
    QCOMPARE(backgroundPicture(&frame), QPixmap(gNormalImagePath).toImage());
    frame.setIsSystem(true);
    // The system flag alone switches to the system disk's picture; disabling then gives the
    // disabled system picture.
    QCOMPARE(backgroundPicture(&frame), QPixmap(gNormalWinSysPath).toImage());
    frame.enabled(false);
    QVERIFY(!frame.isEnabled());
    QCOMPARE(backgroundPicture(&frame), QPixmap(gDisableWinSysPath).toImage());
}

QTEST_MAIN(TestDiskList)
#include "tst_disklist.moc"
