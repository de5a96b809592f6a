// Hot-plug events for a simulated drive: the service runs under umockdev's
// preload with a simulated /dev/sda, its uevent socket is redirected to the
// testbed's event socket, and the messages written there must reach a bus
// client as hotplus_signal just as the real channel's do.
#include "hotplug_support.h"
#include "servicerig.h"
#include "sim_testbed.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The testbed's event socket that the service's uevent socket became.
QString find_event_socket(const QString &testbedDir, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    do {
        const QStringList names = QDir(testbedDir).entryList({QStringLiteral("event*")}, QDir::System);
        if (!names.isEmpty())
            return testbedDir + QLatin1Char('/') + names.first();
        QThread::msleep(20);
    } while (timer.elapsed() < timeoutMs);
    return QString();
}

bool send_to_socket(const QString &path, const QByteArray &message)
{
    sockaddr_un to;
    memset(&to, 0, sizeof(to));
    to.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    if (name.size() >= int(sizeof(to.sun_path)))
        return false;
    memcpy(to.sun_path, name.constData(), name.size());
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const ssize_t sent = sendto(fd, message.constData(), message.size(), 0, reinterpret_cast<sockaddr *>(&to),
                                sizeof(to));
    close(fd);
    return sent == message.size();
}

} // namespace

class HotplugSimdriveTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<simdrive::SimTestbed> m_testbed;
    std::unique_ptr<ServiceRig> m_rig;
    HotplugRecorder m_recorder;
    QString m_eventSocket;

    QByteArray event(const char *action, const char *devname, const char *devtype)
    {
        return uevent_message({QByteArray("ACTION=") + action, "SUBSYSTEM=block", QByteArray("DEVNAME=") + devname,
                               QByteArray("DEVTYPE=") + devtype});
    }

private slots:
    void initTestCase()
    {
        m_testbed.reset(new simdrive::SimTestbed);
        QVERIFY(m_testbed->isValid());
        std::string error;
        QVERIFY2(m_testbed->addDriveFromFile("sda", SIMDRIVE_DRIVES_DIR "/healthy.drive", &error), error.c_str());
        QProcessEnvironment env;
        for (const std::string &assignment : m_testbed->serviceEnvironment()) {
            const QString text = QString::fromStdString(assignment);
            env.insert(text.section(QLatin1Char('='), 0, 0), text.section(QLatin1Char('='), 1));
        }
        m_rig.reset(new ServiceRig);
        QVERIFY(m_rig->start(env));
        m_eventSocket = find_event_socket(QString::fromStdString(m_testbed->umockdevDir()));
        QVERIFY2(!m_eventSocket.isEmpty(), "the service's uevent socket did not appear in the testbed");
        QVERIFY(m_recorder.listen(*m_rig));
    }

    void simulatedDriveComesAndGoes()
    {
        QVERIFY(send_to_socket(m_eventSocket, event("add", "/dev/sda", "disk")));
        QVERIFY(send_to_socket(m_eventSocket, event("add", "/dev/sda1", "partition")));
        QVERIFY(send_to_socket(m_eventSocket, event("change", "/dev/sda", "disk")));
        QVERIFY(send_to_socket(m_eventSocket, event("remove", "/dev/sda1", "partition")));
        QVERIFY(send_to_socket(m_eventSocket, event("remove", "/dev/sda", "disk")));
        QVERIFY(m_recorder.waitFor(QStringLiteral("/dev/sda"), 2));
        // Everything sent before this one has been looked at once it arrives.
        QVERIFY(send_to_socket(m_eventSocket, event("add", "/dev/sdp", "disk")));
        QVERIFY(m_recorder.waitFor(QStringLiteral("/dev/sdp")));
        QCOMPARE(m_recorder.statusesFor(QStringLiteral("/dev/sda")), QList<int>({1, 0}));
        QVERIFY(m_recorder.statusesFor(QStringLiteral("/dev/sda1")).isEmpty());
        // The service still answers: the redirected socket did not take it down.
        QCOMPARE(m_rig->call(QStringLiteral("setHotplug"), {0}).arguments().value(0).toInt(), 0);
    }

    void cleanupTestCase()
    {
        // The service goes before the testbed it runs in.
        m_rig.reset();
        m_testbed.reset();
    }
};

QTEST_GUILESS_MAIN(HotplugSimdriveTest)
#include "tst_hotplug_simdrive.moc"
