// DiskInterface's calls block until the service answers. In a build with the
// tests, a call on the GUI thread ends the process with a fatal message, so
// that a window test that makes one fails; calls on other threads, and in
// programs without windows, go ahead. Each case runs in a child process of
// this program (no service answers there: the calls fail at once).
#include "diskinterface.h"
#include "protocoltype.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <sys/resource.h>

namespace {

const char kChild[] = "--child";

void callService(const QByteArray& call)
{
    DiskInterface* disks = DiskInterface::GetInstance();
    if (call == "getIdentify")
        disks->getIdentify(QStringLiteral("/dev/sda"), SELECT_SCSI_ATA_TYPE);
    else if (call == "getSmartD0") {
        SmartD0Map attributes;
        disks->getSmartD0(QStringLiteral("/dev/sda"), attributes, SELECT_SCSI_ATA_TYPE);
    } else
        disks->getDisklist();
}

// argv: program --child <gui|worker|windowless> <call>
int runChild(int argc, char* argv[])
{
    const rlimit noCore = {0, 0}; // the expected abort leaves no core file
    setrlimit(RLIMIT_CORE, &noCore);
    const QByteArray where = argv[2];
    const QByteArray call = argv[3];
    if (where == "windowless") {
        QCoreApplication app(argc, argv);
        callService(call);
        return 0;
    }
    QGuiApplication app(argc, argv);
    DiskInterface::GetInstance(); // belongs to the GUI thread, as in the program
    if (where == "worker") {
        QThread* worker = QThread::create([call] { callService(call); });
        worker->start();
        worker->wait();
        delete worker;
        return 0;
    }
    callService(call);
    return 0;
}

} // namespace

class GuiThreadCallsTest : public QObject
{
    Q_OBJECT

private slots:
    void callOnTheGuiThreadIsFatal_data();
    void callOnTheGuiThreadIsFatal();
};

void GuiThreadCallsTest::callOnTheGuiThreadIsFatal_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("fatal");

    QTest::newRow("a call on the GUI thread ends the process") << "gui"
                                                               << "getDisklist" << true;
    QTest::newRow("identify on the GUI thread ends the process") << "gui"
                                                                 << "getIdentify" << true;
    QTest::newRow("SMART on the GUI thread ends the process") << "gui"
                                                              << "getSmartD0" << true;
    QTest::newRow("a worker thread of a program with windows may call") << "worker"
                                                                        << "getIdentify" << false;
    QTest::newRow("a program without windows may call on its main thread") << "windowless"
                                                                           << "getDisklist" << false;
}

void GuiThreadCallsTest::callOnTheGuiThreadIsFatal()
{
    QFETCH(QString, where);
    QFETCH(QString, call);
    QFETCH(bool, fatal);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/morvik-test-bus"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kChild), where, call});
    QVERIFY(child.waitForFinished(60000));
    const QString said = QString::fromLocal8Bit(child.readAllStandardError());
    const QString expected = QStringLiteral("DiskInterface::%1 called on the GUI thread").arg(call);
    if (fatal) {
        QVERIFY2(child.exitStatus() == QProcess::CrashExit, qPrintable(said));
        QVERIFY2(said.contains(expected), qPrintable(said));
    } else {
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("called on the GUI thread")), qPrintable(said));
    }
}

int main(int argc, char* argv[])
{
    if (argc == 4 && qstrcmp(argv[1], kChild) == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    GuiThreadCallsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gui_thread_calls.moc"
