// morvik-gui with libNetFlash as a user runs it: its own process on an X
// display with a tray host, the real service on a private bus in front of a
// simulated R420E drive, and the real update server offering a newer
// enciphered image signed with the key the program's tree trusts. The tab is driven with xdotool; what it shows is kept as
// screenshots in "screenshots" beside the test program, and what it did is read from the
// program's log and from the firmware the drive received.
#include "bytes.h"
#include "drive_commands.h"
#include "firmware_image.h"
#include "machine.h"
#include "sample_drive_text.h"
#include "screen_reading.h"
#include "signingkey.h"
#include "updateserverprocess.h"
#include "wait.h"
#include "xsession.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

#ifndef NETFLASH_PROGRAM
#error "NETFLASH_PROGRAM must name the program copy of the test"
#endif

namespace {

const int kStartTimeoutMs = 60000;
const int kUpgradeTimeoutMs = 60000;
const QRgb kButtonEnabled = 0xFF3A4150;
// Left of the plug-in page: the tabs.
const int kTabColumn = 160;

// Screenshots and the program's log are costly to look at: every 200 ms.
const int kPollMs = 200;

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    return testing::waitUntil(condition, timeoutMs, kPollMs);
}

QString binDir()
{
    return QFileInfo(QStringLiteral(NETFLASH_PROGRAM)).absolutePath();
}

// The test's public key in the program tree's trusted key folder.
QString trustedKeyPath()
{
    return binDir() + QStringLiteral("/../config/firmware-keys/netflash-program-test.pem");
}

} // namespace

class NetflashProgram : public QObject
{
    Q_OBJECT

    testing::Machine m_machine;
    std::unique_ptr<UpdateServerProcess> m_server;
    XSession m_x;
    std::unique_ptr<QProcess> m_program;
    QTemporaryDir m_dir;
    QRect m_window;
    QByteArray m_payload = testing::firmwarePattern(4 * 32768, 23);
    SigningKey m_key;

    bool startServer(const QStringList& arguments)
    {
        m_server.reset(new UpdateServerProcess);
        if (!m_server->setSigningKey(m_key.privatePem())
            || !m_server->addFile("R420E_VT130.sfb", testing::firmwareImage(m_payload, true))
            || !m_server->setCatalogue(catalogueEntry("R420E", "R420E_VT130.sfb", "VT1.3.0", "R420E"))
            || !m_server->start(arguments))
            return false;
        QFile ini(binDir() + QStringLiteral("/../config/common.ini"));
        return ini.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && ini.write(QStringLiteral("[LOG]\nLEVEL=0\n\n[NetFlash]\nServerAddress=127.0.0.1\nServerPort=%1\n"
                                        "WaitTimeout=1000\n")
                             .arg(m_server->port())
                             .toUtf8())
            > 0;
    }

