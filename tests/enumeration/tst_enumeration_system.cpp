// getSysteminfo of the real service: on this machine as it is, and on a
// simulated machine whose processor list, firmware tables and SATA disk the
// real cat, dmidecode and hwinfo read.
#include "machine.h"
#include "private_mount_main.h"
#include "service_records.h"
#include "smbios_tables.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/sysinfo.h>

using testing::fieldIsZero;
using testing::fieldText;

namespace {

const int kBoardMaker = 128;
const int kBoardVersion = 192;
const int kProcessor = 256;
const int kController = 320;
const int kMemory = 384;
const int kBiosVendor = 416;
const int kBiosVersion = 480;

const QByteArray kLongVendor("Velta Firmware Works International Limited, Morvik Laboratories Division");

QByteArray systemInfo(ServiceRig& rig, const QString& device)
{
    const QDBusMessage reply = rig.call(QStringLiteral("getSysteminfo"), {device}, 120000);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toByteArray()
                                                      : QByteArray("no reply");
}

// The memory field: "<GiB with two decimals> GB", within rounding of the
// machine's memory.
bool memory_field_matches(const QByteArray& field)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^(\\d+\\.\\d\\d) GB$")).match(QString::fromUtf8(field));
    struct sysinfo info;
    if (!match.hasMatch() || sysinfo(&info) != 0)
        return false;
    const double gib = static_cast<double>(info.totalram) * info.mem_unit / (1 << 30);
    return qAbs(match.captured(1).toDouble() - gib) <= 0.006;
}

// What cut -f2 -d: makes of the first cpuinfo line naming the processor.
QByteArray machine_processor()
{
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (!cpuinfo.open(QIODevice::ReadOnly))
        return QByteArray();
    for (const QByteArray& line : cpuinfo.readAll().split('\n')) {
        if (line.contains("name"))
            return line.split(':').value(1).simplified().left(64);
    }
    return QByteArray();
}

// A by-id link to sda whose name alone makes a longer hwinfo line than the
// service builds.
QString long_link()
{
    return QStringLiteral("disk/by-id/ata-VELTA_SSD_512G+") + QString(150, QLatin1Char('9'));
}

testing::PartitionSpec unmounted(qint64 bytes)
{
    testing::PartitionSpec part;
    part.sizeBytes = bytes;
    part.fileSystem = QStringLiteral("ext4");
    return part;
}

} // namespace

class SystemTest : public QObject
{
    Q_OBJECT

public:
    explicit SystemTest(const QString& namespaceError)
        : m_namespaceError(namespaceError)
    {
    }

private:
    QString m_namespaceError;
    QTemporaryDir m_scratch;

    // A machine with a SATA disk sda behind an AHCI controller, a processor
    // list with irregular blanks and firmware tables.
    bool buildMachine(testing::Machine& machine)
    {
        testing::SmbiosStrings strings;
        strings.biosVendor = kLongVendor;
        strings.biosVersion = "V1.23";
        strings.biosDate = "01/02/2025";
        strings.boardMaker = "Velta Boards";
        strings.boardProduct = "MB-100";
        strings.boardVersion = "Rev 2.0";
        return machine.addLoopBackedDrive(QStringLiteral("sda"), testing::driveText(), {unmounted(16 << 20)})
            && machine.setFirmwareTables(strings)
            && machine.writeSystemFile(QStringLiteral("proc/cpuinfo"),
                                       "processor\t: 0\nmodel name\t:  Velta  Core   9 \nflags\t\t: fpu\n\n"
                                       "processor\t: 1\nmodel name\t: Other\n");
    }

private slots:
    void initTestCase()
    {
        if (!m_namespaceError.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no private mount namespace: ") + m_namespaceError));
        QVERIFY(m_scratch.isValid());
    }

    void thisMachine()
    {
        ServiceRig rig;
        QVERIFY(rig.start());
        const QByteArray record = systemInfo(rig, QStringLiteral("/dev/vda"));
        QCOMPARE(record.size(), 544);
        QCOMPARE(fieldText(record, 0, 64), QSysInfo::productType().toUtf8().left(64));
        QCOMPARE(fieldText(record, 64, 64), QSysInfo::productVersion().toUtf8().left(64));
        QCOMPARE(fieldText(record, kProcessor, 64), machine_processor());
        QVERIFY2(memory_field_matches(fieldText(record, kMemory, 32)), record.mid(kMemory, 32).constData());
    }

    void simulatedMachine()
    {
        testing::Machine machine;
        QVERIFY2(buildMachine(machine), qPrintable(machine.error()));
        QVERIFY2(machine.start(), qPrintable(machine.error()));

        const QByteArray record = systemInfo(machine.rig(), QStringLiteral("/dev/sda"));
        QCOMPARE(record.size(), 544);
        QCOMPARE(fieldText(record, kBoardMaker, 64), QByteArray(" Velta Boards"));
        QCOMPARE(fieldText(record, kBoardVersion, 64), QByteArray(" Rev 2.0"));
        QCOMPARE(fieldText(record, kProcessor, 64), QByteArray("Velta Core 9"));
        QCOMPARE(fieldText(record, kController, 64), QByteArray(" ahci, sd_mod"));
        QVERIFY2(memory_field_matches(fieldText(record, kMemory, 32)), record.mid(kMemory, 32).constData());
        // Longer than its field: the vendor fills all of it.
        QCOMPARE(fieldText(record, kBiosVendor, 64), (" " + kLongVendor).left(64));
        QCOMPARE(fieldText(record, kBiosVersion, 64), QByteArray(" V1.23"));
    }

    // Without dmidecode the board and firmware fields stay zero; the rest is
    // filled all the same.
    void machineWithoutDmidecode()
    {
        testing::Machine machine;
        QVERIFY2(buildMachine(machine), qPrintable(machine.error()));
        const QString bin = m_scratch.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        for (const char* tool : {"cat", "grep", "cut", "hwinfo"}) {
            const QString target = QStandardPaths::findExecutable(QString::fromLatin1(tool));
            QVERIFY2(!target.isEmpty(), tool);
            QVERIFY(QFile::link(target, bin + QLatin1Char('/') + QString::fromLatin1(tool)));
        }
        QProcessEnvironment path;
        path.insert(QStringLiteral("PATH"), bin);
        QVERIFY2(machine.start(path), qPrintable(machine.error()));

        const QByteArray record = systemInfo(machine.rig(), QStringLiteral("/dev/sda"));
        QCOMPARE(record.size(), 544);
        for (int field : {kBoardMaker, kBoardVersion, kBiosVendor, kBiosVersion})
            QVERIFY2(fieldIsZero(record, field, 64), qPrintable(QString::number(field)));
        QCOMPARE(fieldText(record, kProcessor, 64), QByteArray("Velta Core 9"));
        QCOMPARE(fieldText(record, kController, 64), QByteArray(" ahci, sd_mod"));
        QVERIFY(memory_field_matches(fieldText(record, kMemory, 32)));
    }

    // A name reaches hwinfo only as the kernel's name of the disk it leads
    // to, through folders only root may change; the record comes all the
    // same, without the controller's modules for a name that leads to no disk.
    void linkedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("controller");
        QTest::newRow("kernel's name") << "/dev/sda" << QByteArray(" ahci, sd_mod");
        QTest::newRow("by-path link with ':'")
            << "/dev/disk/by-path/pci-0000:00:1f.2-ata-1" << QByteArray(" ahci, sd_mod");
        QTest::newRow("by-id link longer than the hwinfo line")
            << QStringLiteral("/dev/") + long_link() << QByteArray(" ahci, sd_mod");
        QTest::newRow("link in a folder others may write: no modules") << "/dev/shared/sda" << QByteArray();
    }

