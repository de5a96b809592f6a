// Hot-plug events for a simulated drive: the service runs under umockdev's
// preload with a simulated /dev/sda, its uevent socket is redirected to the
// testbed's event socket, and the messages written there must reach a bus
// client as hotplus_signal just as the real channel's do.
#include "hotplug_events.h"
#include "machine.h"
#include "result_codes.h"
#include "sim_testbed.h"

#include <QtTest>

#include <memory>

class HotplugSimdriveTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testing::Machine> m_machine;
    testing::HotplugRecorder m_recorder;

    QByteArray event(const char* action, const char* devname, const char* devtype)
    {
        return testing::uevent_message({QByteArray("ACTION=") + action, "SUBSYSTEM=block",
                                        QByteArray("DEVNAME=") + devname, QByteArray("DEVTYPE=") + devtype});
    }

    bool sendEvent(const QByteArray& message)
    {
        return simdrive::SimTestbed::sendToEventSocket(m_machine->eventSocket().toStdString(), message.constData(),
                                                       size_t(message.size()));
    }

private slots:
    void initTestCase()
    {
        m_machine.reset(new testing::Machine);
        QVERIFY2(m_machine->addDriveFile(QStringLiteral("sda"), QStringLiteral("healthy.drive")),
                 qPrintable(m_machine->error()));
        QVERIFY2(m_machine->start(), qPrintable(m_machine->error()));
        QVERIFY(m_recorder.listen(m_machine->rig()));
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
        QCOMPARE(m_machine->callInt(QStringLiteral("setHotplug"), {0}), int(SERVICE_OK));
    }

    void cleanupTestCase()
    {
        // The machine stops the service before the testbed it runs in goes.
        m_machine.reset();
    }
};

QTEST_GUILESS_MAIN(HotplugSimdriveTest)
#include "tst_hotplug_simdrive.moc"
