// Integer results of the service's long calls and of calls that get no
// answer at all, through DiskInterface and the real service.
#include "bytes.h"
#include "diskinterface.h"
#include "firmware_folder.h"
#include "machine.h"
#include "protocoltype.h"
#include "result_codes.h"

#include <QDBusConnectionInterface>
#include <QtTest>

#include <csignal>

namespace {

// The simulated drive answers the command only after this long: more than
// the bus's default reply timeout of 25 seconds.
const int kSlowCommandMs = 27000;
const int kBusDefaultTimeoutMs = 25000;

const char kPassword[] = "erase-me";

// A drive of the older firmware line with ATA security on.
QString lockedDrive(const QString& serial, const QString& extra = QString())
{
    return testing::driveText(QStringLiteral("serial = %1\nfirmware = VT1.0.0\nvendor_byte = 0x52\n"
                                             "security_supported = yes\nsecurity_enabled = yes\npassword = %2\n")
                                  .arg(serial, QLatin1String(kPassword))
                              + extra);
}

} // namespace

class BusCallsTest : public QObject
{
    Q_OBJECT

    testing::Machine m_machine;
    DiskInterface* m_disks = nullptr;
    testing::FirmwareFolder m_folder;
    QString m_firmware;
    const QByteArray m_firmwareBytes = testing::firmwarePattern(65536, 0);

private slots:
    void initTestCase()
    {
        const QString slow = QStringLiteral("timeout = ata:F4 %1\ntimeout = ata:92 %1\n").arg(kSlowCommandMs);
        QVERIFY2(m_machine.addDrive("sda", lockedDrive("VLTSLOW0001", slow)), qPrintable(m_machine.error()));
        QVERIFY2(m_machine.addDrive("sdb", lockedDrive("VLTQUICK001")), qPrintable(m_machine.error()));
        QVERIFY2(m_machine.start(), qPrintable(m_machine.error()));
        m_machine.useAsSystemBus();
        m_disks = DiskInterface::GetInstance();

        m_firmware = m_folder.write(QStringLiteral("firmware.bin"), m_firmwareBytes);
        QVERIFY(!m_firmware.isEmpty());
    }

    void cleanupTestCase() { m_machine.stop(); }

    void quickLongCallsSucceed()
    {
        QCOMPARE(m_disks->updateFW("/dev/sdb", m_firmware, SELECT_SCSI_ATA_TYPE), int(SERVICE_OK));
        QCOMPARE(testing::toByteArray(m_machine.drive("sdb")->receivedFirmware()), m_firmwareBytes);
        QCOMPARE(m_disks->securityErase("/dev/sdb", kPassword, SELECT_SCSI_ATA_TYPE), int(SERVICE_OK));
        QCOMPARE(m_disks->setPassword("/dev/sdb", "again", SELECT_SCSI_ATA_TYPE), int(SERVICE_OK));
    }

    // The service answers after the bus's default timeout; the caller still
    // gets the service's own result, not a call failure.
    void slowCallsGetTheServiceAnswer_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("result");
        QTest::newRow("securityErase, ERASE UNIT timed out") << "securityErase" << int(SERVICE_ERASE_UNIT_FAILED);
        QTest::newRow("updateFW, DOWNLOAD MICROCODE timed out") << "updateFW" << int(SERVICE_FIRMWARE_UPGRADE_FAILED);
    }

    void slowCallsGetTheServiceAnswer()
    {
        QFETCH(QString, method);
        QFETCH(int, result);
        QElapsedTimer timer;
        timer.start();
        const int answer = method == QLatin1String("updateFW")
            ? m_disks->updateFW("/dev/sda", m_firmware, SELECT_SCSI_ATA_TYPE)
            : m_disks->securityErase("/dev/sda", kPassword, SELECT_SCSI_ATA_TYPE);
        QCOMPARE(answer, result);
        QVERIFY2(timer.elapsed() > kBusDefaultTimeoutMs, qPrintable(QString::number(timer.elapsed())));
    }

    // Last: ends the service. A call that gets no answer is never taken for
    // success (0) or for one of the service's codes.
    void callsWithoutAnswerFail()
    {
        QVERIFY(::kill(pid_t(m_machine.rig().servicePid()), SIGTERM) == 0);
        QDBusConnectionInterface* bus = m_machine.rig().connection().interface();
        QTRY_VERIFY_WITH_TIMEOUT(!bus->isServiceRegistered(QStringLiteral("com.velta.morvik.dbus")), 10000);
        QCOMPARE(m_disks->fsTrim(), int(DiskInterface::CALL_FAILED));
        QCOMPARE(m_disks->updateFW("/dev/sdb", m_firmware, 0), int(DiskInterface::CALL_FAILED));
        QCOMPARE(m_disks->securityErase("/dev/sdb", kPassword, 0), int(DiskInterface::CALL_FAILED));
        QCOMPARE(m_disks->setPassword("/dev/sdb", kPassword, 0), int(DiskInterface::CALL_FAILED));
        QCOMPARE(m_disks->diskScan("/dev/sdb", true, 1), int(DiskInterface::CALL_FAILED));
        QCOMPARE(m_disks->diskScanStop(), int(DiskInterface::CALL_FAILED));
        QVERIFY(m_disks->getIdentify("/dev/sdb", 0).isEmpty());
        QVERIFY(m_disks->getFd("/dev/sdb", 0).isEmpty());
        QVERIFY(m_disks->getDisklist().isEmpty());
        QVERIFY(m_disks->getSystemdisk().isEmpty());
        SmartD0Map d0;
        QCOMPARE(m_disks->getSmartD0("/dev/sdb", d0, 0), -1);
        std::vector<DiskInfo> disks(1);
        m_disks->scanDisk(disks, 0, 0);
        QCOMPARE(int(disks.size()), 1);
        DiskInfo info;
        info.name = "/dev/sdb";
        QCOMPARE(info.init(0), -1);
    }

    // After the service the bus goes: the calls fail, nothing else happens.
    void callsWithoutBusFail()
    {
        m_machine.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!QDBusConnection::systemBus().isConnected(), 10000);
        QCOMPARE(m_disks->fsTrim(), int(DiskInterface::CALL_FAILED));
        QCOMPARE(m_disks->updateFW("/dev/sdb", m_firmware, 0), int(DiskInterface::CALL_FAILED));
        QVERIFY(m_disks->getIdentify("/dev/sdb", 0).isEmpty());
        QVERIFY(m_disks->getDisklist().isEmpty());
        SmartD1Map d1;
        QCOMPARE(m_disks->getSmartD1("/dev/sdb", d1, 0), -1);
        m_disks->startHotPlug(nullptr);
    }
};

QTEST_GUILESS_MAIN(BusCallsTest)
#include "tst_bus_calls.moc"
