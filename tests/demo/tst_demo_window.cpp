// The main window built in the test process, with the sample plug-ins, the
// real service on a private bus and simulated drives: /dev/sda is the system
// disk, /dev/sdb has worn down to its life threshold, /dev/sdc belongs to the
// SATA2 line that the Health plug-in does not serve.
#include "basetitlebar.h"
#include "devicemanager.h"
#include "languagesetting.h"
#include "machine.h"
#include "mainwindow.h"
#include "mythread.h"
#include "plugintesting.h"
#include "thread.h"
#include "window_testing.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QSettings>
#include <QTextBrowser>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <memory>

namespace {

// Budget for waits that hang on the first scan of the service or the first check of the life
// monitor; waits on events that come later in the run get 10 seconds.
const int kStartTimeoutMs = 30000;

// Copies the monitor's list and searches it for an exact match, so the name must be the full path
// such as "/dev/sda"; the short "sda" would never match.
bool watches(Mythread* monitor, const QString& name)
{
    const std::vector<QString> devices = monitor->getDevices();
    return std::find(devices.begin(), devices.end(), name) != devices.end();
}

} // namespace

// Receives the pages the desktop's default browser would open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // Every URL handed to the desktop's opener while the recorder is installed, in the order they
    // came.
    QList<QUrl> urls;

public slots:
    // Slot that Qt calls by name after QDesktopServices::setUrlHandler; the URL is recorded
    // instead of being opened.
    void open(const QUrl& url) { urls << url; }
};

// One machine and one window serve every test function, so state carries from one test to the
// next: the warned disk, the selected disk, the current tab and the hot-plug names already used.
class TestDemoWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test function; a failure here skips all of them.
    void initTestCase();
    void cleanupTestCase();
    // Runs before each test function, so each one sees only the plug-in calls made during its own
    // run.
    void init();

    // Qt Test runs these in declaration order, and several rely on it: the warning test needs the
    // monitor's first check, and the hot-plug tests expect the Operation tab that toggleOperation
    // left current. The last test pulls out every disk, so it has to stay last.
    void windowIsFixedAndFrameless();
    void startupSelectsTheSystemDisk();
    void lifeWarningBlinksUntilRestored();
    void entriesTellTheDiskAndMarkTheWorn();
    void warningAnswersDecideTheWatch();
    void tabsFollowTheSelectedDisk();
    void clickingTheSelectedDiskDeselectsIt();
    void busyPluginHoldsTheSelection();
    void hotPlugAddsAndRemovesTheDisk();
    void diskPulledOutAtOnceLeavesNoTrace();
    void removingTheSelectedDiskWaitsForTheBusyPlugin();
    void selectedDiskBackBeforeItsRemovalStays();
    void languageSwitchRetitles();
    void closeButtonOnlyHides();
    void helpOpensThePageWithoutWaiting();
    void helpWithoutTheBrowserShowsItsOwnWindow();
    void aboutShowsTheVersion();
    void draggingMovesTheWindow();
    void firstArrivalInAnEmptyListIsSelected();

private:
    // Looked up by object name on each call, so it always reaches the widget the window holds at
    // that moment.
    DiskListWidget* diskList() const { return m_window->findChild<DiskListWidget*>(QStringLiteral("diskWidget")); }
    QTabWidget* tabs() const { return m_window->findChild<QTabWidget*>(QStringLiteral("tabMainWidget")); }
    QStringList tabTitles() const;
    // Presses and releases the left button at the centre of the entry whose full device path is
    // given. A failed QVERIFY returns only from this helper; the calling test goes on, already
    // marked as failed.
    void click(const QString& disk);
    void toggleOperation();

    // Simulated drives and the service on the private bus; it is destroyed after the window.
    std::unique_ptr<testing::Machine> m_machine;
    std::unique_ptr<MainWindow> m_window;
    // Temporary directory that holds this run's QSettings, so the saved language never touches the
    // user's own settings.
    QTemporaryDir m_config;
};

void TestDemoWindow::initTestCase()
{
    m_machine.reset(new testing::Machine);
    // Each add returns false on failure, and error() supplies the reason printed with the failed
    // check.
    QVERIFY2(m_machine->addDriveFile(QStringLiteral("sda"), QStringLiteral("system.drive")),
             qPrintable(m_machine->error()));
    QVERIFY2(m_machine->addDriveFile(QStringLiteral("sdb"), QStringLiteral("worn-at-threshold.drive")),
             qPrintable(m_machine->error()));
    QVERIFY2(m_machine->addDriveFile(QStringLiteral("sdc"), QStringLiteral("gen2.drive")),
             qPrintable(m_machine->error()));
    // Marks sda as the system disk; the startup selection and isSystem() on the entry's picture
    // both follow from this.
    QVERIFY2(m_machine->setSystemDisk(QStringLiteral("sda")), qPrintable(m_machine->error()));
    QVERIFY2(m_machine->start(), qPrintable(m_machine->error()));
    // Before the client library's first call: the window reaches this bus.
    m_machine->useAsSystemBus();
    // Set before the window is built, so anything the window reads relative to the working
    // directory comes from the demo tree.
    QVERIFY(QDir::setCurrent(treeBin(QStringLiteral(MORVIK_TREE_DEMO))));
    // The window starts in Chinese whatever the locale of the test run, and
    // the language chosen here stays out of the settings of the user.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    // Called after QSettings::setPath, so the Chinese choice is written into m_config; in the
    // other order it would land in the user's settings.
    saveLanguage(UiLanguage::Chinese);
    // The desktop of these tests has a system tray (the offscreen platform
    // shows none).
    MainWindow::setSystemTrayProbe([] { return true; });

    // Built only after the tray probe and the language are in place, so construction already sees
    // both.
    m_window.reset(new MainWindow);
    m_window->show();
    // Shown before init, and the disk list fills in asynchronously afterwards, hence the wait that
    // follows.
    m_window->init();
    // One entry per simulated drive: sda, sdb and sdc.
    QTRY_COMPARE_WITH_TIMEOUT(diskList()->entries().size(), 3, kStartTimeoutMs);
}