    QString programLog() const
    {
        QString text;
        for (const QFileInfo& day :
             QDir(binDir() + QStringLiteral("/log")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile file(day.filePath() + QStringLiteral("/log.txt"));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    int logCount(const QString& text) const { return programLog().count(text); }

    QList<int> progressSteps() const
    {
        QList<int> steps;
        QRegularExpressionMatchIterator it =
            QRegularExpression(QStringLiteral("upgrade progress: (\\d+)")).globalMatch(programLog());
        while (it.hasNext())
            steps << it.next().captured(1).toInt();
        return steps;
    }

    // The Upgrade button when it is enabled: the first long run of its
    // colour on the plug-in page, below the summary.
    QRect upgradeButton() const
    {
        const QImage shot = m_x.screenshot();
        for (int y = m_window.top() + 250; y < m_window.bottom() - 30; ++y) {
            const QList<ColourRun> runs =
                colourRuns(shot, y, m_window.left() + kTabColumn, m_window.right() - 5, {kButtonEnabled}, 120);
            if (!runs.isEmpty())
                return QRect(runs.first().x, y, runs.first().length, 20);
        }
        return QRect();
    }

    // Waits for a message box that is not among the windows `before`,
    // saves a screenshot under `shot` (unless empty) and answers it with
    // Return, its default button.
    void answerBox(const QStringList& before, const QString& shot)
    {
        QStringList boxes;
        QVERIFY2(waitFor(
                     [&] {
                         boxes.clear();
                         for (const QString& w : m_x.windowsOfProcess(m_program->processId()))
                             if (!before.contains(w))
                                 boxes << w;
                         return !boxes.isEmpty();
                     },
                     kUpgradeTimeoutMs),
                 "no message box");
        QThread::msleep(300);
        if (!shot.isEmpty())
            m_x.save(m_x.screenshot(), shot);
        const QString answered = boxes.first();
        const QRect box = m_x.geometry(answered);
        m_x.xdotool(
            {QStringLiteral("mousemove"), QString::number(box.center().x()), QString::number(box.center().y())});
        m_x.key(QStringLiteral("Return"));
        // The next box may follow at once: this one is watched, not the count.
        QVERIFY2(waitFor([&] { return !m_x.windowsOfProcess(m_program->processId()).contains(answered); }, 10000),
                 "the message box stayed");
    }

    // Clicks Upgrade, confirms the question before the flash and answers
    // the result's box; their screenshots go under the names given.
    void upgradeAndAnswer(const QString& questionShot, const QString& resultShot)
    {
        QRect button;
        QVERIFY2(waitFor([&] { return (button = upgradeButton()).isValid(); }, 20000), "the Upgrade button is off");
        const QStringList before = m_x.windowsOfProcess(m_program->processId());
        m_x.click(button.center());
        answerBox(before, questionShot);
        answerBox(before, resultShot);
    }

private slots:
    void initTestCase()
    {
        // The sample healthy drive as one of the R420E line on VT1.2.0.
        QVERIFY2(m_machine.addDrive("sda",
                                    testing::sampleDriveText("healthy.drive")
                                        + "firmware = VT1.2.0\nproduct_marker = R420E-SATA3\n"),
                 qPrintable(m_machine.error()));
        QVERIFY2(m_machine.start(), qPrintable(m_machine.error()));
        QVERIFY(m_key.isValid());
        QVERIFY(writeFile(trustedKeyPath(), m_key.publicPem()));
        QVERIFY2(startServer(QStringList()), qPrintable(m_server->error()));
        QVERIFY(QDir(binDir() + QStringLiteral("/log")).removeRecursively());
        QString error;
        QVERIFY2(m_x.start(&error), qPrintable(error));
        QProcessEnvironment env = m_x.environment(m_machine.clientEnvironment());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        // Started in Chinese whatever the locale of the test run; the language
        // chosen in the window is saved in settings of the test's own.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LC_MESSAGES"));
        m_program = XSession::startTied(QStringLiteral(NETFLASH_PROGRAM), QStringList(), env,
                                        m_dir.filePath(QStringLiteral("program.err")));
        QVERIFY(m_program != nullptr);
        QVERIFY2(waitFor([this] { return !m_x.windowsNamed(QStringLiteral("^Morvik$")).isEmpty(); }, kStartTimeoutMs),
                 "no window");
        m_window = m_x.geometry(m_x.windowsNamed(QStringLiteral("^Morvik$")).first());
    }

    void cleanupTestCase()
    {
        XSession::stopProgram(m_program);
        m_x.stop();
        m_server.reset();
        m_machine.stop();
        QDir(binDir() + QStringLiteral("/log")).removeRecursively();
        QFile::remove(binDir() + QStringLiteral("/../config/common.ini"));
        QFile::remove(trustedKeyPath());
    }

    // The only disk is selected at start; the tab asks the server and shows
    // the current and the offered version.
    void tabShowsTheOffer()
    {
        QVERIFY2(waitFor([this] { return logCount(QStringLiteral("inquiry answer: 0 \"VT1.3.0\"")) >= 1; }, 30000),
                 qPrintable(programLog()));
        QVERIFY(waitFor([this] { return upgradeButton().isValid(); }, 10000));
        QCOMPARE(m_server->inquiryLines().size(), 1);
        QVERIFY(m_server->inquiryLines().first().contains(QLatin1String("firmware 'VT1.2.0' marker 'R420E-SATA3'")));
        m_x.save(m_x.screenshot(), QStringLiteral("01-offer-chinese"));

        // English from the title bar's language menu.
        const QImage before = m_x.screenshot();
        m_x.click(QPoint(m_window.right() - 120, m_window.top() + 15));
        QThread::msleep(500);
        m_x.key(QStringLiteral("Down Return"));
        const QRect page(m_window.left() + kTabColumn, m_window.top() + 80, 600, 320);
        QVERIFY2(waitFor([&] { return m_x.screenshot().copy(page) != before.copy(page); }, 10000),
                 "the tab's texts did not change");
        QThread::msleep(300);
        m_x.save(m_x.screenshot(), QStringLiteral("02-offer-english"));
    }

    void upgradeFromTheButton()
    {
        m_machine.drive()->clearCommandLog();
        const int answersBefore = logCount(QStringLiteral("inquiry answer:"));
        upgradeAndAnswer(QStringLiteral("03-upgrade-question"), QStringLiteral("03-upgrade-success"));
        QCOMPARE(logCount(QStringLiteral("upgrade result: 0")), 1);
        // The bar moves with each chunk of the download.
        const QList<int> steps = progressSteps();
        const int chunkCount = (testing::firmwareImage(m_payload, true).size() + 32767) / 32768;
        QCOMPARE(steps.size(), 4 + chunkCount);
        QCOMPARE(steps.mid(0, 2), (QList<int>{2, 10}));
        QCOMPARE(steps.mid(steps.size() - 2), (QList<int>{90, 100}));
        for (int i = 2; i < 2 + chunkCount; ++i)
            QVERIFY(steps[i] > steps[i - 1] && steps[i] < 90);
        QCOMPARE(testing::toByteArray(m_machine.drive()->receivedFirmware()), m_payload);
        QCOMPARE(testing::downloadCommands(m_machine.drive()), 4);
        // The end message came back: a fresh inquiry, and the button is on
        // again (the drive still reports its old revision).
        QVERIFY(waitFor([&] { return logCount(QStringLiteral("inquiry answer:")) > answersBefore; }, 20000));
        QVERIFY(waitFor([this] { return upgradeButton().isValid(); }, 10000));
        m_x.save(m_x.screenshot(), QStringLiteral("04-after-upgrade"));
        // The firmware's chunks and its signature.
        QCOMPARE(m_server->chunks().size(), (testing::firmwareImage(m_payload, true).size() + 32767) / 32768 + 1);
        QCOMPARE(m_server->chunks().last().file, QStringLiteral("R420E_VT130.sfb.sig"));
        QDir files(binDir());
        QCOMPARE(files.entryList({QStringLiteral("*.sfb")}, QDir::Files), QStringList());
    }

    void serverFaultFailsTheUpgrade()
    {
        QVERIFY2(startServer({QStringLiteral("--fault"), QStringLiteral("drop"), QStringLiteral("--fault-chunk"),
                              QStringLiteral("2")}),
                 qPrintable(m_server->error()));
        m_machine.drive()->clearCommandLog();
        const int stepsBefore = progressSteps().size();
        upgradeAndAnswer(QString(), QStringLiteral("05-upgrade-failed"));
        // The connection closed: its code is in the log, not only a failure.
        QCOMPARE(logCount(QStringLiteral("[info]: firmware download failed: 7")), 1);
        QCOMPARE(logCount(QStringLiteral("upgrade result: 7")), 1);
        // The first chunk came, the second did not.
        const QList<int> steps = progressSteps().mid(stepsBefore);
        QCOMPARE(steps.size(), 3);
        QCOMPARE(steps.mid(0, 2), (QList<int>{2, 10}));
        QVERIFY(steps[2] > 10 && steps[2] < 90);
        QCOMPARE(testing::downloadCommands(m_machine.drive()), 0);
        QThread::msleep(500);
        m_x.save(m_x.screenshot(), QStringLiteral("06-after-failure"));
        QVERIFY(m_server->chunks().last().fault == QLatin1String("drop"));
    }
};

QTEST_GUILESS_MAIN(NetflashProgram)
#include "tst_netflash_program.moc"
