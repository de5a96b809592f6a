// Hot-plug events from the real service reach the registered callback, and
// the whole client side of a disk arrival works end to end: the full scan at
// start-up, the arrived drive scanned into the registry through the arrival
// queue, the life-warning monitor finding it at its threshold, and its
// removal. The service runs under umockdev; its uevent socket is the
// testbed's event socket, where this test writes udev-style messages.
#include "arrivalqueue.h"
#include "devicemanager.h"
#include "devicescan.h"
#include "devicescanhost.h"
#include "diskinterface.h"
#include "mythread.h"
#include "thread.h"

#include "hotplug_events.h"
#include "machine.h"

#include <QtTest>

namespace {

struct Event {
    std::string name;
    int inserted;
    int volumeEvent;
    bool onMainThread;
};

std::vector<Event> g_events;

// What a window does with the events, when one is listening.
std::function<void(const DiskHotPlugInformation&)> g_window;

void hotplugCallback(DiskHotPlugInformation* info)
{
    g_events.push_back({info->name, info->inserted, info->volumeEvent,
                        QThread::currentThread() == QCoreApplication::instance()->thread()});
    if (g_window)
        g_window(*info);
}

QByteArray udevMessage(const char* action, const char* devname, const char* devtype)
{
    return testing::uevent_message({QByteArray("ACTION=") + action, QByteArray("SUBSYSTEM=block"),
                                    QByteArray("DEVNAME=") + devname, QByteArray("DEVTYPE=") + devtype});
}

// The window's part: scans for it, takes its arrivals and watches disks.
class Window : public QObject, public DeviceScanHost
{
    Q_OBJECT
    Q_INTERFACES(DeviceScanHost)

public:
    Window()
        : arrivals(this)
    {
    }
    QString inDeviceName() override { return arrivals.take(); }
    void emitScanFinsh() override { emit scanFinsh(); }

    ArrivalQueue arrivals;
    Mythread monitor;

signals:
    void scanFinsh();
};

QStringList namesOf(const QList<Device*>& devices)
{
    QStringList names;
    for (Device* device : devices)
        names << device->name();
    return names;
}

} // namespace

class BusHotplugTest : public QObject
{
    Q_OBJECT

    testing::Machine m_machine;
    DiskInterface* m_disks = nullptr;

