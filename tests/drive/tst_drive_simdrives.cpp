// The demo launcher morvik-simdrives: it serves the listed drives through
// the real service on the bus address it prints, runs a client against it,
// and on SIGTERM stops everything it started.
#include "bus_reply.h"
#include "bytes.h"
#include "machine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Interface and method joined, the form that gdbus call's --method takes.
const char kGetIdentify[] = "com.velta.morvik.dbus.getIdentify";

// Arguments for gdbus call on the system bus. Which bus that is comes from
// DBUS_SYSTEM_BUS_ADDRESS, set by the launcher for --exec or inserted by the test.
QStringList gdbusCall(const QString& method, const QStringList& args)
{
    return QStringList{"call", "--system", "--dest", "com.velta.morvik.dbus", "--object-path", "/", "--method", method}
    + args;
}

bool processAlive(qint64 pid)
{
    // Signal 0 only tests that the process exists. The pid > 0 check keeps kill from addressing a
    // process group when a pid failed to parse and came out as 0.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

} // namespace

class DriveSimdrivesTest : public QObject
{
    Q_OBJECT

    testing::Machine m_reference; // the same drive, to compare with; no service
    // Holds the lists and a copy of the drive description beside them.
    QTemporaryDir m_dir;

    // IDENTIFY data of a drive built from the same description without any service; it is empty if
    // the drive is missing, which makes the comparisons fail.
    QByteArray referenceIdentify()
    {
        simdrive::SimDrive* drive = m_reference.drive();
        return drive ? testing::toByteArray(drive->identifyData()) : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_reference.addDriveFile("sda", "healthy.drive"), qPrintable(m_reference.error()));
        QVERIFY(m_dir.isValid());
        // The list files name their drives relative to the list file itself, so healthy.drive must
        // sit in the same directory.
        QVERIFY(QFile::copy(testing::Machine::drivePath("healthy.drive"), m_dir.filePath("healthy.drive")));
    }

    // The client runs with the private bus as its system bus; when it ends,
    // the launcher ends with its exit status.
    void execRunsAClientAgainstTheDrives()
    {
        const QString list = m_dir.filePath("one.conf");
        QVERIFY(testing::writeFile(list, "# relative to this file\nsda = healthy.drive\n"));
        QProcess launcher;
        launcher.start(QStringLiteral(SIMDRIVES_PATH),
                       QStringList{list, "--exec", "gdbus"} + gdbusCall(kGetIdentify, {"/dev/sda", "0"}));
        // 60 s covers starting the bus and the service, the client's call, and the shutdown.
        QVERIFY(launcher.waitForFinished(60000));
        const QString out = QString::fromUtf8(launcher.readAllStandardOutput());
        QCOMPARE(launcher.exitCode(), 0);
        QVERIFY2(out.contains(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS=unix:path=")), qPrintable(out));
        // Keeps only the byte list of gdbus's printed reply: the text between '([byte' and the
        // first ']'.
        const QString answer = out.section(QStringLiteral("([byte"), 1).section(QLatin1Char(']'), 0, 0);
        QCOMPARE(testing::gdbusBytes(answer), referenceIdentify());
        // The stop message comes last, after the client's output, so everything the launcher
        // started is gone before it exits.
        QVERIFY(out.endsWith(QStringLiteral("morvik-simdrives: stopped\n")));
    }

    // The shipped demo list: three drives on the printed address until SIGTERM.
    void servesUntilTerminated()
    {
        QProcess launcher;
        launcher.start(QStringLiteral(SIMDRIVES_PATH), {QStringLiteral(SIMDRIVES_DEMO_LIST)});
        QString out;
        const QRegularExpression addressLine(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS=(\\S+)\n"));
        QElapsedTimer timer;
        timer.start();
        // Reads until the address line appears, 30 s pass, or the launcher exits; waitForReadyRead
        // returns early on new output.
        while (!addressLine.match(out).hasMatch() && timer.elapsed() < 30000
               && launcher.state() != QProcess::NotRunning) {
            launcher.waitForReadyRead(500);
            out += QString::fromUtf8(launcher.readAllStandardOutput());
        }
        const QString address = addressLine.match(out).captured(1);
        QVERIFY2(!address.isEmpty(), qPrintable(out));
        // A missing pid line parses as 0, which processAlive rejects.
        const qint64 servicePid =
            QRegularExpression(QStringLiteral("service pid (\\d+)")).match(out).captured(1).toLongLong();
        QVERIFY(processAlive(servicePid));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
        QProcess gdbus;
        gdbus.setProcessEnvironment(env);
        gdbus.start(QStringLiteral("gdbus"), gdbusCall(kGetIdentify, {"/dev/sda", "0"}));
        QVERIFY(gdbus.waitForFinished(30000));
        QCOMPARE(testing::gdbusBytes(QString::fromUtf8(gdbus.readAllStandardOutput())), referenceIdentify());
        // getDisklist must return exactly the three drives of the demo list.
        gdbus.start(QStringLiteral("gdbus"), gdbusCall(QStringLiteral("com.velta.morvik.dbus.getDisklist"), {}));
        QVERIFY(gdbus.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(gdbus.readAllStandardOutput()).trimmed(),
                 QStringLiteral("(['/dev/sda', '/dev/sdb', '/dev/sdc'],)"));

        ::kill(static_cast<pid_t>(launcher.processId()), SIGTERM);
        QVERIFY(launcher.waitForFinished(30000));
        QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.exitCode(), 0);
        // The service process is gone too, not only the launcher.
        QVERIFY(!processAlive(servicePid));
    }

    void badListsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a drive name")
            << QByteArray("sda = healthy.drive\nhda = healthy.drive\n") << ":2: drive names run from sda to sdp";
        QTest::newRow("no equals sign") << QByteArray("sda healthy.drive\n") << ":1: expected 'name = path'";
        QTest::newRow("listed twice") << QByteArray("sda = healthy.drive\n\nsda = healthy.drive\n")
                                      << ":3: sda is listed twice";
        QTest::newRow("nothing listed") << QByteArray("# no drives\n") << ": no drives listed";
        QTest::newRow("missing description") << QByteArray("sda = missing.drive\n") << "missing.drive";
    }

    void badListsAreRefused()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        const QString list = m_dir.filePath("bad.conf");
        QVERIFY(testing::writeFile(list, text));
        QProcess launcher;
        launcher.start(QStringLiteral(SIMDRIVES_PATH), {list});
        QVERIFY(launcher.waitForFinished(30000));
        // Exit code 1 with no address line: a bad list stops the launcher before any bus is
        // offered.
        QCOMPARE(launcher.exitCode(), 1);
        const QString out = QString::fromUtf8(launcher.readAllStandardOutput());
        QVERIFY2(out.contains(message), qPrintable(out));
        QVERIFY(!out.contains(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS")));
    }
};

QTEST_GUILESS_MAIN(DriveSimdrivesTest)
#include "tst_drive_simdrives.moc"