void TestDemoWindow::cleanupTestCase()
{
    // Closing from the tray ends the event loop; then main destroys the
    // window, which must end its threads at once (the monitor sleeps for
    // 100000 seconds between its checks).
    QElapsedTimer timer;
    // The timer measures only the window's destruction.
    timer.start();
    m_window.reset();
    // Ten seconds against a 100000-second sleep: the monitor's thread has to be woken to end, not
    // left to finish its sleep.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    // Destroyed after the window, so the bus and the service are still up while the window's
    // threads end.
    m_machine.reset();
}

void TestDemoWindow::init()
{
    clearPluginCalls();
}

QStringList TestDemoWindow::tabTitles() const
{
    QStringList titles;
    // Calls tabs() on every pass, so each index is read from the current tab widget.
    for (int i = 0; i < tabs()->count(); ++i)
        titles << tabs()->tabText(i);
    return titles;
}

void TestDemoWindow::click(const QString& disk)
{
    // entryOf gives null for a disk that is not listed; the failure message names the disk.
    DiskTabWidget* entry = entryOf(diskList(), disk);
    QVERIFY2(entry != nullptr, qPrintable(disk));
    // rect() is in the entry's own coordinates, so its centre is a point inside the entry.
    QTest::mouseClick(entry, Qt::LeftButton, Qt::NoModifier, entry->rect().center());
}

