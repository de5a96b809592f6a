// The service's entry and its small methods, called as root over a private bus.
#include "bus_reply.h"
#include "loop_device.h"
#include "result_codes.h"
#include "servicerig.h"
#include "service_log.h"

#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

// Each slot calls the running service as root and checks its answer and, where /dev/log is
// captured, the log lines it adds.
class ServiceTest : public QObject
{
    Q_OBJECT

    ServiceRig m_rig;
    // Members are destroyed in reverse order, so this directory outlives m_loop, whose backing
    // file is inside it.
    QTemporaryDir m_loopDir;
    // A real block device that is no SG device.
    testing::LoopDevice m_loop;
    // A path that opens yet is no device; its 4096 bytes are written once in initTestCase.
    QTemporaryFile m_regularFile;

private slots:
    void initTestCase()
    {
        QVERIFY(m_rig.start());
        // 1 << 20 makes a 1 MiB sparse backing file.
        QVERIFY2(m_loop.attachSparseFile(m_loopDir.path(), 1 << 20), qPrintable(m_loop.error()));
        QVERIFY(m_regularFile.open());
        m_regularFile.write(QByteArray(4096, 'x'));
        m_regularFile.flush();
    }

    void startupLineCarriesTheServiceIdentity()
    {
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        // Waiting for the line first ensures the raw log holds it; serviceLog(true) keeps the
        // logger prefix with the service name and its pid.
        QVERIFY(m_rig.waitForLog(QStringLiteral("connection status '1'")));
        const QStringList raw = m_rig.serviceLog(true);
        QVERIFY(!raw.isEmpty());
        QVERIFY2(
            raw.first().contains(QStringLiteral("com.velta.morvik[%1]: connection status '1'").arg(m_rig.servicePid())),
            qPrintable(raw.first()));
    }

    void secondServiceExitsWithOne()
    {
        // The exit status of a second instance must be 1, and the follow-up call shows it did not
        // disturb the first.
        QCOMPARE(m_rig.runSecondService(), 1);
        // The first one still serves.
        QCOMPARE(testing::intOf(m_rig.call(QStringLiteral("setHotplug"), {0})), int(SERVICE_OK));
    }

    void hotplugSwitchAlwaysAnswersZero()
    {
        // Five shows that any non-zero value gets the same answer as 0 and 1.
        for (int active : {0, 1, 5}) {
            QCOMPARE(testing::intOf(m_rig.call(QStringLiteral("setHotplug"), {active})), int(SERVICE_OK));
        }
    }

    void diskInOutRecord()
    {
        // The 68-byte record has 100 in byte 0, "/dev/sdc" from byte 4 and zeros after it.
        QByteArray expected(68, '\0');
        expected[0] = 100;
        memcpy(expected.data() + 4, "/dev/sdc", 8);
        QCOMPARE(testing::bytesOf(m_rig.call(QStringLiteral("getDiskinout"))), expected);

        int exitCode = -1;
        const QString text = m_rig.gdbusCallAs(0, QStringLiteral("getDiskinout"), QStringList(), &exitCode);
        QCOMPARE(exitCode, 0);
        // gdbus prints the same bytes as hex elements; 0x64 is the 100 of byte 0.
        QVERIFY2(text.startsWith(QStringLiteral(
                     "([byte 0x64, 0x00, 0x00, 0x00, 0x2f, 0x64, 0x65, 0x76, 0x2f, 0x73, 0x64, 0x63, 0x00")),
                 qPrintable(text));
        // Sixty-eight "0x" elements means the record has no trailing bytes beyond the expected
        // ones.
        QCOMPARE(text.count(QStringLiteral("0x")), 68);
    }

    void fsTrimAnswersZeroForRoot() { QCOMPARE(testing::intOf(m_rig.call(QStringLiteral("fsTrim"))), int(SERVICE_OK)); }