    void linkedNames()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, controller);
        testing::Machine machine;
        QVERIFY2(
            buildMachine(machine)
                && machine.addDeviceLink(QStringLiteral("disk/by-path/pci-0000:00:1f.2-ata-1"), QStringLiteral("sda"))
                && machine.addDeviceLink(long_link(), QStringLiteral("sda"))
                && machine.addDeviceLink(QStringLiteral("shared/sda"), QStringLiteral("sda")),
            qPrintable(machine.error()));
        QCOMPARE(::chmod(QFile::encodeName(machine.deviceFolder(QStringLiteral("shared"))).constData(), 01777), 0);
        QVERIFY2(machine.start(), qPrintable(machine.error()));

        const QByteArray record = systemInfo(machine.rig(), name);
        QCOMPARE(record.size(), 544);
        QCOMPARE(fieldText(record, kController, 64), controller);
        QCOMPARE(fieldText(record, kProcessor, 64), QByteArray("Velta Core 9"));
    }

    // A device name that would add commands or options to the hwinfo line
    // leads to no disk: it reaches no command line and nothing it carries
    // runs, and the record comes without the controller's modules. ('#' keeps
    // the shell from failing on the rest of the line.)
    void hostileNamesRunNothing()
    {
        testing::Machine machine;
        QVERIFY2(buildMachine(machine), qPrintable(machine.error()));
        QVERIFY2(machine.start(), qPrintable(machine.error()));
        const QString marker = m_scratch.filePath(QStringLiteral("marker"));
        const QStringList hostile{
            QStringLiteral("/dev/sda;touch %1 #").arg(marker), QStringLiteral("/dev/sda$(touch %1)").arg(marker),
            QStringLiteral("/dev/sda`touch %1`").arg(marker),  QStringLiteral("/dev/sda|touch %1 #").arg(marker),
            QStringLiteral("/dev/sda&touch %1 #").arg(marker), QStringLiteral("/dev/sda\ntouch %1 #").arg(marker),
            QStringLiteral("/dev/sda --log %1").arg(marker),   QStringLiteral("/dev/") + QString(59, QLatin1Char('a'))};
        for (const QString& device : hostile) {
            const QByteArray reply = systemInfo(machine.rig(), device);
            QVERIFY2(!QFileInfo::exists(marker), qPrintable(device));
            QVERIFY2(reply.size() == 544, qPrintable(device));
            QVERIFY2(fieldIsZero(reply, kController, 64), qPrintable(device));
            QCOMPARE(fieldText(reply, kProcessor, 64), QByteArray("Velta Core 9"));
        }
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        QVERIFY(machine.rig().waitForLog(QStringLiteral("getSysteminfo sysdevname refused")));
        QTRY_COMPARE(machine.rig().serviceLog().count(QStringLiteral("getSysteminfo sysdevname refused")),
                     hostile.size());
    }
};

MORVIK_PRIVATE_MOUNT_TEST_MAIN(SystemTest)
#include "tst_enumeration_system.moc"
