// morvik-service and morvik-gui answer --help and --version before anything
// else starts: the service without a word to the system bus, the desktop
// program without a display. Any other start goes on as before; the desktop
// program without a display says so and ends with 1 instead of aborting.
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kService = QStringLiteral(MORVIK_SERVICE_BIN);
const QString kGui = QStringLiteral(MORVIK_GUI_BIN);
const QByteArray kVersion = MORVIK_VERSION;

} // namespace

class ProgramOptionsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QLocalServer m_bus;
    int m_busConnections = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A stand-in for the system bus: it counts who connects and hangs up
        // at once, so a program that reaches for the bus fails fast.
        QVERIFY2(m_bus.listen(m_dir.filePath(QStringLiteral("system_bus_socket"))), qPrintable(m_bus.errorString()));
        connect(&m_bus, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = m_bus.nextPendingConnection()) {
                ++m_busConnections;
                socket->abort();
                socket->deleteLater();
            }
        });
    }

    void answers_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");  // stdout starts with this; the whole of it where it ends in a newline
        QTest::addColumn<QByteArray>("err");  // stderr, whole
        QTest::addColumn<bool>("reachesBus"); // the program connected to the system bus

        const QStringList none;
        const QStringList offscreen{QStringLiteral("QT_QPA_PLATFORM=offscreen")};
        const QStringList deadDisplay{QStringLiteral("DISPLAY=:97"), QStringLiteral("WAYLAND_DISPLAY=morvik-none")};
        const QByteArray noDisplay = "morvik-gui: no display to open the window on: set DISPLAY or WAYLAND_DISPLAY\n";

        // clang-format off
        QTest::newRow("service --help: usage, no bus")
            << kService << QStringList{"--help"} << none << 0 << QByteArray("Usage: morvik-service [--help | --version]") << QByteArray() << false;
        QTest::newRow("service --version: name and version, no bus")
            << kService << QStringList{"--version"} << none << 0 << "morvik-service " + kVersion + "\n" << QByteArray() << false;
        QTest::newRow("service: the first of the two words counts")
            << kService << QStringList{"--other", "--version", "--help"} << none << 0 << "morvik-service " + kVersion + "\n" << QByteArray() << false;
        QTest::newRow("service: other arguments ignored, goes to the bus")
            << kService << QStringList{"--other"} << none << 1 << QByteArray("") << QByteArray() << true;
        QTest::newRow("service: words after -- are not options")
            << kService << QStringList{"--", "--help"} << none << 1 << QByteArray("") << QByteArray() << true;

        QTest::newRow("gui --help without a display")
            << kGui << QStringList{"--help"} << none << 0 << QByteArray("Usage: morvik-gui [--help | --version]") << QByteArray() << false;
        QTest::newRow("gui --version without a display")
            << kGui << QStringList{"--version"} << none << 0 << "morvik-gui " + kVersion + "\n" << QByteArray() << false;
        QTest::newRow("gui --version offscreen")
            << kGui << QStringList{"--version"} << offscreen << 0 << "morvik-gui " + kVersion + "\n" << QByteArray() << false;
        QTest::newRow("gui --help never opens the display it is given")
            << kGui << QStringList{"--help"} << deadDisplay << 0 << QByteArray("Usage: morvik-gui [--help | --version]") << QByteArray() << false;
        QTest::newRow("gui without a display: one line, exit 1")
            << kGui << QStringList{} << none << 1 << QByteArray("") << noDisplay << false;
        QTest::newRow("gui with other arguments and no display")
            << kGui << QStringList{"--other", "-x"} << none << 1 << QByteArray("") << noDisplay << false;
        QTest::newRow("gui with empty display variables")
            << kGui << QStringList{} << QStringList{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="} << 1 << QByteArray("") << noDisplay << false;
        // clang-format on
    }

    void answers()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(bool, reachesBus);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SYSTEM_BUS_ADDRESS"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=") + m_bus.fullServerName());
        // The desktop program's lock, were it to get that far, stays here.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        for (const QString& assignment : environment) {
            const int eq = assignment.indexOf(QLatin1Char('='));
            env.insert(assignment.left(eq), assignment.mid(eq + 1));
        }

        m_busConnections = 0;
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
        // The event loop runs meanwhile, so the stand-in bus answers.
        QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        QVERIFY(finished.wait(60000));
        QCoreApplication::processEvents();

        const QByteArray gotOut = process.readAllStandardOutput();
        const QByteArray gotErr = process.readAllStandardError();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(
            process.exitCode() == exitCode,
            qPrintable(QStringLiteral("exit %1, stderr: %2").arg(process.exitCode()).arg(QString::fromUtf8(gotErr))));
        if (out.endsWith('\n'))
            QCOMPARE(gotOut, out);
        else
            QVERIFY2(gotOut.startsWith(out), gotOut.constData());
        if (out.isEmpty())
            QCOMPARE(gotOut, QByteArray());
        QCOMPARE(gotErr, err);
        QCOMPARE(m_busConnections > 0, reachesBus);
    }

    // The usage is one short paragraph between the usage line and the list
    // of the two options, in lines that fit a terminal.
    void usageIsShort_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("service") << kService;
        QTest::newRow("gui") << kGui;
    }

    void usageIsShort()
    {
        QFETCH(QString, program);
        QProcess process;
        process.start(program, {QStringLiteral("--help")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QByteArray text = process.readAllStandardOutput();
        QVERIFY(text.endsWith('\n'));
        int blankLines = 0;
        for (const QByteArray& line : text.chopped(1).split('\n')) {
            QVERIFY2(line.size() <= 80, line.constData());
            blankLines += line.isEmpty() ? 1 : 0;
        }
        QCOMPARE(blankLines, 2);
        QVERIFY(text.contains("  --help "));
        QVERIFY(text.contains("  --version "));
    }
};

QTEST_GUILESS_MAIN(ProgramOptionsTest)
#include "tst_program_options.moc"