    // Paths that cannot be opened fail at the open step; the loop device opens, so other types
    // move the failure to the protocol lookup or to IDENTIFY.
    void vendorPageFailures_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("logLine");
        const QString openFailed = QStringLiteral("getFd info open disk handle failed");
        const QString noProtocol = QStringLiteral("getFd get protocool func failed");
        QTest::newRow("missing path") << QStringLiteral("/nonexistent/sda") << 0 << openFailed;
        QTest::newRow("regular file") << m_regularFile.fileName() << 0 << openFailed;
        QTest::newRow("character device") << QStringLiteral("/dev/null") << 0 << openFailed;
        QTest::newRow("directory") << QStringLiteral("/dev") << 0 << openFailed;
        QTest::newRow("native ATA type") << m_loop.device() << 2 << noProtocol;
        QTest::newRow("NVMe type") << m_loop.device() << 3 << noProtocol;
        QTest::newRow("unknown type") << m_loop.device() << 7 << noProtocol;
        QTest::newRow("negative type") << m_loop.device() << -1 << noProtocol;
        // A loop device refuses the IDENTIFY that must show the maker's drive
        // before the vendor command: EINVAL, (22 << 8) | 6.
        const QString noIdentify = QStringLiteral("getFd identify return '5638'");
        // Types 0 and 1 both find a protocol function, so the failure comes later, at IDENTIFY.
        QTest::newRow("no SG device") << m_loop.device() << 0 << noIdentify;
        QTest::newRow("no SG device, SCSI protocol") << m_loop.device() << 1 << noIdentify;
    }

    void vendorPageFailures()
    {
        QFETCH(QString, device);
        QFETCH(int, protocol);
        QFETCH(QString, logLine);
        const QStringList before = m_rig.serviceLog();
        const QDBusMessage reply = m_rig.call(QStringLiteral("getFd"), {device, protocol});
        // A failure is still a normal answer rather than a bus error; the refusal is an empty byte
        // array.
        QVERIFY(testing::isAnswer(reply));
        QVERIFY(testing::bytesOf(reply).isEmpty());
        // The skip comes after the reply checks, so those still run where log lines are not
        // captured.
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        QString missing;
        QVERIFY2(testing::logGained(m_rig, before, {logLine}, &missing), qPrintable(missing));
        // The info line records the path and type exactly as received, including -1, before any
        // failure.
        QVERIFY(m_rig.serviceLog().contains(
            QStringLiteral("getFd info devname '%1', ptltype '%2'").arg(device).arg(protocol)));
    }

    // Protocol types without an implementation never reach a device.
    void securityMethodsRefuseUnregisteredProtocols_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("logLine");
        // Each type gives two rows; 9 and -1 lie outside every registered type, like 2 and 3.
        for (int type : {2, 3, 9, -1}) {
            QTest::addRow("setPassword %d", type)
                << "setPassword" << type << int(SERVICE_SET_PASSWORD_FAILED) << "setPassword get protocool func failed";
            QTest::addRow("securityErase %d", type) << "securityErase" << type << int(SERVICE_ERASE_PREPARE_FAILED)
                                                    << "securityErase get protocool func failed";
        }
        // The SCSI protocol refuses ATA protocol-form commands with 25.
        QTest::newRow("setPassword SCSI")
            << "setPassword" << 1 << int(SERVICE_SET_PASSWORD_FAILED) << "setPassword send cmd return '25'";
        QTest::newRow("securityErase SCSI")
            << "securityErase" << 1 << int(SERVICE_ERASE_PREPARE_FAILED) << "securityErase prepare cmd return '25'";
    }

    void securityMethodsRefuseUnregisteredProtocols()
    {
        QFETCH(QString, method);
        QFETCH(int, protocol);
        QFETCH(int, answer);
        QFETCH(QString, logLine);
        const QStringList before = m_rig.serviceLog();
        // The loop device and the "pw" password are the same for every row, so only the protocol
        // type decides the answer.
        QCOMPARE(testing::intOf(m_rig.call(method, {m_loop.device(), QStringLiteral("pw"), protocol})), answer);
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        QString missing;
        QVERIFY2(testing::logGained(m_rig, before, {logLine}, &missing), qPrintable(missing));
    }
};

QTEST_GUILESS_MAIN(ServiceTest)
#include "tst_service.moc"
