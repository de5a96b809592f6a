// Disk identities through the real service from simulated drives: scanDisk,
// the two device scans with their registry, the arrival queue, and the one
// proxy used from several threads at once.
#include "arrivalqueue.h"
#include "devicemanager.h"
#include "devicescan.h"
#include "devicescanhost.h"
#include "diskinterface.h"
#include "drive_description.h"
#include "machine.h"
#include "protocoltype.h"
#include "registry_testing.h"
#include "result_codes.h"
#include "thread.h"

#include <QtTest>

#include <map>

namespace {

// The window's part in the scans: answers inDeviceName() from its arrival
// queue and counts the end-of-scan notices.
class ScanHost : public QObject, public DeviceScanHost
{
    Q_OBJECT
    Q_INTERFACES(DeviceScanHost)

public:
    // The arrival queue is given this host, which it serves.
    ScanHost()
        : arrivals(this)
    {
    }
    QString inDeviceName() override { return arrivals.take(); }
    // Called from the scan; it records whether that happens off the host's own thread. The emitted
    // signal then reaches the test thread only through its event loop, which is why the callers
    // use QTRY.
    void emitScanFinsh() override
    {
        scanThreadSawIt = QThread::currentThread() != thread();
        emit scanFinsh();
    }

    ArrivalQueue arrivals;
    bool scanThreadSawIt = false;

signals:
    void scanFinsh();
};

// A host at which a disk arrives exactly when the scan has found the queue
// empty and is about to end.
class LateArrivalHost : public ScanHost
{
    Q_OBJECT

public:
    explicit LateArrivalHost(const QStringList& lateNames)
        : late(lateNames)
    {
    }
    // Each time take() finds the queue drained, one late name is pushed before the empty result
    // goes back to the caller. A disk thus arrives just as the scan decides to stop, and this
    // repeats until late is empty.
    QString inDeviceName() override
    {
        const QString name = arrivals.take();
        // late is touched both by the scan calling this method and by the test thread polling
        // allArrived, so it needs the mutex.
        QMutexLocker lock(&mutex);
        if (name.isEmpty() && !late.isEmpty())
            arrivals.add(late.takeFirst());
        return name;
    }
    bool allArrived()
    {
        QMutexLocker lock(&mutex);
        return late.isEmpty();
    }

private:
    QMutex mutex;
    QStringList late;
};

// Pads with spaces on the right to a fixed field width; for example ("ABC", 5) gives "ABC  ".
std::string padded(const std::string& text, size_t width)
{
    return text + std::string(width - text.size(), ' ');
}

// The drives: three from the sample descriptions, one of the maker's own
// line, and one that rejects IDENTIFY DEVICE.
const char* const kSampleDrives[][2] = {{"sda", "healthy"}, {"sdb", "frozen"}, {"sdd", "worn-above-threshold"}};

QStringList namesOf(const QList<Device*>& devices)
{
    QStringList names;
    for (Device* device : devices)
        names << device->name();
    return names;
}

} // namespace

class BusDisksTest : public QObject
{
    Q_OBJECT

    testing::Machine m_machine;
    DiskInterface* m_disks = nullptr;
    std::map<std::string, simdrive::DriveDescription> m_descriptions;

private slots:
    // Loads sda, sdb and sdd from the sample files, then adds sdc, which rejects IDENTIFY, and sde
    // from inline text. The descriptions are stored by /dev path for the identity checks; sdc is
    // not stored because it never appears in the scanned results. The bus must be set as the
    // system bus before GetInstance so the proxy talks to the rig.
    void initTestCase()
    {
        for (const auto& sample : kSampleDrives) {
            simdrive::DriveDescription description;
            std::string error;
            const QString path = testing::Machine::drivePath(QLatin1String(sample[1]) + QStringLiteral(".drive"));
            QVERIFY2(simdrive::loadDriveDescription(path.toStdString(), &description, &error), error.c_str());
            QVERIFY2(m_machine.addDrive(sample[0], description), qPrintable(m_machine.error()));
            m_descriptions["/dev/" + std::string(sample[0])] = description;
        }
        QVERIFY2(m_machine.addDrive("sdc",
                                    testing::driveText("model = VELTA SSD 1T\nserial = VLTNOIDENT001\n"
                                                       "firmware = VT1.0.0\nvendor_byte = 0x52\n"
                                                       "reject = ata:EC\n")),
                 qPrintable(m_machine.error()));
        simdrive::DriveDescription own;
        std::string error;
        // Uses sata_speed 1 and a SMART attribute 202, which the speed and SMART checks below rely
        // on.
        const QString ownText = testing::driveText("model = ZARN SSD 64G\nserial = ZRN0640000001\n"
                                                   "firmware = VT1.0.0\nvendor_byte = 0x52\n"
                                                   "sata_speed = 1\nattr = 202,0x0031,90,90,90\n"
                                                   "fd_page = 56 4C 46 44 01 00 00 02 56 54 31 2E 30 2E 30 00\n");
        QVERIFY2(simdrive::parseDriveDescription(ownText.toStdString(), &own, &error), error.c_str());
        QVERIFY2(m_machine.addDrive("sde", own), qPrintable(m_machine.error()));
        m_descriptions["/dev/sde"] = own;
        QVERIFY2(m_machine.start(), qPrintable(m_machine.error()));
        m_machine.useAsSystemBus();
        m_disks = DiskInterface::GetInstance();
    }

