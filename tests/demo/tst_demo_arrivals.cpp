// Disks that arrive while the service is busy or the window is still
// starting: the main window in the test process, with the sample plug-ins,
// the real service and simulated drives. A test holds one drive command
// (testing::CommandGate) to make the service busy, or the start-up scan
// between two of its steps (testing::MessageGate), at an exact moment.
#include "command_gate.h"
#include "devicemanager.h"
#include "machine.h"
#include "message_gate.h"
#include "mainwindow.h"
#include "mythread.h"
#include "plugintesting.h"
#include "wait.h"
#include "window_testing.h"

#include <QTabWidget>

#include <algorithm>
#include <memory>

namespace {

const int kStartTimeoutMs = 30000;

bool watches(Mythread* monitor, const QString& name)
{
    const std::vector<QString> devices = monitor->getDevices();
    return std::find(devices.begin(), devices.end(), name) != devices.end();
}

bool registered(const QString& name)
{
    return DeviceManager::Instance()->getDevice(name) != nullptr;
}

} // namespace

class TestDemoArrivals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void arrivalDuringTheStartupScanStays();
    void hotPlugWhileTheServiceIsBusy();
    void firstDiskInAnEmptyListIsJudgedWithItsRecord();
    void newRecordOfTheSelectedDiskJudgesItsTabsAgain();

private:
    DiskListWidget* diskList() const { return m_window->findChild<DiskListWidget*>(QStringLiteral("diskWidget")); }
    QTabWidget* tabs() const { return m_window->findChild<QTabWidget*>(QStringLiteral("tabMainWidget")); }
    void click(const QString& disk);

    std::unique_ptr<testing::Machine> m_machine;
    std::unique_ptr<MainWindow> m_window;
};

void TestDemoArrivals::initTestCase()
{
    m_machine.reset(new testing::Machine);
    QVERIFY2(m_machine->addDriveFile(QStringLiteral("sda"), QStringLiteral("system.drive")),
             qPrintable(m_machine->error()));
    QVERIFY2(m_machine->addDriveFile(QStringLiteral("sdb"), QStringLiteral("healthy.drive")),
             qPrintable(m_machine->error()));
    QVERIFY2(m_machine->setSystemDisk(QStringLiteral("sda")), qPrintable(m_machine->error()));
    QVERIFY2(m_machine->start(), qPrintable(m_machine->error()));
    m_machine->useAsSystemBus();
    QVERIFY(QDir::setCurrent(treeBin(QStringLiteral(MORVIK_TREE_DEMO))));
}

void TestDemoArrivals::cleanupTestCase()
{
    m_window.reset();
    m_machine.reset();
}

void TestDemoArrivals::click(const QString& disk)
{
    DiskTabWidget* entry = entryOf(diskList(), disk);
    QVERIFY2(entry != nullptr, qPrintable(disk));
    QTest::mouseClick(entry, Qt::LeftButton, Qt::NoModifier, entry->rect().center());
}

