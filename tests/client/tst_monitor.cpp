// The life-warning thread's watch list, flag and ending, without a bus (an
// empty watch list makes no call).
#include "mythread.h"

#include <QtTest>

#include <memory>

using Names = std::vector<QString>;

class MonitorTest : public QObject
{
    Q_OBJECT

private slots:
    void watchList()
    {
        Mythread monitor;
        Names initial = {"/dev/sda", "/dev/sdb"};
        monitor.loadDevices(initial);
        monitor.addDevice("/dev/sdb");
        monitor.addDevice("/dev/sdc");
        QCOMPARE(monitor.getDevices(), Names({"/dev/sda", "/dev/sdb", "/dev/sdc"}));
        monitor.delDevice("/dev/sda");
        monitor.delDevice("/dev/sdx");
        QCOMPARE(monitor.getDevices(), Names({"/dev/sdb", "/dev/sdc"}));

        Names duplicates = {"/dev/sdd", "/dev/sdd"};
        monitor.loadDevices(duplicates); // a loaded list is taken as it is
        monitor.delDevice("/dev/sdd");
        QCOMPARE(monitor.getDevices(), Names({"/dev/sdd"}));
    }

    void initialState()
    {
        Mythread monitor;
        QVERIFY(monitor.getCheckEnabled());
        QCOMPARE(monitor.getLifeValue(), 0);
        QVERIFY(monitor.getAbnormal().empty());
        QVERIFY(monitor.getDevices().empty());
        monitor.setLifeValue(10);
        QCOMPARE(monitor.getLifeValue(), 10);
    }

    // The thread sleeps a whole period between checks; stopping it must not
    // wait for that period to end.
    void stopEndsTheWait()
    {
        Mythread monitor;
        monitor.start();
        QVERIFY(monitor.isRunning());
        QTest::qWait(200);
        QElapsedTimer timer;
        timer.start();
        monitor.stop();
        QVERIFY(monitor.wait(5000));
        QVERIFY(timer.elapsed() < 5000);
    }

    void destructionJoins()
    {
        std::unique_ptr<Mythread> monitor(new Mythread);
        monitor->start();
        QTest::qWait(100);
        QElapsedTimer timer;
        timer.start();
        monitor.reset();
        QVERIFY(timer.elapsed() < 5000);
    }

    // The flag is written by the window and by the thread: both see each
    // other's writes while the thread runs.
    void flagWhileRunning()
    {
        Mythread monitor;
        monitor.start();
        monitor.setCheckEnabled(false);
        QVERIFY(!monitor.getCheckEnabled());
        monitor.setCheckEnabled(true);
        QVERIFY(monitor.getCheckEnabled());
        monitor.stop();
        QVERIFY(monitor.wait(5000));
    }
};

QTEST_GUILESS_MAIN(MonitorTest)
#include "tst_monitor.moc"
