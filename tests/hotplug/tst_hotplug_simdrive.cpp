// Hot-plug events for a simulated drive: the service runs under umockdev's
// preload with a simulated /dev/sda, its uevent socket is redirected to the
// testbed's event socket, and the messages written there must reach a bus
// client as hotplus_signal just as the real channel's do.
#include "hotplug_events.h"
#include "servicerig.h"
#include "sim_testbed.h"
#include "testbed_environment.h"

#include <QtTest>

class HotplugSimdriveTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<simdrive::SimTestbed> m_testbed;
    std::unique_ptr<ServiceRig> m_rig;
    testing::HotplugRecorder m_recorder;
    std::string m_eventSocket;

    QByteArray event(const char *action, const char *devname, const char *devtype)
    {
        return testing::uevent_message({QByteArray("ACTION=") + action, "SUBSYSTEM=block", QByteArray("DEVNAME=") + devname,
                               QByteArray("DEVTYPE=") + devtype});
    }

    bool sendEvent(const QByteArray &message)
    {
        return simdrive::SimTestbed::sendToEventSocket(m_eventSocket, message.constData(), size_t(message.size()));
    }

private slots:
    void initTestCase()
    {
        m_testbed.reset(new simdrive::SimTestbed);
        QVERIFY(m_testbed->isValid());
        std::string error;
        QVERIFY2(m_testbed->addDriveFromFile("sda", SIMDRIVE_DRIVES_DIR "/healthy.drive", &error), error.c_str());
        const QProcessEnvironment env = simdrive::testbedEnvironment(*m_testbed);
        m_rig.reset(new ServiceRig);
        QVERIFY(m_rig->start(env));
        m_eventSocket = m_testbed->eventSocket();
        QVERIFY2(!m_eventSocket.empty(), "the service's uevent socket did not appear in the testbed");
        QVERIFY(m_recorder.listen(*m_rig));
    }

    void simulatedDriveComesAndGoes()
    {
        QVERIFY(sendEvent(event("add", "/dev/sda", "disk")));
        QVERIFY(sendEvent(event("add", "/dev/sda1", "partition")));
        QVERIFY(sendEvent(event("change", "/dev/sda", "disk")));
        QVERIFY(sendEvent(event("remove", "/dev/sda1", "partition")));
        QVERIFY(sendEvent(event("remove", "/dev/sda", "disk")));
        QVERIFY(m_recorder.waitFor(QStringLiteral("/dev/sda"), 2));
        // Everything sent before this one has been looked at once it arrives.
        QVERIFY(sendEvent(event("add", "/dev/sdp", "disk")));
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