    void cleanupTestCase() { m_machine.stop(); }

    // Each test starts with an empty device registry, so the counts and name lists are absolute.
    void init() { testing::forgetAllDisks(); }

    void diskListHasEveryDrive()
    {
        QCOMPARE(m_disks->getDisklist(), QStringList({"/dev/sda", "/dev/sdb", "/dev/sdc", "/dev/sdd", "/dev/sde"}));
    }

    // Every drive whose identify data can be read, in list order, with the
    // identity its description gives it; the one rejecting IDENTIFY is left out.
    void scanDiskReadsIdentities()
    {
        std::vector<DiskInfo> disks;
        m_disks->scanDisk(disks, 0, SELECT_SCSI_ATA_TYPE);
        QStringList names;
        for (const DiskInfo& info : disks)
            names << QString::fromStdString(info.name);
        QCOMPARE(names, QStringList({"/dev/sda", "/dev/sdb", "/dev/sdd", "/dev/sde"}));
        for (const DiskInfo& info : disks) {
            const simdrive::DriveDescription& d = m_descriptions.at(info.name);
            // Identity fields come back space-padded to fixed widths: 20 for the serial, 40 for
            // the model and 8 for the firmware.
            QCOMPARE(info.sn, padded(d.serial, 20));
            QCOMPARE(info.modelNumber, padded(d.model, 40));
            QCOMPARE(info.fwVersion, padded(d.firmware, 8));
            QCOMPARE(int(info.vendorType), int(d.vendorByte));
            QCOMPARE(info.ssdFlag, d.productMarker);
            QCOMPARE(info.speed, int(d.sataSpeed));
            QCOMPARE(info.trimSupport, d.trim);
            QCOMPARE(info.sectorCount, d.sectors);
        }
    }

    void scanDeviceFillsTheRegistry()
    {
        ScanHost host;
        int notices = 0;
        connect(&host, &ScanHost::scanFinsh, this, [&] { ++notices; });
        // The scan runs on a separate thread; wait() only joins that thread, while the end-of-scan
        // notice arrives later through the event loop.
        Thread scan(scanDevice, &host);
        scan.start();
        QVERIFY(scan.wait(60000));
        QTRY_COMPARE(notices, 1);
        QVERIFY(host.scanThreadSawIt);

        DeviceManager* registry = DeviceManager::Instance();
        QCOMPARE(namesOf(registry->allDevice()), QStringList({"/dev/sda", "/dev/sdb", "/dev/sdd", "/dev/sde"}));
        struct Expected {
            const char* name;
            const char* decimal;
            const char* binary;
            bool zarn;
            const char* speed;
        };
        // Worked example for sda: 1000215216 sectors × 512 = 512110190592 bytes, which is 512.11
        // in units of 10^9 and 476.94 in units of 2^30. A sata_speed of 3 maps to Gen3 and 1 to
        // Gen1.
        const Expected expected[] = {
            {"/dev/sda", "512.11GB(1000)", "476.94GB", false, "Gen3(6.0GB/s)"},
            {"/dev/sdb", "128.04GB(1000)", "119.24GB", false, "Gen2(3.0GB/s)"},
            {"/dev/sdd", "256.06GB(1000)", "238.47GB", false, "Gen3(6.0GB/s)"},
            {"/dev/sde", "512.11GB(1000)", "476.94GB", true, "Gen1(1.5GB/s)"},
        };
        for (const Expected& e : expected) {
            Device* device = registry->getDevice(e.name);
            QVERIFY2(device != nullptr, e.name);
            QCOMPARE(device->capacity(GB_TYPE_DECIMAL), QString(e.decimal));
            QCOMPARE(device->capacity(GB_TYPE_BINARY), QString(e.binary));
            QCOMPARE(device->isZarnSSD(), e.zarn);
            DiskInfo info;
            device->getDiskInfo(info);
            QCOMPARE(QString::fromStdString(getSpeed(info.speed)), QString(e.speed));
        }
        QCOMPARE(registry->getDevice("/dev/sda")->sn(), QStringLiteral("VLT5120A00001234    "));
        QCOMPARE(registry->getDevice("/dev/sda")->zarnssdflag(), QStringLiteral("VELTA-SATA3-01"));
    }

