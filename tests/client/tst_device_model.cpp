// Device records, the device registry and the thread helper, without a bus.
#include "device.h"
#include "devicebaseinfo.h"
#include "devicemanager.h"
#include "registry_testing.h"
#include "thread.h"

#include <QtTest>

#include <atomic>

namespace {

// Only name, serial and sector count are set; every other DiskInfo field keeps its default.
DiskInfo disk(const std::string& name, const std::string& serial = std::string(), uint64_t sectors = 0)
{
    DiskInfo info;
    info.name = name;
    info.sn = serial;
    info.sectorCount = sectors;
    return info;
}

QStringList namesOf(const QList<Device*>& devices)
{
    QStringList names;
    for (Device* device : devices)
        names << device->name();
    return names;
}

// Atomic because countCall runs on the Thread's own thread. The pointer is plain because it is
// read only after wait() has returned.
std::atomic<int> g_threadCalls{0};
QObject* g_threadArgument = nullptr;

void countCall(QObject* argument)
{
    g_threadArgument = argument;
    ++g_threadCalls;
}

} // namespace

class DeviceModelTest : public QObject
{
    Q_OBJECT

private slots:
    // The registry is a process-wide singleton, so each test empties it first and does not see
    // disks left by the one before.
    void init() { testing::forgetAllDisks(); }

    void capacityTexts_data()
    {
        QTest::addColumn<qulonglong>("sectors");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        // Worked: 1000215216 sectors × 512 = 512110190592 bytes. Dividing by 10^9 gives 512.11;
        // dividing by 2^30 gives 476.94. A type outside 1 and 2 yields "0.00GB".
        QTest::newRow("512 GB decimal") << 1000215216ull << 1 << "512.11GB(1000)";
        QTest::newRow("512 GB binary") << 1000215216ull << 2 << "476.94GB";
        QTest::newRow("unknown type") << 1000215216ull << 3 << "0.00GB";
        QTest::newRow("empty decimal") << 0ull << 1 << "0.00GB(1000)";
        QTest::newRow("empty binary") << 0ull << 2 << "0.00GB";
        QTest::newRow("128 GB decimal") << 250069680ull << 1 << "128.04GB(1000)";
        // One sector is 512 bytes, about 4.8e-7 GB, which rounds to 0.00.
        QTest::newRow("one sector binary") << 1ull << 2 << "0.00GB";
        QTest::newRow("largest 48-bit count") << 0xFFFFFFFFFFFFull << 1 << "144115188.08GB(1000)";
    }

    void capacityTexts()
    {
        QFETCH(qulonglong, sectors);
        QFETCH(int, type);
        QFETCH(QString, text);
        const Device device(disk("/dev/sda", "", sectors));
        QCOMPARE(device.capacity(CAPACITY_GB_TYPE(type)), text);
    }