    bool sendEvent(const char* action, const char* devname, const char* devtype = "disk")
    {
        const QByteArray message = udevMessage(action, devname, devtype);
        return simdrive::SimTestbed::sendToEventSocket(m_machine.eventSocket().toStdString(), message.constData(),
                                                       size_t(message.size()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_machine.addDrive("sda",
                                    testing::driveText("serial = VLTHEALTHY001\nfirmware = VT1.0.0\n"
                                                       "vendor_byte = 0x52\n"
                                                       "attr = 202,0x0031,90,90,90\nthreshold = 202,10\n")),
                 qPrintable(m_machine.error()));
        QVERIFY2(m_machine.start(), qPrintable(m_machine.error()));
        QVERIFY2(!m_machine.eventSocket().isEmpty(), "the service's uevent socket did not appear in the testbed");
        m_machine.useAsSystemBus();

        m_disks = DiskInterface::GetInstance();
        m_disks->startHotPlug(hotplugCallback);
        // An answered call: the bus has taken the signal subscription by now.
        QVERIFY(!m_disks->getDisklist().isEmpty());
    }

    void cleanupTestCase() { m_machine.stop(); }

    void init()
    {
        g_events.clear();
        g_window = nullptr;
    }

    // Whole disks only, arrival and removal only; in the GUI thread.
    void callbackGetsArrivalAndRemoval()
    {
        // The arrival is awaited before the rest is sent: on a loaded machine
        // two events sent back to back have reached the callback in the
        // wrong order here once, which this test is not about.
        QVERIFY(sendEvent("add", "/dev/sdo"));
        QTRY_COMPARE_WITH_TIMEOUT(int(g_events.size()), 1, 10000);
        QVERIFY(sendEvent("add", "/dev/sdo1", "partition"));
        QVERIFY(sendEvent("change", "/dev/sdo"));
        QVERIFY(sendEvent("remove", "/dev/sdo"));
        QTRY_COMPARE_WITH_TIMEOUT(int(g_events.size()), 2, 10000);
        QVERIFY(sendEvent("add", "/dev/sdn")); // the last: all before it were seen
        QTRY_COMPARE_WITH_TIMEOUT(int(g_events.size()), 3, 10000);
        QCOMPARE(g_events[0].name, std::string("/dev/sdo"));
        QCOMPARE(g_events[0].inserted, 1);
        QCOMPARE(g_events[1].name, std::string("/dev/sdo"));
        QCOMPARE(g_events[1].inserted, 0);
        QCOMPARE(g_events[2].name, std::string("/dev/sdn"));
        for (const Event& event : g_events) {
            QCOMPARE(event.volumeEvent, 0);
            QVERIFY(event.onMainThread);
        }
    }

    // Start-up finds sda; sdb, worn to its threshold, is plugged in, scanned,
    // watched and found abnormal; then it is pulled out again.
    void arrivedDriveIsScannedAndWatched()
    {
        Window window;
        int scanEnds = 0;
        connect(&window, &Window::scanFinsh, this, [&] { ++scanEnds; });
        int warnings = 0;
        connect(&window.monitor, &Mythread::signaldealMsg, this, [&] { ++warnings; });
        g_window = [&window](const DiskHotPlugInformation& info) {
            const QString name = QString::fromStdString(info.name);
            if (info.inserted) {
                window.arrivals.add(name);
                window.monitor.addDevice(name);
            } else {
                DeviceManager::Instance()->remove(name);
                window.monitor.delDevice(name);
            }
        };

        Thread fullScan(scanDevice, &window);
        fullScan.start();
        QTRY_COMPARE_WITH_TIMEOUT(scanEnds, 1, 30000);
        DeviceManager* registry = DeviceManager::Instance();
        QCOMPARE(namesOf(registry->allDevice()), QStringList({"/dev/sda"}));
        std::vector<QString> watched = {"/dev/sda"};
        window.monitor.loadDevices(watched);
        window.monitor.checkDevices(); // each period of the monitor runs this check
        QVERIFY(window.monitor.getAbnormal().empty());

        QVERIFY2(m_machine.addDrive("sdb",
                                    testing::driveText("model = VELTA SSD 256G\nserial = VLTWORNOUT001\n"
                                                       "firmware = VT1.0.0\nvendor_byte = 0x52\n"
                                                       "attr = 202,0x0031,10,10,10\nthreshold = 202,10\n")),
                 qPrintable(m_machine.error()));
        QVERIFY(sendEvent("add", "/dev/sdb"));
        QTRY_VERIFY_WITH_TIMEOUT(registry->getDevice("/dev/sdb") != nullptr, 30000);
        Device* arrived = registry->getDevice("/dev/sdb");
        QCOMPARE(arrived->sn(), QStringLiteral("VLTWORNOUT001       "));
        QCOMPARE(arrived->capacity(GB_TYPE_DECIMAL), QStringLiteral("512.11GB(1000)"));
        QCOMPARE(window.monitor.getDevices(), std::vector<QString>({"/dev/sda", "/dev/sdb"}));

        window.monitor.checkDevices();
        QTRY_COMPARE(warnings, 1);
        QCOMPARE(window.monitor.getAbnormal(), std::vector<QString>({"/dev/sdb"}));

        QVERIFY(sendEvent("remove", "/dev/sdb"));
        QTRY_VERIFY_WITH_TIMEOUT(registry->getDevice("/dev/sdb") == nullptr, 10000);
        QCOMPARE(window.monitor.getDevices(), std::vector<QString>({"/dev/sda"}));
        QCOMPARE(arrived->name(), QStringLiteral("/dev/sdb")); // the record outlives its entry
        g_window = nullptr;
    }
};

QTEST_GUILESS_MAIN(BusHotplugTest)
#include "tst_bus_hotplug.moc"