// The Operation plug-in's button starts or ends its operation on the disk.
void TestDemoWindow::toggleOperation()
{
    auto* button =
        pluginInstance(QStringLiteral("Operation"))->findChild<QPushButton*>(QStringLiteral("operationButton"));
    QVERIFY(button != nullptr);
    // The Operation tab is made current before the click and remains current afterwards; the
    // hot-plug test later relies on this when it reads the removal call from
    // tabs()->currentWidget().
    tabs()->setCurrentWidget(qobject_cast<QWidget*>(pluginInstance(QStringLiteral("Operation"))));
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestDemoWindow::windowIsFixedAndFrameless()
{
    // Equal minimum and maximum sizes pin the window at 850×583.
    QCOMPARE(m_window->minimumSize(), QSize(850, 583));
    QCOMPARE(m_window->maximumSize(), QSize(850, 583));
    QVERIFY(m_window->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Morvik"));
    QCOMPARE(diskList()->height(), 50);
}

void TestDemoWindow::startupSelectsTheSystemDisk()
{
    const DiskListWidget* list = diskList();
    // Entries are named by full device path and listed in drive order.
    QCOMPARE(entryNames(list),
             QStringList({QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb"), QStringLiteral("/dev/sdc")}));
    QStringList labels;
    for (const DiskTabWidget* entry : list->entries())
        labels << entry->diskInfo();
    // The label text is the short name, without "/dev/".
    QCOMPARE(labels, QStringList({QStringLiteral("sda"), QStringLiteral("sdb"), QStringLiteral("sdc")}));
    QCOMPARE(selectedEntries(list), QStringList{QStringLiteral("/dev/sda")});
    // The selected entry's background has to differ from that of the unselected sdb.
    QCOMPARE(entryBackground(entryOf(list, QStringLiteral("/dev/sda"))), QColor(0xC80F23));
    QCOMPARE(entryBackground(entryOf(list, QStringLiteral("/dev/sdb"))), QColor(0x30343D));
    // Only the disk passed to setSystemDisk carries the system mark.
    QVERIFY(entryOf(list, QStringLiteral("/dev/sda"))->frameImage()->isSystem());
    QVERIFY(!entryOf(list, QStringLiteral("/dev/sdb"))->frameImage()->isSystem());

    // One tab per plug-in in serial order ("10" before "7"), in Chinese.
    QCOMPARE(tabTitles(),
             QStringList({QString::fromUtf8("健康状况"), QString::fromUtf8("磁盘信息"), QString::fromUtf8("操作")}));
    // Every tab is enabled because each plug-in serves the system disk.
    for (int i = 0; i < tabs()->count(); ++i)
        QVERIFY(tabs()->isTabEnabled(i));
    // The plug-ins learnt the system disk as the current one, and read its identity.
    const QString shown =
        pluginInstance(QStringLiteral("Identity"))->findChild<QLabel*>(QStringLiteral("deviceLabel"))->text();
    // Model and serial as read from system.drive through the service.
    QVERIFY2(shown.contains(QStringLiteral("VELTA SSD 512G")) && shown.contains(QStringLiteral("VLT5120A00003001")),
             qPrintable(shown));
    QVERIFY(watches(m_window->lifeThread(), QStringLiteral("/dev/sda")));
    // The window's threshold and the monitor's life value have to agree; at this value, sdb counts
    // as worn.
    QCOMPARE(m_window->lifeThreshold(), 10);
    QCOMPARE(m_window->lifeThread()->getLifeValue(), 10);
}

void TestDemoWindow::lifeWarningBlinksUntilRestored()
{
    // Up to 30 seconds for the monitor's first check to find sdb at the threshold and start the
    // blinking.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->blinkTimer()->isActive(), kStartTimeoutMs);
    QCOMPARE(m_window->blinkTimer()->interval(), 1000);
    // Only sdb is pending; sda is above the threshold.
    QCOMPARE(m_window->pendingWarnings(), std::vector<QString>{QStringLiteral("/dev/sdb")});
    // Checking stays off while a warning waits for its answer, and comes back on once it is
    // answered (checked below).
    QVERIFY(!m_window->lifeThread()->getCheckEnabled());

    // The tray icon alternates between the picture and none, every second.
    QSystemTrayIcon* tray = m_window->trayIcon();
    QVERIFY(tray != nullptr);
    // One entry per change of the icon's visibility; samples taken every 50 ms that repeat the
    // last state are dropped.
    QList<bool> states;
    QElapsedTimer timer;
    timer.start();
    // Counted as a difference, so ticks that happened while waiting for the timer to start do not
    // count.
    const quint64 blinksBefore = m_window->blinkCount();
    while (timer.elapsed() < 3200) {
        const bool shown = !tray->icon().isNull();
        if (states.isEmpty() || states.last() != shown)
            states << shown;
        QTest::qWait(50);
    }
    const quint64 blinks = m_window->blinkCount() - blinksBefore;
    // In 3200 ms at a 1000 ms interval, three or four ticks are due depending on phase; the lower
    // bound of 2 allows for a late timer.
    QVERIFY2(blinks >= 2 && blinks <= 4, qPrintable(QString::number(blinks)));
    // At least three states means at least two switches, e.g. shown, hidden, shown.
    QVERIFY2(states.size() >= 3, qPrintable(QString::number(states.size())));

    // Back from the tray: blinking stops, one box names the worn disk.
    BoxAnswer answer(QMessageBox::Ignore);
    // The signal is emitted just as the tray emits it on a double click.
    emit tray->activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(answer.seen());
    QCOMPARE(answer.boxes(), 1);
    QCOMPARE(answer.title(), QString::fromUtf8("警告"));
    QCOMPARE(answer.text(), QString::fromUtf8("sdb 寿命值异常"));
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_window->blinkTimer()->isActive());
    QVERIFY(!tray->icon().isNull());
    // Answering empties the pending list, so the next activation shows nothing.
    QVERIFY(m_window->pendingWarnings().empty());
    // Ignored: no longer watched; checking goes on for the others.
    QVERIFY(!watches(m_window->lifeThread(), QStringLiteral("/dev/sdb")));
    QVERIFY(watches(m_window->lifeThread(), QStringLiteral("/dev/sda")));
    // Checking resumes for the remaining watched disks once the box is answered.
    QVERIFY(m_window->lifeThread()->getCheckEnabled());

    // The next activation has nothing to show.
    BoxAnswer none(QMessageBox::Ok);
    emit tray->activated(QSystemTrayIcon::Trigger);
    // 300 ms leaves room for a box to appear if one were posted.
    QTest::qWait(300);
    QVERIFY(!none.seen());
}

void TestDemoWindow::entriesTellTheDiskAndMarkTheWorn()
{
    const DiskListWidget* list = diskList();
    // The mark stays after the warning was answered.
    QTRY_VERIFY_WITH_TIMEOUT(entryOf(list, QStringLiteral("/dev/sdb"))->worn(), kStartTimeoutMs);
    for (DiskTabWidget* entry : list->entries()) {
        // The name is drawn clear of the picture.
        const QLabel* name = entry->findChild<QLabel*>(QStringLiteral("labelDiskInfo"));
        QVERIFY(name != nullptr);
        // The name label must not overlap the picture and must lie inside the entry.
        QVERIFY2(!name->geometry().intersects(entry->frameImage()->geometry()), qPrintable(entry->getDeviceName()));
        QVERIFY(entry->rect().contains(name->geometry()));
        // Only sdb is marked worn.
        QCOMPARE(entry->worn(), entry->getDeviceName() == QStringLiteral("/dev/sdb"));
    }
    // 1,000,215,216 sectors of 512 bytes.
    QCOMPARE(entryOf(list, QStringLiteral("/dev/sda"))->detailsText(),
             QStringLiteral("VELTA SSD 512G\n512.11GB(1000) / 476.94GB\n/dev/sda"));
    // For sda above: 1,000,215,216 × 512 = 512,110,190,592 bytes, which gives 512.11 when divided
    // by 1000³ and 476.94 when divided by 1024³. For sdb, only the model at the start and the worn
    // line at the end are pinned.
    const QString worn = entryOf(list, QStringLiteral("/dev/sdb"))->detailsText();
    QVERIFY2(worn.startsWith(QStringLiteral("VELTA SSD 256G\n")), qPrintable(worn));
    // Translated in the DiskTabWidget context, so the expected line matches in whichever language
    // is current.
    QVERIFY2(worn.endsWith(QStringLiteral("/dev/sdb\n") + DiskTabWidget::tr("Worn down to its life threshold")),
             qPrintable(worn));
}

void TestDemoWindow::warningAnswersDecideTheWatch()
{
    Mythread* monitor = m_window->lifeThread();
    {
        // Ok keeps (here: puts back) the disk on the watch list.
        BoxAnswer answer(QMessageBox::Ok);
        // Called directly, and the box is answered before the call returns. Ok puts sdb back on
        // the watch list, from which Ignore had removed it earlier.
        m_window->dealLifeWarning({QStringLiteral("/dev/sdb")});
        QCOMPARE(answer.boxes(), 1);
        QVERIFY(watches(monitor, QStringLiteral("/dev/sdb")));
    }
    {
        // Closing the box without a button keeps it too.
        BoxAnswer answer(QMessageBox::NoButton);
        m_window->dealLifeWarning({QStringLiteral("/dev/sdb")});
        QCOMPARE(answer.boxes(), 1);
        QVERIFY(watches(monitor, QStringLiteral("/dev/sdb")));
    }
    {
        // One box per warned disk that is still registered, in order.
        BoxAnswer answer(QMessageBox::Ok);
        // Checking is switched off first so the test can see dealLifeWarning turn it back on.
        monitor->setCheckEnabled(false);
        // /dev/sdz is not registered and is skipped without a box, which leaves exactly one box,
        // for sdc.
        m_window->dealLifeWarning({QStringLiteral("/dev/sdz"), QStringLiteral("/dev/sdc")});
        QCOMPARE(answer.boxes(), 1);
        QCOMPARE(answer.text(), QString::fromUtf8("sdc 寿命值异常"));
        QVERIFY(monitor->getCheckEnabled());
    }
    {
        BoxAnswer answer(QMessageBox::Ok);
        monitor->setCheckEnabled(false);
        // A list with no registered disk shows nothing, yet checking is still re-enabled; the 100
        // ms wait gives a posted box time to appear.
        m_window->dealLifeWarning({QStringLiteral("/dev/sdz")});
        QTest::qWait(100);
        QVERIFY(!answer.seen());
        QVERIFY(monitor->getCheckEnabled());
    }
}

void TestDemoWindow::tabsFollowTheSelectedDisk()
{
    // Health is made current to see what happens when the current tab's plug-in cannot serve the
    // new disk.
    QWidget* health = qobject_cast<QWidget*>(pluginInstance(QStringLiteral("Health")));
    tabs()->setCurrentWidget(health);
    const int healthTab = tabs()->indexOf(health);
    // Index 0, following the serial order of the plug-ins.
    QCOMPARE(healthTab, 0);

    // sdc belongs to the SATA2 line, which Health does not serve.
    click(QStringLiteral("/dev/sdc"));
    QCOMPARE(selectedEntries(diskList()), QStringList{QStringLiteral("/dev/sdc")});
    QVERIFY(!tabs()->isTabEnabled(healthTab));
    QVERIFY(!health->isEnabled());
    // The disabled plug-in gets this style sheet for its tab text.
    QCOMPARE(health->styleSheet(), QStringLiteral("QTabBar::tab{color:black}"));
    QVERIFY(tabs()->isTabEnabled(1));
    QVERIFY(tabs()->isTabEnabled(2));
    // The current tab's plug-in does not apply: the first one that does is selected.
    QVERIFY(pluginCalls(QStringLiteral("Identity")).contains(QStringLiteral("selected:true")));
    QVERIFY(!pluginCalls(QStringLiteral("Operation")).contains(QStringLiteral("selected:true")));
    // Health is still told the new current disk even though it is disabled.
    QVERIFY(pluginCalls(QStringLiteral("Health")).contains(QStringLiteral("device:/dev/sdc")));
    const QString shown =
        pluginInstance(QStringLiteral("Identity"))->findChild<QLabel*>(QStringLiteral("deviceLabel"))->text();
    QVERIFY2(shown.contains(QStringLiteral("VELTA-SATA2-07")), qPrintable(shown));

    // Back to sda, which enables Health again and leaves sda selected for the tests that follow.
    click(QStringLiteral("/dev/sda"));
    QCOMPARE(selectedEntries(diskList()), QStringList{QStringLiteral("/dev/sda")});
    QVERIFY(tabs()->isTabEnabled(healthTab));
    QVERIFY(health->isEnabled());
}

void TestDemoWindow::clickingTheSelectedDiskDeselectsIt()
{
    // sda is already selected, so this click deselects it.
    click(QStringLiteral("/dev/sda"));
    QVERIFY(selectedEntries(diskList()).isEmpty());
    // The deselected background differs from both the selected and the unselected colours checked
    // at startup.
    QCOMPARE(entryBackground(entryOf(diskList(), QStringLiteral("/dev/sda"))), QColor(214, 224, 234));
    QVERIFY(pluginLog().isEmpty()); // the plug-ins are not told

    // A second click selects sda again and tells the plug-ins.
    click(QStringLiteral("/dev/sda"));
    QCOMPARE(selectedEntries(diskList()), QStringList{QStringLiteral("/dev/sda")});
    QVERIFY(pluginCalls(QStringLiteral("Identity")).contains(QStringLiteral("device:/dev/sda")));
}

void TestDemoWindow::busyPluginHoldsTheSelection()
{
    // Starts the operation on sda, which makes the plug-in manager report the device as busy.
    toggleOperation();
    QVERIFY(PluginManager::Instance()->deviceBusy());
    // The operation's start reached every plug-in.
    QCOMPARE(pluginCalls(QStringLiteral("Identity")),
             QStringList{QStringLiteral("recMsg:Operation:EveryPlugins:1:/dev/sda")});
    // Cleared so that only the calls caused by the refused click are checked.
    clearPluginCalls();

    {
        BoxAnswer answer(QMessageBox::Ok);
        // While busy, a click on another disk is answered with a box instead of a change of
        // selection.
        click(QStringLiteral("/dev/sdb"));
        QVERIFY(answer.seen());
        QCOMPARE(answer.title(), QString::fromUtf8("提示"));
        QCOMPARE(answer.text(), QString::fromUtf8("当前操作尚未完成"));
    }
    // The selection stays on sda, and no plug-in is called.
    QCOMPARE(selectedEntries(diskList()), QStringList{QStringLiteral("/dev/sda")});
    QVERIFY(pluginLog().isEmpty());

    // The second toggle ends the operation and releases the selection.
    toggleOperation();
    QVERIFY(!PluginManager::Instance()->deviceBusy());
    click(QStringLiteral("/dev/sdb"));
    QCOMPARE(selectedEntries(diskList()), QStringList{QStringLiteral("/dev/sdb")});
    // Leaves sda selected for the tests that follow.
    click(QStringLiteral("/dev/sda"));
}

void TestDemoWindow::hotPlugAddsAndRemovesTheDisk()
{
    QVERIFY2(m_machine->plugIn(QStringLiteral("sdd"), QStringLiteral("spare.drive")), qPrintable(m_machine->error()));
    QTRY_COMPARE_WITH_TIMEOUT(diskList()->entries().size(), 4, 10000);
    // A newly arrived disk is appended at the end of the list.
    QCOMPARE(entryNames(diskList()).last(), QStringLiteral("/dev/sdd"));
    QCOMPARE(diskList()->entries().last()->diskInfo(), QStringLiteral("sdd"));
    // An arrival does not move the selection away from sda.
    QCOMPARE(selectedEntries(diskList()), QStringList{QStringLiteral("/dev/sda")});
    // Registration in DeviceManager can lag behind the list entry, hence its own wait.
    QTRY_VERIFY_WITH_TIMEOUT(DeviceManager::Instance()->getDevice(QStringLiteral("/dev/sdd")) != nullptr, 10000);
    QCOMPARE(DeviceManager::Instance()->getDevice(QStringLiteral("/dev/sdd"))->modelNmber().trimmed(),
             QStringLiteral("VELTA SSD 1T"));
    QVERIFY(watches(m_window->lifeThread(), QStringLiteral("/dev/sdd")));

    clearPluginCalls();
    // sdd is pulled out while it is neither selected nor busy, so it should go without delay.
    QVERIFY(m_machine->pullOut(QStringLiteral("sdd")));
    QTRY_COMPARE_WITH_TIMEOUT(diskList()->entries().size(), 3, 10000);
    QVERIFY(entryOf(diskList(), QStringLiteral("/dev/sdd")) == nullptr);
    QVERIFY(DeviceManager::Instance()->getDevice(QStringLiteral("/dev/sdd")) == nullptr);
    QVERIFY(!watches(m_window->lifeThread(), QStringLiteral("/dev/sdd")));
    // The current tab is still the Operation plug-in, left there by toggleOperation; that is the
    // plug-in whose "calls" are read.
    auto* current = qobject_cast<IPlugin*>(tabs()->currentWidget());
    QVERIFY(current != nullptr);
    QVERIFY(qobject_cast<QObject*>(tabs()->currentWidget())
                ->property("calls")
                .toStringList()
                .contains(QStringLiteral("remove:/dev/sdd")));
    // Removing a disk that was not selected leaves the selection and the plug-ins' current disk as
    // they were.
    QCOMPARE(selectedEntries(diskList()), QStringList{QStringLiteral("/dev/sda")});
    // The disk that left was not the selected one: the current disk stays.
    for (const QString& call : pluginCalls(QStringLiteral("Identity")))
        QVERIFY2(!call.startsWith(QStringLiteral("device:")), qPrintable(call));
}

// Out again before its arrival scan has read it: the scan must not register
// it after its removal.
void TestDemoWindow::diskPulledOutAtOnceLeavesNoTrace()
{
    QVERIFY2(m_machine->plugIn(QStringLiteral("sdg"), QStringLiteral("spare.drive")), qPrintable(m_machine->error()));
    // Pulled out straight after plugging in, before the arrival scan could have finished.
    QVERIFY(m_machine->pullOut(QStringLiteral("sdg")));
    // The watch list is back to three names and sdg is not among them.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->lifeThread()->getDevices().size() == 3
                                 && !watches(m_window->lifeThread(), QStringLiteral("/dev/sdg")),
                             10000);
    // An extra second gives a late arrival scan time to register sdg, if it were going to.
    QTest::qWait(1000);
    QVERIFY(entryOf(diskList(), QStringLiteral("/dev/sdg")) == nullptr);
    QVERIFY(DeviceManager::Instance()->getDevice(QStringLiteral("/dev/sdg")) == nullptr);
}

void TestDemoWindow::removingTheSelectedDiskWaitsForTheBusyPlugin()
{
    // Another drive: a testbed name is used once.
    QVERIFY2(m_machine->plugIn(QStringLiteral("sde"), QStringLiteral("spare.drive")), qPrintable(m_machine->error()));
    QTRY_COMPARE_WITH_TIMEOUT(diskList()->entries().size(), 4, 10000);
    click(QStringLiteral("/dev/sde"));
    QCOMPARE(selectedEntries(diskList()), QStringList{QStringLiteral("/dev/sde")});
    // Starts the operation on sde, so its removal has to wait for the plug-in.
    toggleOperation();
    clearPluginCalls();

    QVERIFY(m_machine->pullOut(QStringLiteral("sde")));
    // The removal is held as pending; after 500 ms more, the entry is still listed.
    QTRY_VERIFY_WITH_TIMEOUT(diskList()->pendingRemovals().contains(QStringLiteral("/dev/sde")), 10000);
    QTest::qWait(500);
    QVERIFY(entryOf(diskList(), QStringLiteral("/dev/sde")) != nullptr);

    toggleOperation(); // the operation ends: the removal goes through
    // Once the plug-in is no longer busy, the pending removal goes through.
    QTRY_COMPARE_WITH_TIMEOUT(diskList()->entries().size(), 3, 5000);
    QVERIFY(diskList()->pendingRemovals().isEmpty());
    // The first remaining disk was clicked for the user.
    QTRY_COMPARE(selectedEntries(diskList()), QStringList{QStringLiteral("/dev/sda")});
    QVERIFY(pluginCalls(QStringLiteral("Identity")).contains(QStringLiteral("device:/dev/sda")));
}

// Pulled out while a plug-in is busy with it and back before the plug-in is
// done: when the removal is retried the disk is present, so it stays listed,
// selected and current for the plug-ins.
void TestDemoWindow::selectedDiskBackBeforeItsRemovalStays()
{
    // Taken from the list rather than fixed, since earlier tests change the count.
    const int listed = diskList()->entries().size();
    QVERIFY2(m_machine->plugIn(QStringLiteral("sdh"), QStringLiteral("spare.drive")), qPrintable(m_machine->error()));
    QTRY_COMPARE_WITH_TIMEOUT(diskList()->entries().size(), listed + 1, 10000);
    click(QStringLiteral("/dev/sdh"));
    toggleOperation();
    QVERIFY(m_machine->pullOut(QStringLiteral("sdh")));
    QTRY_VERIFY_WITH_TIMEOUT(diskList()->pendingRemovals().contains(QStringLiteral("/dev/sdh")), 10000);
    clearPluginCalls();

    // Reuses the name that is pending removal, so the retried removal finds the disk present.
    QVERIFY(m_machine->plugInAgain(QStringLiteral("sdh")));
    // The return clears the pending removal.
    QTRY_VERIFY_WITH_TIMEOUT(diskList()->pendingRemovals().isEmpty(), 10000);
    QVERIFY(pluginCalls(QStringLiteral("Identity")).contains(QStringLiteral("device:/dev/sdh")));
    toggleOperation(); // the plug-in is done: a removal still waiting would go through now
    // Ten retry periods: a removal still queued would have run by now.
    QTest::qWait(10 * DiskListWidget::kBusyRetryMs);
    // Still one more than before sdh arrived, so sdh stayed listed.
    QCOMPARE(diskList()->entries().size(), listed + 1);
    QCOMPARE(selectedEntries(diskList()), QStringList{QStringLiteral("/dev/sdh")});
    QTRY_VERIFY_WITH_TIMEOUT(DeviceManager::Instance()->getDevice(QStringLiteral("/dev/sdh")) != nullptr, 10000);
    QVERIFY(watches(m_window->lifeThread(), QStringLiteral("/dev/sdh")));

    // Nothing is busy now, so this removal goes through and the selection falls back to sda.
    QVERIFY(m_machine->pullOut(QStringLiteral("sdh")));
    QTRY_COMPARE_WITH_TIMEOUT(diskList()->entries().size(), listed, 10000);
    QTRY_COMPARE(selectedEntries(diskList()), QStringList{QStringLiteral("/dev/sda")});
}

void TestDemoWindow::languageSwitchRetitles()
{
    // The title bar's signal is emitted directly, as its English button would emit it.
    emit m_window->titleBar()->signalEnglishClicked();
    QCOMPARE(tabTitles(),
             QStringList({QStringLiteral("Health"), QStringLiteral("Disk identity"), QStringLiteral("Operation")}));
    // The window title does not change with the language.
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Morvik"));
    // The language change reaches the window as a posted event.
    QMenu* trayMenu = m_window->trayIcon()->contextMenu();
    // QTRY because the tray menu is retitled only when the posted event is handled.
    QTRY_COMPARE(trayMenu->actions().first()->text(), QStringLiteral("Open main screen"));
    QCOMPARE(trayMenu->actions().last()->text(), QStringLiteral("Exit"));
    for (const QString& name : loadedNames())
        QVERIFY(pluginCalls(name).contains(QStringLiteral("mode:0")));
    {
        BoxAnswer answer(QMessageBox::Ok);
        // The warning box follows the new language too.
        m_window->dealLifeWarning({QStringLiteral("/dev/sdb")});
        QCOMPARE(answer.title(), QStringLiteral("Warning"));
        QCOMPARE(answer.text(), QStringLiteral("sdb has worn down to its life threshold"));
    }

    // Switching back to Chinese leaves later tests with Chinese texts.
    emit m_window->titleBar()->signalChineseClicked();
    QCOMPARE(tabTitles(),
             QStringList({QString::fromUtf8("健康状况"), QString::fromUtf8("磁盘信息"), QString::fromUtf8("操作")}));
    QTRY_COMPARE(m_window->trayIcon()->contextMenu()->actions().first()->text(), QString::fromUtf8("打开主界面"));
    QCOMPARE(m_window->trayIcon()->contextMenu()->actions().last()->text(), QString::fromUtf8("退出"));
}

void TestDemoWindow::closeButtonOnlyHides()
{
    auto* close = m_window->titleBar()->findChild<QPushButton*>(QStringLiteral("ButtonClose"));
    QVERIFY(close != nullptr);
    // A count of 0 means hiding the window did not count as closing the last window.
    QSignalSpy lastClosed(qApp, SIGNAL(lastWindowClosed()));
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!m_window->isVisible());
    QVERIFY(m_window->trayIcon()->isVisible());
    QCOMPARE(lastClosed.count(), 0);

    // The first tray action brings the window back.
    m_window->trayIcon()->contextMenu()->actions().first()->trigger(); // "Open main screen"
    QVERIFY(m_window->isVisible());
}

void TestDemoWindow::helpOpensThePageWithoutWaiting()
{
    // The script and its record are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("browser"));
    const QString record = dir.filePath(QStringLiteral("opened"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Writes its pid and argument, then stays open like a browser does.
    file.write(
        QStringLiteral("#!/bin/sh\necho $$ \"$1\" > %1.part && mv %1.part %1\nexec sleep 60\n").arg(record).toUtf8());
    file.close();
    // Only the owner may run the script; that is enough for this process.
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Set for all windows; it is restored before the test ends.
    MainWindow::setHelpBrowser(script);

    // Invoked through the meta-object by slot name; in the same thread the call runs directly.
    QMetaObject::invokeMethod(m_window.get(), "onHelpClicked");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
    QFile opened(record);
    QVERIFY(opened.open(QIODevice::ReadOnly));
    const QStringList fields = QString::fromUtf8(opened.readAll()).trimmed().split(QLatin1Char(' '));
    QCOMPARE(fields.size(), 2);
    // The browser's argument is the help page's absolute path in the demo tree.
    QCOMPARE(fields.at(1), QFileInfo(QStringLiteral(MORVIK_TREE_DEMO "/files/help/Morvik.html")).absoluteFilePath());
    QVERIFY(QFileInfo::exists(fields.at(1)));
    // The help thread ended while the browser runs on.
    QTRY_VERIFY(m_window->findChildren<Thread*>().isEmpty());
    const pid_t browser = fields.at(0).toInt();
    QVERIFY(browser > 0);
    // Signal 0 only tests whether the process exists; it is then ended with SIGTERM.
    QCOMPARE(::kill(browser, 0), 0);
    ::kill(browser, SIGTERM);
    MainWindow::setHelpBrowser(QStringLiteral("/usr/bin/firefox"));
}

void TestDemoWindow::helpWithoutTheBrowserShowsItsOwnWindow()
{
    // Nothing may go to the desktop's opener, whose failures nobody sees.
    UrlRecorder recorder;
    // Routes file URLs to the recorder while the test runs.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    // A browser path that does not exist makes the window fall back to its own viewer.
    MainWindow::setHelpBrowser(QStringLiteral("/nonexistent/firefox"));
    QMetaObject::invokeMethod(m_window.get(), "onHelpClicked");
    // helpViewer() may be null until the first request, so it is checked before it is used.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->helpViewer() && m_window->helpViewer()->isVisible(), 10000);
    QTextBrowser* page = m_window->helpViewer()->browser();
    QCOMPARE(
        page->source(),
        QUrl::fromLocalFile(QFileInfo(QStringLiteral(MORVIK_TREE_DEMO "/files/help/Morvik.html")).absoluteFilePath()));
    QCOMPARE(page->documentTitle(), QStringLiteral("Morvik Help"));
    QVERIFY(page->toPlainText().contains(QStringLiteral("Firmware upgrade")));
    // A link inside the page moves within it.
    const int top = page->verticalScrollBar()->value();
    // Emitted as a click on an in-page anchor would emit it; the view scrolls, and the source
    // stays the same file.
    emit page->anchorClicked(QUrl(QStringLiteral("#trouble")));
    QVERIFY(page->verticalScrollBar()->value() > top);
    QCOMPARE(page->source().fileName(), QStringLiteral("Morvik.html"));
    // Asked again, the same window comes back.
    HelpViewer* first = m_window->helpViewer();
    first->hide();
    QMetaObject::invokeMethod(m_window.get(), "onHelpClicked");
    QTRY_VERIFY_WITH_TIMEOUT(first->isVisible(), 10000);
    QCOMPARE(m_window->helpViewer(), first);
    // Nothing went to the desktop's opener.
    QVERIFY(recorder.urls.isEmpty());
    first->close();
    // Removes the handler and restores the default browser path for any later use.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    MainWindow::setHelpBrowser(QStringLiteral("/usr/bin/firefox"));
}

void TestDemoWindow::aboutShowsTheVersion()
{
    BoxAnswer answer(QMessageBox::Ok);
    // Emitted as the About button would emit it.
    emit m_window->titleBar()->signalAboutClicked();
    QVERIFY(answer.seen());
    QCOMPARE(answer.title(), QStringLiteral("Morvik"));
    QCOMPARE(answer.text(), QStringLiteral("Morvik 2.0.5"));
}

void TestDemoWindow::draggingMovesTheWindow()
{
    const QPoint start = m_window->pos();
    // The grab point in global coordinates; the events below carry both local and global
    // positions.
    const QPoint grab = m_window->mapToGlobal(QPoint(400, 300));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(400, 300), grab, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &press);
    const QPoint to = grab + QPoint(40, 25);
    // During the move no button changes, but the left one is held down.
    QMouseEvent move(QEvent::MouseMove, QPointF(m_window->mapFromGlobal(to)), to, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(m_window->mapFromGlobal(to)), to, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &release);
    // The window moves by the same 40×25 as the pointer.
    QCOMPARE(m_window->pos(), start + QPoint(40, 25));
}

void TestDemoWindow::firstArrivalInAnEmptyListIsSelected()
{
    // Pulls out the three original disks; the hot-plugged ones are already gone, so the list ends
    // up empty.
    for (const QString& name : {QStringLiteral("sda"), QStringLiteral("sdb"), QStringLiteral("sdc")})
        QVERIFY(m_machine->pullOut(name));
    QTRY_VERIFY_WITH_TIMEOUT(diskList()->entries().isEmpty(), 10000);
    // An empty device name tells the plug-ins that there is no current disk.
    QCOMPARE(pluginCalls(QStringLiteral("Identity")).last(), QStringLiteral("device:"));
    QStringList registered;
    for (Device* device : DeviceManager::Instance()->allDevice())
        registered << device->name();
    QVERIFY2(registered.isEmpty(), qPrintable(registered.join(QLatin1Char(' '))));

    clearPluginCalls();
    // A name not used before, since a testbed name is used only once.
    QVERIFY2(m_machine->plugIn(QStringLiteral("sdf"), QStringLiteral("spare.drive")), qPrintable(m_machine->error()));
    QTRY_COMPARE_WITH_TIMEOUT(entryNames(diskList()), QStringList{QStringLiteral("/dev/sdf")}, 10000);
    // Selected without a click of the user, and announced.
    QTRY_COMPARE(selectedEntries(diskList()), QStringList{QStringLiteral("/dev/sdf")});
    QVERIFY(pluginCalls(QStringLiteral("Identity")).contains(QStringLiteral("device:/dev/sdf")));
}

// QTEST_MAIN builds the application and runs the test slots; the moc include is needed because
// this file defines Q_OBJECT classes.
QTEST_MAIN(TestDemoWindow)
#include "tst_demo_window.moc"