    void convertCapacity_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<qlonglong>("sectors");
        QTest::addColumn<int>("base");
        QTest::addColumn<double>("value");
        // Units 1 to 4 run from KB to TB. For example, MB decimal: 10^6 sectors × 512 = 5.12e8
        // bytes, and 5.12e8 / 10^6 = 512. GB binary: 2097152 × 512 = 2^30 bytes, which is exactly
        // 1.0.
        QTest::newRow("TB decimal") << 4 << 3907029168ll << 1000 << 3907029168.0 * 512 / 1e12;
        QTest::newRow("TB binary") << 4 << 3907029168ll << 1024 << 3907029168.0 * 512 / 1099511627776.0;
        QTest::newRow("KB binary") << 1 << 2ll << 1024 << 1.0;
        QTest::newRow("MB decimal") << 2 << 1000000ll << 1000 << 512.0;
        QTest::newRow("GB binary") << 3 << 2097152ll << 1024 << 1.0;
        // 2^47 sectors: bytes past 2^55, divisor 1024^4, nothing overflows.
        QTest::newRow("huge TB binary") << 4 << (1ll << 47) << 1024 << 65536.0;
    }

    void convertCapacity()
    {
        QFETCH(int, unit);
        QFETCH(qlonglong, sectors);
        QFETCH(int, base);
        QFETCH(double, value);
        QCOMPARE(Device::convertCapacity(CAPACITY_UNIT(unit), sectors, base), value);
    }

    void productLine_data()
    {
        QTest::addColumn<int>("vendorType");
        QTest::addColumn<bool>("zarn");
        // The four letters give true only as plain upper-case ASCII: 'r' and 0xD2 ('R' with the
        // top bit set) both give false.
        for (char c : {'R', 'M', 'S', 'T'})
            QTest::newRow(QByteArray(1, c).constData()) << int(c) << true;
        QTest::newRow("r") << int('r') << false;
        QTest::newRow("0") << 0 << false;
        QTest::newRow("X") << int('X') << false;
        QTest::newRow("0xD2 ('R' | 0x80)") << 0xD2 << false;
    }

    void productLine()
    {
        QFETCH(int, vendorType);
        QFETCH(bool, zarn);
        DiskInfo info = disk("/dev/sda");
        info.vendorType = static_cast<unsigned char>(vendorType);
        QCOMPARE(Device(info).isZarnSSD(), zarn);
    }

    void identityTexts()
    {
        // The serial has a NUL at byte 2, and sn() returns only "SN". The model's trailing spaces
        // are kept. The firmware byte is read as Latin-1 while the flag is read as UTF-8.
        DiskInfo info = disk("/dev/sdb", std::string("SN\0hidden", 9), 42);
        info.modelNumber = "MODEL  ";
        info.fwVersion = "FW\xB5";
        info.ssdFlag = "MARK\xC3\xA9";
        const Device device(info);
        QCOMPARE(device.name(), QStringLiteral("/dev/sdb"));
        QCOMPARE(device.sn(), QStringLiteral("SN"));
        QCOMPARE(device.modelNmber(), QStringLiteral("MODEL  "));
        QCOMPARE(device.fwVersion(), QString::fromLatin1("FW\xB5"));
        QCOMPARE(device.zarnssdflag(), QString::fromUtf8("MARK\xC3\xA9"));
        QCOMPARE(device.secorCount(), qint64(42));

        const Device copy(device);
        DiskInfo out;
        copy.getDiskInfo(out);
        QCOMPARE(out.ssdFlag, info.ssdFlag);
        // A copy compares equal to its source; a record for another disk does not.
        QVERIFY(copy == device);
        QVERIFY(!(Device(disk("/dev/sdc")) == device));
    }

    void numberDevice_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("number");
        // The result is the text after the last slash. A path ending in a slash gives an empty
        // string, and a name with no slash comes back whole.
        QTest::newRow("disk") << "/dev/sdb"
                              << "sdb";
        QTest::newRow("no slash") << "sdb"
                                  << "sdb";
        QTest::newRow("trailing slash") << "/dev/"
                                        << "";
        QTest::newRow("nvme") << "/dev/nvme0n1"
                              << "nvme0n1";
    }

    void numberDevice()
    {
        QFETCH(QString, path);
        QFETCH(QString, number);
        QCOMPARE(DeviceBaseInfo().numberDevice(path), number);
    }

    void registryKeepsTextOrderAndLastOfAName()
    {
        DeviceManager* registry = DeviceManager::Instance();
        // Two records share the name sdb. The registry keeps three, sorted by name as text (sdaa
        // comes between sda and sdb), and the later sdb record with serial "second" wins.
        registry->scanFinish(std::vector<DiskInfo>{disk("/dev/sdb", "first"), disk("/dev/sda"), disk("/dev/sdaa"),
                                                   disk("/dev/sdb", "second")});
        QCOMPARE(registry->deviceCount(), 3);
        QCOMPARE(namesOf(registry->allDevice()), QStringList({"/dev/sda", "/dev/sdaa", "/dev/sdb"}));
        QCOMPARE(registry->getDevice("/dev/sdb")->sn(), QStringLiteral("second"));
    }

    // A full scan adds what it read to what is registered: a disk that arrived
    // while it ran stays (its arrival scan may end first), and a disk both
    // scans read keeps the full scan's record.
    void fullScanKeepsWhatArrived_data()
    {
        QTest::addColumn<QStringList>("arrived"); // registered by arrival scans first, serial "arrival"
        QTest::addColumn<QStringList>("scanned"); // then by the full scan, serial "scan"
        QTest::addColumn<QStringList>("registered");
        QTest::addColumn<QStringList>("serials");

        QTest::newRow("a disk that arrived during the scan stays")
            << QStringList{"/dev/sdc"} << QStringList{"/dev/sda", "/dev/sdb"}
            << QStringList{"/dev/sda", "/dev/sdb", "/dev/sdc"} << QStringList{"scan", "scan", "arrival"};
        QTest::newRow("a disk read by both has the full scan's record")
            << QStringList{"/dev/sda"} << QStringList{"/dev/sda", "/dev/sdb"} << QStringList{"/dev/sda", "/dev/sdb"}
            << QStringList{"scan", "scan"};
        QTest::newRow("a scan that found nothing takes nothing away")
            << QStringList{"/dev/sdc", "/dev/sdd"} << QStringList{} << QStringList{"/dev/sdc", "/dev/sdd"}
            << QStringList{"arrival", "arrival"};
    }

    void fullScanKeepsWhatArrived()
    {
        QFETCH(QStringList, arrived);
        QFETCH(QStringList, scanned);
        QFETCH(QStringList, registered);
        QFETCH(QStringList, serials);
        DeviceManager* registry = DeviceManager::Instance();
        // Arrivals go through the single-DiskInfo overload and the full scan through the vector
        // overload; the rows expect the vector one to add and replace but never remove.
        for (const QString& name : arrived)
            registry->scanFinish(disk(name.toStdString(), "arrival"));
        std::vector<DiskInfo> scan;
        for (const QString& name : scanned)
            scan.push_back(disk(name.toStdString(), "scan"));
        registry->scanFinish(scan);
        QCOMPARE(namesOf(registry->allDevice()), registered);
        QStringList found;
        for (Device* device : registry->allDevice())
            found << device->sn();
        QCOMPARE(found, serials);
    }

    void singleScanAddsOrReplaces()
    {
        DeviceManager* registry = DeviceManager::Instance();
        registry->scanFinish(std::vector<DiskInfo>{disk("/dev/sda", "old")});
        Device* old = registry->getDevice("/dev/sda");
        registry->scanFinish(disk("/dev/sdb", "new disk"));
        registry->scanFinish(disk("/dev/sda", "rescanned"));
        QCOMPARE(registry->deviceCount(), 2);
        QCOMPARE(registry->getDevice("/dev/sda")->sn(), QStringLiteral("rescanned"));
        QCOMPARE(old->sn(), QStringLiteral("old")); // the replaced record stays readable
    }

    void unknownNames()
    {
        DeviceManager* registry = DeviceManager::Instance();
        registry->scanFinish(std::vector<DiskInfo>{disk("/dev/sda")});
        QVERIFY(registry->getDevice("/dev/sdz") == nullptr);
        QCOMPARE(registry->deviceCount(), 1);
        // remove returns false for a name it does not hold and true otherwise. The removed
        // record's pointer is still read after removal.
        QVERIFY(!registry->remove("/dev/sdz"));
        Device* kept = registry->getDevice("/dev/sda");
        QVERIFY(registry->remove("/dev/sda"));
        QCOMPARE(registry->deviceCount(), 0);
        QCOMPARE(kept->name(), QStringLiteral("/dev/sda"));
    }

    void currentDevice()
    {
        DeviceManager* registry = DeviceManager::Instance();
        // Works on an empty registry: the current name need not belong to a registered disk.
        registry->setCurrentDevice("/dev/sdb");
        QCOMPARE(registry->currentDevice(), QStringLiteral("/dev/sdb"));
    }

    // A scan thread changing the registry while the GUI thread reads it:
    // every read sees a whole registry, never a half-built or freed one.
    void scanWhileReading()
    {
        std::vector<DiskInfo> full;
        // Twenty names, /dev/sda to /dev/sdt.
        for (int i = 0; i < 20; ++i)
            full.push_back(disk("/dev/sd" + std::string(1, char('a' + i)), "serial"));
        DeviceManager* registry = DeviceManager::Instance();
        std::atomic<bool> done{false};
        QThread* scanner = QThread::create([&] {
            for (int round = 0; round < 20000; ++round) {
                // Odd rounds register all twenty and even rounds register none. Together with
                // /dev/sdzz, added and then removed, a reader can see at most 21 records, which is
                // the bound checked below.
                registry->scanFinish(round % 2 ? full : std::vector<DiskInfo>());
                registry->scanFinish(disk("/dev/sdzz"));
                registry->remove("/dev/sdzz");
            }
            done = true;
        });
        scanner->start();
        int reads = 0;
        while (!done) {
            const QList<Device*> devices = registry->allDevice();
            QVERIFY(devices.size() <= 21);
            for (Device* device : devices)
                QVERIFY(device->name().startsWith(QLatin1String("/dev/sd")));
            // The result is ignored; the call only exercises a lookup running at the same time as
            // the scanner's changes.
            registry->getDevice("/dev/sdc");
            ++reads;
        }
        // QThread::create returns a thread with no parent, so the test waits for it and then
        // deletes it.
        QVERIFY(scanner->wait(10000));
        delete scanner;
        QVERIFY(reads > 0);
    }

    void threadRunsItsFunctionEachStart()
    {
        // Reset because the counter is a global that keeps its value across test runs.
        g_threadCalls = 0;
        QObject argument;
        Thread thread(countCall, &argument);
        thread.start();
        QVERIFY(thread.wait(5000));
        // Starting again after wait() runs the function a second time, with the same argument.
        thread.start();
        QVERIFY(thread.wait(5000));
        QCOMPARE(g_threadCalls.load(), 2);
        QCOMPARE(g_threadArgument, &argument);

        // The copy keeps the function and the argument, so starting it adds one more call.
        Thread copy(thread);
        copy.start();
        QVERIFY(copy.wait(5000));
        QCOMPARE(g_threadCalls.load(), 3);

        // With a null function, start() still finishes and wait() returns true, and the counter
        // does not change.
        Thread idle(nullptr, nullptr);
        idle.start();
        QVERIFY(idle.wait(5000));
        QCOMPARE(g_threadCalls.load(), 3);
    }
};

QTEST_GUILESS_MAIN(DeviceModelTest)
#include "tst_device_model.moc"
