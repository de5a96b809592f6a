// The vendor FD page through the real service in front of simulated drives:
// FDh is a vendor-specific opcode, so it reaches only a drive whose IDENTIFY
// data marks it as one of the maker's own; every other drive sees IDENTIFY
// and nothing else, and the caller gets the failure value.
#include "bus_reply.h"
#include "bytes.h"
#include "drive_commands.h"
#include "machine.h"
#include "service_log.h"

#include "command_log.h"

#include <QtTest>

using simdrive::CommandRecord;

namespace {

const char kIdentify[] = "85 08 0e 00 00 00 01 00 00 00 00 00 00 00 ec 00";
// IDENTIFY as the plain SCSI protocol sends it, without a sector count.
const char kIdentifyNoCount[] = "85 08 0e 00 00 00 00 00 00 00 00 00 00 00 ec 00";
// FDh, features D2h, LBA 55B6h, one sector, UDMA data-in.
const char kVendorPage[] = "85 14 0e 00 d2 00 01 00 b6 00 55 00 00 40 fd 00";

const QString kPageLines = QStringLiteral("fd_page = 56 4C 46 44 01 00 00 02\nfd_page_fill = 0xA5\n");

QByteArray expectedPage()
{
    QByteArray page(512, char(0xA5));
    page.replace(0, 8, QByteArray::fromHex("564C464401000002"));
    return page;
}

} // namespace

class DriveVendorTest : public QObject
{
    Q_OBJECT

    testing::Machine m_machine;

    bool addDrive(const char* name, const QString& vendorByte, const QString& extra = QString())
    {
        const QString text =
            testing::driveText(QStringLiteral("vendor_byte = %1\n").arg(vendorByte) + kPageLines + extra);
        return m_machine.addDrive(QString::fromLatin1(name), text);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(addDrive("sda", "0x52"), qPrintable(m_machine.error())); // 'R'
        QVERIFY2(addDrive("sdb", "0x4D"), qPrintable(m_machine.error())); // 'M'
        QVERIFY2(addDrive("sdc", "0x53"), qPrintable(m_machine.error())); // 'S'
        QVERIFY2(addDrive("sdd", "0x54"), qPrintable(m_machine.error())); // 'T'
        QVERIFY2(addDrive("sde", "0x56"), qPrintable(m_machine.error())); // 'V'
        QVERIFY2(addDrive("sdf", "0x72"), qPrintable(m_machine.error())); // 'r'
        QVERIFY2(addDrive("sdg", "0x00"), qPrintable(m_machine.error()));
        QVERIFY2(addDrive("sdh", "0x52", "reject = ata:EC\n"), qPrintable(m_machine.error()));
        QVERIFY2(m_machine.start(), qPrintable(m_machine.error()));
    }

    void cleanupTestCase() { m_machine.stop(); }

    void vendorCommandOnlyForTheMakersDrives_data()
    {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("page");
        QTest::addColumn<QStringList>("commands");
        const QStringList identified{kIdentify, kVendorPage};
        const QStringList identifyOnly{kIdentify};
        QTest::newRow("the maker's line R reads the page") << "sda" << 0 << true << identified;
        QTest::newRow("the maker's line M reads the page") << "sdb" << 0 << true << identified;
        QTest::newRow("the maker's line S reads the page") << "sdc" << 0 << true << identified;
        QTest::newRow("the maker's line T reads the page") << "sdd" << 0 << true << identified;
        QTest::newRow("another maker's drive gets no vendor command") << "sde" << 0 << false << identifyOnly;
        QTest::newRow("a lower-case letter is another maker's") << "sdf" << 0 << false << identifyOnly;
        QTest::newRow("a drive without vendor byte gets no vendor command") << "sdg" << 0 << false << identifyOnly;
        QTest::newRow("no IDENTIFY data, no vendor command") << "sdh" << 0 << false << identifyOnly;
        // Plain SCSI reads IDENTIFY but cannot send the protocol-form vendor
        // command (PROTOCOL_ERR_CDB_LEN): nothing more reaches the drive.
        QTest::newRow("plain SCSI sends no vendor command") << "sda" << 1 << false << QStringList{kIdentifyNoCount};
    }

    void vendorCommandOnlyForTheMakersDrives()
    {
        QFETCH(QString, drive);
        QFETCH(int, protocol);
        QFETCH(bool, page);
        QFETCH(QStringList, commands);
        simdrive::SimDrive* disk = m_machine.drive(drive);
        disk->clearCommandLog();
        const QDBusMessage reply = m_machine.call(QStringLiteral("getFd"), {QStringLiteral("/dev/") + drive, protocol});
        QVERIFY(testing::isAnswer(reply));
        QCOMPARE(testing::bytesOf(reply), page ? expectedPage() : QByteArray());
        QCOMPARE(testing::commandBlocks(disk->commandLog()), commands);
    }

    // The log tells why no page came back.
    void anotherMakersDriveIsLogged()
    {
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        const QStringList before = m_machine.rig().serviceLog();
        QVERIFY(m_machine.callBytes(QStringLiteral("getFd"), {QStringLiteral("/dev/sde"), 0}).isEmpty());
        QString missing;
        QVERIFY2(testing::logGained(m_machine.rig(), before,
                                    {QStringLiteral("getFd info devname '/dev/sde', ptltype '0'"),
                                     QStringLiteral("getFd vendor byte '0x56' is not the maker's, no vendor command")},
                                    &missing),
                 qPrintable(missing));
    }
};

QTEST_GUILESS_MAIN(DriveVendorTest)
#include "tst_drive_vendor.moc"
