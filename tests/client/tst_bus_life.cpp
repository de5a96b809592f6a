// The life-warning decision and the monitor thread, against SMART pages
// served by simulated drives through the real service.
#include "diskinterface.h"
#include "lifecheck.h"
#include "machine.h"
#include "mythread.h"

#include <QtTest>

Q_DECLARE_METATYPE(LifeState)

namespace {

using Names = std::vector<QString>;

struct LifeDrive {
    const char* name;
    const char* label;
    const char* smartLines;
    LifeState state;
};

// Flags 0x0031: bit 0 of the first flag byte set. 0x0030: clear.
const LifeDrive kDrives[] = {
    {"sda", "raw at the threshold", "attr = 202,0x0031,5,5,5\nthreshold = 202,5\n", LifeState::Abnormal},
    {"sdb", "raw one above", "attr = 202,0x0031,6,6,6\nthreshold = 202,5\n", LifeState::Normal},
    {"sdc", "flag clear", "attr = 202,0x0030,0,0,0\nthreshold = 202,5\n", LifeState::Normal},
    // Raw bytes 05 00 00 00 00 00 01: the vendor byte makes it huge.
    {"sdd", "upper raw byte set", "attr = 202,0x0031,5,5,5,1\nthreshold = 202,255\n", LifeState::Normal},
    {"sde", "raw below", "attr = 202,0x0031,4,4,4\nthreshold = 202,5\n", LifeState::Abnormal},
    {"sdf", "flag in the other byte", "attr = 202,0x0130,5,5,5\nthreshold = 202,5\n", LifeState::Normal},
    {"sdg", "no attribute 202", "attr = 5,0x0033,100,100,0\nthreshold = 202,5\n", LifeState::Unknown},
    {"sdh", "no threshold 202", "attr = 202,0x0031,5,5,5\nthreshold = 5,10\n", LifeState::Unknown},
    {"sdi", "pages unreadable", "attr = 202,0x0031,5,5,5\nthreshold = 202,5\nreject = ata:B0/D0\n", LifeState::Unknown},
};

QString devicePath(const char* name)
{
    return QStringLiteral("/dev/") + QLatin1String(name);
}

} // namespace

class BusLifeTest : public QObject
{
    Q_OBJECT

    testing::Machine m_machine;

private slots:
    void initTestCase()
    {
        int serial = 0;
        for (const LifeDrive& drive : kDrives) {
            const QString text = testing::driveText(
                QStringLiteral("serial = VLTLIFE%1\nfirmware = VT1.0.0\nvendor_byte = 0x52\n").arg(++serial)
                + QLatin1String(drive.smartLines));
            QVERIFY2(m_machine.addDrive(drive.name, text), qPrintable(m_machine.error()));
        }
        QVERIFY2(m_machine.start(), qPrintable(m_machine.error()));
        m_machine.useAsSystemBus();
        DiskInterface::GetInstance();
    }

    void cleanupTestCase() { m_machine.stop(); }

    void decision_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<LifeState>("state");
        for (const LifeDrive& drive : kDrives)
            QTest::newRow(drive.label) << devicePath(drive.name) << drive.state;
        QTest::newRow("no such disk") << "/dev/sdp" << LifeState::Unknown;
    }

    void decision()
    {
        QFETCH(QString, device);
        QFETCH(LifeState, state);
        QCOMPARE(checkDeviceLife(device), state);
    }

    // The thread checks at once when started; all abnormal disks of the
    // cycle come with one signal, in watch-list order, and checking stops
    // until the window enables it again.
    void monitorSignalsOnceForAllAbnormalDisks()
    {
        Mythread monitor;
        Names watched = {"/dev/sde", "/dev/sdb", "/dev/sda", "/dev/sdg",
                         "/dev/sdp", "/dev/sdi", "/dev/sdc", "/dev/sdd"};
        monitor.loadDevices(watched);
        int warnings = 0;
        Names seen;
        connect(&monitor, &Mythread::signaldealMsg, this, [&] {
            ++warnings;
            seen = monitor.getAbnormal();
        });
        monitor.start();
        QTRY_COMPARE_WITH_TIMEOUT(warnings, 1, 30000);
        QCOMPARE(seen, Names({"/dev/sde", "/dev/sda"}));
        QVERIFY(!monitor.getCheckEnabled());

        // The thread now waits for its next period; the window's answer
        // enables checking, which takes effect then, not at once.
        monitor.setCheckEnabled(true);
        QTest::qWait(500);
        QCOMPARE(warnings, 1);

        QElapsedTimer timer;
        timer.start();
        monitor.stop();
        QVERIFY(monitor.wait(10000));
        QVERIFY(timer.elapsed() < 10000);
    }

    // A disk the user chose to ignore is no longer checked; one plugged in
    // again is checked again.
    void ignoredDiskLeavesTheCheck()
    {
        Mythread monitor;
        Names watched = {"/dev/sda", "/dev/sdb", "/dev/sde"};
        monitor.loadDevices(watched);
        int warnings = 0;
        connect(&monitor, &Mythread::signaldealMsg, this, [&] { ++warnings; });

        monitor.delDevice("/dev/sda");
        monitor.checkDevices();
        QCOMPARE(monitor.getAbnormal(), Names({"/dev/sde"}));

        monitor.delDevice("/dev/sde");
        monitor.setCheckEnabled(true);
        monitor.checkDevices();
        QVERIFY(monitor.getAbnormal().empty());
        QVERIFY(monitor.getCheckEnabled()); // nothing found: stays enabled

        monitor.addDevice("/dev/sda");
        monitor.checkDevices();
        QCOMPARE(monitor.getAbnormal(), Names({"/dev/sda"}));
        QTRY_COMPARE(warnings, 2);
    }
};

QTEST_GUILESS_MAIN(BusLifeTest)
#include "tst_bus_life.moc"
