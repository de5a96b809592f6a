// A real disk coming and going: the kernel announces a loop disk created and
// removed through /dev/loop-control, the udev daemon re-broadcasts the events
// with the device's /dev path, and the service's bus client must see exactly
// one add and one remove for the disk and nothing for its partitions.
#include "hotplug_events.h"
#include "run_command.h"
#include "servicerig.h"

#include <QFile>
#include <QTemporaryFile>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using testing::runCommand;

bool settle()
{
    return runCommand(QStringLiteral("udevadm"), {QStringLiteral("settle"), QStringLiteral("--timeout=20")}) == 0;
}

// A loop disk number of our own, created with LOOP_CTL_ADD and removed again
// (with whatever is attached to it) when the test ends.
class LoopDisk
{
public:
    LoopDisk()
        : m_control(open("/dev/loop-control", O_RDWR | O_CLOEXEC))
    {
    }
    ~LoopDisk()
    {
        if (m_number >= 0) {
            runCommand(QStringLiteral("losetup"), {QStringLiteral("-d"), path()});
            remove();
        }
        if (m_control >= 0)
            close(m_control);
    }
    // Creates a free number far from the ones losetup hands out.
    bool add()
    {
        for (int i = 0; i < 400 && m_control >= 0; ++i) {
            const int number = 300 + (getpid() + i * 7) % 700;
            if (ioctl(m_control, LOOP_CTL_ADD, number) >= 0) {
                m_number = number;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }
    // The udev daemon may still hold the disk open for a moment.
    bool remove()
    {
        for (int i = 0; i < 100; ++i) {
            if (ioctl(m_control, LOOP_CTL_REMOVE, m_number) >= 0) {
                m_number = -1;
                return true;
            }
            if (errno != EBUSY)
                return false;
            usleep(50 * 1000);
        }
        return false;
    }
    QString name() const { return QStringLiteral("loop%1").arg(m_number); }
    QString path() const { return QStringLiteral("/dev/") + name(); }

private:
    int m_control;
    int m_number = -1;
};

} // namespace

class HotplugLoopTest : public QObject
{
    Q_OBJECT

    ServiceRig m_rig;
    testing::HotplugRecorder m_recorder;

private slots:
    void initTestCase()
    {
        QVERIFY2(runCommand(QStringLiteral("udevadm"), {QStringLiteral("control"), QStringLiteral("--ping")}) == 0,
                 "no udev daemon answers; the hotplug.udevd.start fixture starts one");
        QVERIFY(m_rig.start());
        QVERIFY2(testing::wait_for_uevent_socket(m_rig.servicePid()), "the service bound no uevent socket");
        QVERIFY(m_recorder.listen(m_rig));
    }

    void diskWithPartitionComesAndGoes()
    {
        // An image with one partition.
        QTemporaryFile image;
        QVERIFY(image.open());
        QVERIFY(image.resize(8 << 20));
        image.close();
        const QByteArray onePartition = "label: dos\n,,L\n";
        QCOMPARE(runCommand(QStringLiteral("sfdisk"), {QStringLiteral("-q"), image.fileName()}, onePartition), 0);

        LoopDisk disk;
        QVERIFY(disk.add());
        QVERIFY2(m_recorder.waitFor(disk.path()), "no hotplus_signal for the new loop disk");

        // This kernel reads no partition tables itself; partx adds the
        // partition through the block layer, which announces it as usual.
        QCOMPARE(runCommand(QStringLiteral("losetup"), {disk.path(), image.fileName()}), 0);
        QCOMPARE(runCommand(QStringLiteral("partx"), {QStringLiteral("-a"), disk.path()}), 0);
        QVERIFY(settle());
        const QString partition = disk.name() + QStringLiteral("p1");
        QVERIFY2(QFile::exists(QStringLiteral("/sys/block/%1/%2").arg(disk.name(), partition)),
                 "the kernel made no partition");
        QCOMPARE(runCommand(QStringLiteral("partx"), {QStringLiteral("-d"), disk.path()}), 0);
        QCOMPARE(runCommand(QStringLiteral("losetup"), {QStringLiteral("-d"), disk.path()}), 0);
        QVERIFY(settle());

        const QString path = disk.path();
        QVERIFY(disk.remove());
        QVERIFY2(m_recorder.waitFor(path, 2), "no second hotplus_signal for the removed loop disk");
        QVERIFY(settle());
        // Whatever else the daemon had queued for these devices is out now.
        const QString sentinel = testing::invented_disk(QStringLiteral("s"));
        QVERIFY(testing::send_uevent(
            testing::uevent_message({"ACTION=add", "DEVNAME=" + sentinel.toUtf8(), "DEVTYPE=disk"})));
        QVERIFY(m_recorder.waitFor(sentinel));

        QCOMPARE(m_recorder.statusesFor(path), QList<int>({1, 0}));
        QVERIFY(m_recorder.statusesFor(QStringLiteral("/dev/") + partition).isEmpty());
        QVERIFY(m_recorder.statusesFor(disk.name()).isEmpty());
    }

    void cleanupTestCase() { m_rig.stop(); }
};

QTEST_GUILESS_MAIN(HotplugLoopTest)
#include "tst_hotplug_loop.moc"