    // The scans run for the host only.
    void scansIgnoreOtherObjects()
    {
        // Neither scan does anything for an object that is not a DeviceScanHost, nor for null, so
        // nothing gets registered.
        QObject notAHost;
        scanDevice(&notAHost);
        scanDeviceSpecific(&notAHost);
        scanDevice(nullptr);
        QCOMPARE(DeviceManager::Instance()->deviceCount(), 0);
    }

    // Disks arriving one after another, also while a scan runs, are all
    // registered; one without readable identify data with an empty identity.
    void arrivalsAreAllScanned()
    {
        ScanHost host;
        QStringList arrived = {"/dev/sdc", "/dev/sde", "/dev/sda"};
        // Three real drives plus 12 paths with no drive behind them, 15 names in all.
        for (int i = 0; i < 12; ++i)
            arrived << QStringLiteral("/dev/nodisk%1").arg(i);
        for (int i = 0; i < arrived.size(); ++i) {
            host.arrivals.add(arrived[i]);
            // The pauses cycle through 0, 700, 1400 and 2100 µs; for example i = 5 waits 700 µs.
            QThread::usleep(i % 4 * 700); // some arrive during a scan, some at its end
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY_WITH_TIMEOUT(host.arrivals.isEmpty() && !host.arrivals.isScanning(), 60000);

        DeviceManager* registry = DeviceManager::Instance();
        // Every arrived name gets a registry entry, including those with no drive behind them.
        QCOMPARE(registry->deviceCount(), arrived.size());
        QCOMPARE(registry->getDevice("/dev/sde")->sn(), QStringLiteral("ZRN0640000001       "));
        QCOMPARE(registry->getDevice("/dev/sda")->secorCount(), qint64(1000215216));
        Device* unreadable = registry->getDevice("/dev/sdc");
        QVERIFY(unreadable != nullptr);
        QCOMPARE(unreadable->sn(), QString());
        QCOMPARE(unreadable->secorCount(), qint64(0));
        // With zero sectors the capacity is shown as 0.00.
        QCOMPARE(unreadable->capacity(GB_TYPE_DECIMAL), QStringLiteral("0.00GB(1000)"));
    }

    void arrivalAsAScanEnds()
    {
        // sda is queued first; sde and then sdb arrive each time the scan drains the queue. The
        // expected list is in name order, not arrival order.
        LateArrivalHost host({"/dev/sde", "/dev/sdb"});
        host.arrivals.add("/dev/sda");
        QTRY_VERIFY_WITH_TIMEOUT(host.allArrived() && host.arrivals.isEmpty() && !host.arrivals.isScanning(), 30000);
        QCOMPARE(namesOf(DeviceManager::Instance()->allDevice()), QStringList({"/dev/sda", "/dev/sdb", "/dev/sde"}));
    }

    // The start-up scan learns the system disk's name from the service; the
    // registry answers with it while that disk is registered.
    void systemDeviceOnlyWhenRegistered()
    {
        DeviceManager* registry = DeviceManager::Instance();
        const QString system = m_disks->getSystemdisk();
        // The registry holds no devices yet, so the system disk is not reported even though the
        // service names one.
        QCOMPARE(registry->systemDevice(), QString());
        if (system.isEmpty())
            QSKIP("the service names no system disk on this machine");
        ScanHost host;
        Thread scan(scanDevice, &host);
        scan.start();
        QVERIFY(scan.wait(60000));
        // Clearing the registry after the start-up scan makes the system disk unregistered again;
        // only scanFinish with its name makes systemDevice answer once more.
        testing::forgetAllDisks();
        QCOMPARE(registry->systemDevice(), QString());
        DiskInfo info;
        info.name = system.toStdString();
        registry->scanFinish(info);
        QCOMPARE(registry->systemDevice(), system);
    }

    void wrappersReachTheirMethods()
    {
        // The FD page of the maker's own drive; another maker's drive gets no
        // vendor command.
        const QByteArray fd = m_disks->getFd("/dev/sde", SELECT_SCSI_ATA_TYPE);
        QCOMPARE(fd.size(), 512);
        // The length 16 must be given explicitly, because the literal contains NUL bytes and would
        // otherwise be cut at the first one.
        QVERIFY(fd.startsWith(QByteArray("VLFD\x01\0\0\x02VT1.0.0\0", 16)));
        QVERIFY(m_disks->getFd("/dev/sda", SELECT_SCSI_ATA_TYPE).isEmpty());
        // Nothing is being scanned here, yet a stop request is still answered with this code.
        QCOMPARE(m_disks->diskScanStop(), int(SERVICE_SCAN_STOP_REQUESTED));
    }

    // The service's scan signals come out of DiskInterface unchanged.
    void scanProgressReachesTheCaller()
    {
        QSignalSpy blocks(m_disks, SIGNAL(result_ready(qulonglong, int)));
        QSignalSpy done(m_disks, SIGNAL(work_done(int)));
        // The last argument of 4 goes with expecting at least four progress blocks below.
        QCOMPARE(m_disks->diskScan("/dev/sde", true, 4), int(SERVICE_OK));
        QVERIFY(done.wait(60000));
        QCOMPARE(done.first().first().toInt(), int(SCAN_END_OK));
        qulonglong covered = 0;
        for (const QList<QVariant>& block : blocks) {
            covered += block.at(0).toULongLong();
            QCOMPARE(block.at(1).toInt(), int(SCAN_BLOCK_GOOD));
        }
        QVERIFY(blocks.size() >= 4);
        // The block sizes must add up to the whole drive: 1000215216 sectors × 512 = 512110190592
        // bytes.
        QCOMPARE(covered, 1000215216ull * 512);
    }

    // Scan threads, the monitor and the GUI thread call through the one proxy
    // at the same time; every caller gets its own answer.
    void oneProxyManyThreads()
    {
        // Four threads each run 15 rounds of identify plus SMART against their own drive, while
        // this thread fetches the disk list 15 times. Failures are collected under the mutex and
        // checked once after all threads are joined, because the test macros can only fail the
        // test function they are written in.
        const QStringList drives = {"/dev/sda", "/dev/sdb", "/dev/sdd", "/dev/sde"};
        QMutex mutex;
        QStringList wrong;
        auto report = [&](const QString& what) {
            QMutexLocker lock(&mutex);
            wrong << what;
        };
        QList<QThread*> threads;
        for (const QString& drive : drives) {
            threads << QThread::create([this, drive, &report] {
                const std::string serial = padded(m_descriptions.at(drive.toStdString()).serial, 20);
                for (int round = 0; round < 15; ++round) {
                    DiskInfo info;
                    info.name = drive.toStdString();
                    if (info.init(SELECT_SCSI_ATA_TYPE) != 0 || info.sn != serial)
                        report(drive + " identify: " + QString::fromStdString(info.sn));
                    SmartD0Map d0;
                    const int result = m_disks->getSmartD0(drive, d0, SELECT_SCSI_ATA_TYPE);
                    // Each drive must report exactly one SMART entry keyed by attribute 202.
                    if (result != 0 || d0.count(char(202)) != 1)
                        report(drive + QStringLiteral(" SMART: %1, %2 items").arg(result).arg(d0.size()));
                }
            });
            threads.last()->start();
        }
        for (int round = 0; round < 15; ++round) {
            const QStringList list = m_disks->getDisklist();
            // Five entries, because sdc is listed even though it rejects IDENTIFY.
            if (list.size() != 5)
                report("disk list: " + list.join(' '));
        }
        for (QThread* thread : threads) {
            QVERIFY(thread->wait(120000));
            delete thread;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("; "))));
    }
};

QTEST_GUILESS_MAIN(BusDisksTest)
#include "tst_bus_disks.moc"