// The start-up scan is held after its read of /dev/sdb, its last disk, and
// before it registers what it read, while /dev/sdc is plugged in and its
// arrival scan registers it. When the start-up scan ends, the new disk stays
// registered, watched and listed beside the scanned ones.
void TestDemoArrivals::arrivalDuringTheStartupScanStays()
{
    // The scan thread logs the begin of each identify read, and after the
    // read, outside its call, the sector's first and last bytes.
    testing::MessageGate scanHeld(QRegularExpression(QStringLiteral("^identify: begin\\s+\"/dev/sdb\"$")),
                                  QRegularExpression(QStringLiteral("^identify:[0-9A-F]{2} ")));
    m_window.reset(new MainWindow);
    m_window->show();
    m_window->init();
    QVERIFY2(testing::waitUntil([&] { return scanHeld.reached(); }, kStartTimeoutMs), "the start-up scan read no disk");

    QVERIFY2(m_machine->plugIn(QStringLiteral("sdc"), QStringLiteral("spare.drive")), qPrintable(m_machine->error()));
    QVERIFY(testing::waitUntil(
        [this] {
            return registered(QStringLiteral("/dev/sdc"))
                && watches(m_window->lifeThread(), QStringLiteral("/dev/sdc"));
        },
        10000));
    QVERIFY2(!scanHeld.gaveUp(), "the start-up scan went on before the arrival was registered");
    scanHeld.open();

    QTRY_COMPARE_WITH_TIMEOUT(diskList()->entries().size(), 3, kStartTimeoutMs);
    for (const QString& name : {QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb"), QStringLiteral("/dev/sdc")})
        QVERIFY2(entryOf(diskList(), name) != nullptr, qPrintable(name));
    QVERIFY(registered(QStringLiteral("/dev/sdc")));
    QCOMPARE(DeviceManager::Instance()->getDevice(QStringLiteral("/dev/sdc"))->modelNmber().trimmed(),
             QStringLiteral("VELTA SSD 1T"));
    QVERIFY(registered(QStringLiteral("/dev/sda")));
    QVERIFY(registered(QStringLiteral("/dev/sdb")));
    QTRY_VERIFY(m_window->lifeThread()->isRunning());
    for (const QString& name : {QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb"), QStringLiteral("/dev/sdc")})
        QVERIFY2(watches(m_window->lifeThread(), name), qPrintable(name));
    QCOMPARE(selectedEntries(diskList()), QStringList{QStringLiteral("/dev/sda")});
}

// The service is held in the first read of a disk that was just plugged in.
// The window goes on answering the user meanwhile, and when the service is
// free again that disk and one plugged in meanwhile both appear.
void TestDemoArrivals::hotPlugWhileTheServiceIsBusy()
{
    QVERIFY2(m_machine->addDriveFile(QStringLiteral("sdd"), QStringLiteral("spare.drive")),
             qPrintable(m_machine->error()));
    testing::CommandGate busy(m_machine->drive(QStringLiteral("sdd")));
    QVERIFY(m_machine->plugInAgain(QStringLiteral("sdd")));
    QVERIFY2(testing::waitUntil([&] { return busy.reached(); }, 10000), "nothing read the new disk");
    QVERIFY2(!busy.gaveUp(), "the window waited for the busy service");

    click(QStringLiteral("/dev/sdb"));
    QCOMPARE(selectedEntries(diskList()), QStringList{QStringLiteral("/dev/sdb")});
    QVERIFY2(m_machine->plugIn(QStringLiteral("sde"), QStringLiteral("spare.drive")), qPrintable(m_machine->error()));
    QVERIFY(!busy.gaveUp());
    busy.open();

    QTRY_VERIFY_WITH_TIMEOUT(entryOf(diskList(), QStringLiteral("/dev/sdd")) != nullptr
                                 && entryOf(diskList(), QStringLiteral("/dev/sde")) != nullptr,
                             10000);
    QVERIFY(registered(QStringLiteral("/dev/sdd")));
    QVERIFY(registered(QStringLiteral("/dev/sde")));
    QCOMPARE(selectedEntries(diskList()), QStringList{QStringLiteral("/dev/sdb")});
}

// Into an empty list comes a disk of the SATA2 line, which the Health
// plug-in does not serve. Its record is read last (the test holds that read
// until the window had its chance to judge the tabs without it): the tabs
// are judged with the record, so the Health tab is off.
void TestDemoArrivals::firstDiskInAnEmptyListIsJudgedWithItsRecord()
{
    for (const QString& name : {QStringLiteral("sda"), QStringLiteral("sdb"), QStringLiteral("sdc"),
                                QStringLiteral("sdd"), QStringLiteral("sde")})
        QVERIFY(m_machine->pullOut(name));
    QTRY_VERIFY_WITH_TIMEOUT(diskList()->entries().isEmpty(), 10000);
    QWidget* health = qobject_cast<QWidget*>(pluginInstance(QStringLiteral("Health")));
    QVERIFY(health != nullptr);
    QVERIFY(tabs()->isTabEnabled(tabs()->indexOf(health)));

    QVERIFY2(m_machine->addDriveFile(QStringLiteral("sdf"), QStringLiteral("gen2.drive")),
             qPrintable(m_machine->error()));
    testing::CommandGate recordRead(m_machine->drive(QStringLiteral("sdf")), 2);
    QVERIFY(m_machine->plugInAgain(QStringLiteral("sdf")));
    QVERIFY2(testing::waitUntil([&] { return recordRead.reached(); }, 10000), "the disk's record was not read");
    QCoreApplication::processEvents();
    recordRead.open();

    QTRY_COMPARE_WITH_TIMEOUT(selectedEntries(diskList()), QStringList{QStringLiteral("/dev/sdf")}, 10000);
    QTRY_VERIFY(registered(QStringLiteral("/dev/sdf")));
    QTRY_VERIFY(!tabs()->isTabEnabled(tabs()->indexOf(health)));
    QVERIFY(tabs()->isTabEnabled(tabs()->indexOf(qobject_cast<QWidget*>(pluginInstance(QStringLiteral("Identity"))))));
}

// The selected /dev/sdf (SATA2: the Health tab is off) is read anew and
// found to be of the current line, as after a disk was swapped in its slot:
// its arrival scan registers the new record and tells the window, which
// judges the tabs with it.
void TestDemoArrivals::newRecordOfTheSelectedDiskJudgesItsTabsAgain()
{
    QWidget* health = qobject_cast<QWidget*>(pluginInstance(QStringLiteral("Health")));
    QCOMPARE(selectedEntries(diskList()), QStringList{QStringLiteral("/dev/sdf")});
    QVERIFY(!tabs()->isTabEnabled(tabs()->indexOf(health)));

    DiskInfo swapped;
    swapped.name = "/dev/sdf";
    swapped.ssdFlag = "VELTA-SATA3-05";
    DeviceManager::Instance()->scanFinish(swapped);
    static_cast<DeviceScanHost*>(m_window.get())->arrivalScanned(QStringLiteral("/dev/sdf"), true);
    QTRY_VERIFY(tabs()->isTabEnabled(tabs()->indexOf(health)));
    QCOMPARE(selectedEntries(diskList()), QStringList{QStringLiteral("/dev/sdf")});
}

QTEST_MAIN(TestDemoArrivals)
#include "tst_demo_arrivals.moc"
