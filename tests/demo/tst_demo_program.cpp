// The program as a user runs it: its own process on an X display with a
// system tray, the real service on a private bus with simulated drives
// (/dev/sda the system disk, /dev/sdb worn down to its life threshold,
// /dev/sdc of the SATA2 line that the Health plug-in does not serve). It is
// driven with xdotool and checked on screenshots, which are kept in
// "screenshots" beside the test program.
#include "machine.h"
#include "screen_reading.h"
#include "wait.h"
#include "xsession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>
#include <unistd.h>

namespace {

const int kStartTimeoutMs = 60000;
// The keys that pick an entry of the language menu: English, Chinese.
const QString kChooseEnglish = QStringLiteral("Down Return");
const QString kChooseChinese = QStringLiteral("Down Down Return");
// The unprivileged user the test runs a second copy as.
const uid_t kOtherUser = 65534;

// Waits until `condition` holds, looking every 200 ms since most conditions
// take a screenshot; false after timeoutMs.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    return testing::waitUntil(condition, timeoutMs, 200);
}

QString describe(const QList<ColourRun>& runs)
{
    QStringList parts;
    for (const ColourRun& run : runs)
        parts << QStringLiteral("%1+%2 #%3")
                     .arg(run.x)
                     .arg(run.length)
                     .arg(run.colour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    return parts.join(QStringLiteral(", "));
}

QString describe(const QList<QRgb>& colours)
{
    QStringList parts;
    for (QRgb colour : colours)
        parts << QStringLiteral("#%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    return parts.join(QStringLiteral(", "));
}

} // namespace

class TestDemoProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void disksAppearWithTheSystemDiskSelected();
    void trayIconBlinksEverySecond();
    void tabsFollowTheSelectedDisk();
    void plugInAndPullOut();
    void secondCopyBringsTheFirstBack();
    void anotherUserRunsACopyOfTheirOwn();
    void languageSwitchRetitlesTheTabs();
    void trayRestoresTheWindowAndNamesTheWornDisk();
    void exitFromTheTrayEndsTheProgram();
    void restartKeepsTheChosenLanguage();
    void firstStartFollowsAnEnglishLocale();

private:
    QImage windowShot() const { return m_x.screenshot(); }
    QList<ColourRun> entries() const { return diskEntries(m_x.screenshot(), m_window); }
    QRect trayIcon() const;
    // Samples the tray icon: true while it shows a picture.
    bool trayIconShown() const;
    bool programRuns() const { return m_program && m_program->state() == QProcess::Running; }
    QString programLog() const;
    // The program's environment: this display, the machine's bus and, for
    // the user running this test, the runtime folder of the first copy.
    QProcessEnvironment programEnvironment() const;
    // Starts the program again (the one before has ended) with `env` and
    // answers the picture of its first tab's title, saved with the whole
    // window as <shot>.png.
    QImage restartedFirstTab(const QProcessEnvironment& env, const QString& shot);
    // Chooses a language from the title bar's menu (`keys` pick the entry)
    // and answers the first tab's title once it differs from `shown`, or
    // after five seconds.
    QImage firstTabAfterChoosing(const QString& keys, const QImage& shown);
    QPoint closeButton() const { return QPoint(m_window.right() - 30, m_window.top() + 15); }

    std::unique_ptr<testing::Machine> m_machine;
    XSession m_x;
    std::unique_ptr<QProcess> m_program;
    QTemporaryDir m_dir;
    QString m_mainWindow;
    QRect m_window;
    QRect m_firstTab; // the first tab's title in the window
};

void TestDemoProgram::initTestCase()
{
    m_machine.reset(new testing::Machine);
    QVERIFY2(m_machine->addDriveFile(QStringLiteral("sda"), QStringLiteral("system.drive")),
             qPrintable(m_machine->error()));
    QVERIFY2(m_machine->addDriveFile(QStringLiteral("sdb"), QStringLiteral("worn-at-threshold.drive")),
             qPrintable(m_machine->error()));
    QVERIFY2(m_machine->addDriveFile(QStringLiteral("sdc"), QStringLiteral("gen2.drive")),
             qPrintable(m_machine->error()));
    QVERIFY2(m_machine->setSystemDisk(QStringLiteral("sda")), qPrintable(m_machine->error()));
    QVERIFY2(m_machine->start(), qPrintable(m_machine->error()));
    QString error;
    QVERIFY2(m_x.start(&error), qPrintable(error));

    m_program = XSession::startTied(QStringLiteral(MORVIK_E2E_PROGRAM), QStringList(), programEnvironment(),
                                    m_dir.filePath(QStringLiteral("program.err")));
    QVERIFY(m_program != nullptr);
    // The window shows, and the program keeps running: a copy that found the
    // lock taken would have ended by now.
    QVERIFY2(waitFor([this] { return !programRuns() || !m_x.windowsNamed(QStringLiteral("^Morvik$")).isEmpty(); },
                     kStartTimeoutMs),
             "no window");
    QVERIFY2(programRuns(), qPrintable(QStringLiteral("the program ended: %1").arg(programLog())));
    const QStringList windows = m_x.windowsNamed(QStringLiteral("^Morvik$"));
    QCOMPARE(windows.size(), 1);
    m_mainWindow = windows.first();
    m_window = m_x.geometry(m_mainWindow);
    QCOMPARE(m_window.size(), QSize(850, 583));
}

void TestDemoProgram::cleanupTestCase()
{
    XSession::stopProgram(m_program);
    m_x.stop();
    m_machine.reset();
}

QProcessEnvironment TestDemoProgram::programEnvironment() const
{
    QProcessEnvironment env = m_x.environment(m_machine->clientEnvironment());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    // A Chinese locale, and settings of the test's own: the language chosen
    // in the window is saved there, never in the settings of the user.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    return env;
}

QString TestDemoProgram::programLog() const
{
    QFile file(m_dir.filePath(QStringLiteral("program.err")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

QRect TestDemoProgram::trayIcon() const
{
    // The tray host embeds the icon's window in its panel.
    const QRect panel = m_x.geometry(m_x.windowsNamed(QStringLiteral("^panel$")).value(0));
    for (const QString& window : m_x.windowsOfProcess(m_program->processId())) {
        const QRect area = m_x.geometry(window);
        if (panel.contains(area) && area.width() < 64)
            return area;
    }
    return QRect();
}

bool TestDemoProgram::trayIconShown() const
{
    const QRect icon = trayIcon();
    const QImage image = m_x.screenshot(icon);
    const QRgb background = image.pixel(0, 0);
    return pixelsOtherThan(image, image.rect(), background) > 50;
}

void TestDemoProgram::disksAppearWithTheSystemDiskSelected()
{
    QList<ColourRun> runs;
    QVERIFY2(waitFor([&] { return (runs = entries()).size() == 3; }, kStartTimeoutMs), qPrintable(describe(runs)));
    QCOMPARE(runs.at(0).colour, kEntrySelected); // /dev/sda, the system disk
    QCOMPARE(runs.at(1).colour, kEntryNormal);
    QCOMPARE(runs.at(2).colour, kEntryNormal);
    const QImage shot = windowShot();
    // Three plug-in tabs, the first one current.
    QCOMPARE(tabColours(shot, m_window), QList<QRgb>({kTabSelected, kTabNormal, kTabNormal}));
    m_x.save(shot, QStringLiteral("01-started"));
}

void TestDemoProgram::trayIconBlinksEverySecond()
{
    QVERIFY2(waitFor([this] { return trayIcon().isValid(); }, kStartTimeoutMs), "no tray icon");
    // Times at which the icon changed between shown and hidden.
    QList<qint64> changes;
    QElapsedTimer timer;
    timer.start();
    bool last = trayIconShown();
    bool sawShown = last;
    bool sawHidden = !last;
    while (timer.elapsed() < 4500) {
        const bool shown = trayIconShown();
        if (shown != last) {
            changes << timer.elapsed();
            last = shown;
            m_x.save(m_x.screenshot(),
                     shown ? QStringLiteral("02-tray-icon-shown") : QStringLiteral("03-tray-icon-hidden"));
        }
        sawShown = sawShown || shown;
        sawHidden = sawHidden || !shown;
    }
    QVERIFY(sawShown && sawHidden);
    QVERIFY2(changes.size() >= 3, qPrintable(QString::number(changes.size())));
    for (int i = 1; i < changes.size(); ++i) {
        const qint64 period = changes.at(i) - changes.at(i - 1);
        QVERIFY2(period > 500 && period < 1500, qPrintable(QString::number(period)));
    }
}

void TestDemoProgram::tabsFollowTheSelectedDisk()
{
    int top = 0;
    QList<ColourRun> runs = diskEntries(windowShot(), m_window, &top);
    QCOMPARE(runs.size(), 3);
    m_x.click(QPoint(runs.at(2).x + runs.at(2).length / 2, top + 20)); // /dev/sdc
    QList<QRgb> tabs;
    QVERIFY2(waitFor([&] { return (tabs = tabColours(windowShot(), m_window)).value(0) == kTabDisabled; }, 10000),
             qPrintable(describe(tabs)));
    QCOMPARE(tabs.size(), 3);
    QVERIFY(tabs.at(1) != kTabDisabled);
    QVERIFY(tabs.at(2) != kTabDisabled);
    runs = entries();
    QCOMPARE(runs.at(2).colour, kEntrySelected);
    QCOMPARE(runs.at(0).colour, kEntryNormal);
    m_x.save(windowShot(), QStringLiteral("04-sata2-disk-selected"));

    m_x.click(QPoint(runs.at(0).x + runs.at(0).length / 2, top + 20)); // back to /dev/sda
    QVERIFY2(waitFor([&] { return !(tabs = tabColours(windowShot(), m_window)).contains(kTabDisabled); }, 10000),
             qPrintable(describe(tabs)));
    QCOMPARE(entries().at(0).colour, kEntrySelected);
}

void TestDemoProgram::plugInAndPullOut()
{
    QVERIFY2(m_machine->plugIn(QStringLiteral("sdd"), QStringLiteral("spare.drive")), qPrintable(m_machine->error()));
    QList<ColourRun> runs;
    QVERIFY2(waitFor([&] { return (runs = entries()).size() == 4; }, 15000), qPrintable(describe(runs)));
    QCOMPARE(runs.at(0).colour, kEntrySelected);
    QCOMPARE(runs.at(3).colour, kEntryNormal);
    m_x.save(windowShot(), QStringLiteral("05-disk-plugged-in"));

    QVERIFY(m_machine->pullOut(QStringLiteral("sdd")));
    QVERIFY2(waitFor([&] { return (runs = entries()).size() == 3; }, 15000), qPrintable(describe(runs)));
    QCOMPARE(runs.at(0).colour, kEntrySelected);
    m_x.save(windowShot(), QStringLiteral("06-disk-pulled-out"));
}

// The close button puts the window into the tray. A second start by the same
// user finds the lock taken, has the first copy bring its window back to
// the front, ends at once and shows nothing of its own.
void TestDemoProgram::secondCopyBringsTheFirstBack()
{
    m_x.click(closeButton());
    QVERIFY2(waitFor([this] { return m_x.windowsNamed(QStringLiteral("^Morvik$")).isEmpty(); }, 10000),
             "the window stayed on the screen");
    QVERIFY(programRuns());

    QProcess second;
    second.setProcessEnvironment(programEnvironment());
    second.start(QStringLiteral(MORVIK_E2E_PROGRAM), QStringList());
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(programRuns());
    QVERIFY2(waitFor([this] { return m_x.windowsNamed(QStringLiteral("^Morvik$")).size() == 1; }, 10000),
             "the first copy's window did not come back");
    QCOMPARE(m_x.windowsNamed(QStringLiteral("^Morvik$")).first(), m_mainWindow);
    m_window = m_x.geometry(m_mainWindow);
    QCOMPARE(m_window.size(), QSize(850, 583));
    m_x.save(windowShot(), QStringLiteral("07-back-after-a-second-start"));
}

// The lock is each user's own: another user's start runs a copy of its own,
// with its window beside the first one's.
void TestDemoProgram::anotherUserRunsACopyOfTheirOwn()
{
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QCOMPARE(chown(QFile::encodeName(runtime.path()).constData(), kOtherUser, kOtherUser), 0);
    QProcessEnvironment env = m_x.environment(m_machine->clientEnvironment());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("HOME"), runtime.path());
    const QString user = QString::number(kOtherUser);
    std::unique_ptr<QProcess> other = XSession::startTied(
        QStringLiteral("setpriv"),
        {QStringLiteral("--reuid=") + user, QStringLiteral("--regid=") + user, QStringLiteral("--clear-groups"),
         QStringLiteral("--"), QStringLiteral(MORVIK_E2E_PROGRAM)},
        env, m_dir.filePath(QStringLiteral("other-user.err")));
    QVERIFY(other != nullptr);
    const bool shown = waitFor(
        [&] { return other->state() != QProcess::Running || m_x.windowsNamed(QStringLiteral("^Morvik$")).size() == 2; },
        kStartTimeoutMs);
    QFile errors(m_dir.filePath(QStringLiteral("other-user.err")));
    const QString said = errors.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(errors.readAll()) : QString();
    QVERIFY2(shown && other->state() == QProcess::Running,
             qPrintable(QStringLiteral("the other user's copy ended with %1: %2").arg(other->exitCode()).arg(said)));
    QVERIFY(programRuns());
    m_x.save(windowShot(), QStringLiteral("08-another-users-copy"));

    other->terminate();
    QVERIFY(other->waitForFinished(10000));
    QVERIFY2(waitFor([this] { return m_x.windowsNamed(QStringLiteral("^Morvik$")).size() == 1; }, 10000),
             "the other user's window stayed");
}

void TestDemoProgram::languageSwitchRetitlesTheTabs()
{
    const QImage before = windowShot();
    const QList<QRect> tabs = tabRects(before, m_window);
    QCOMPARE(tabs.size(), 3);
    // The title bar's language button, fourth from the right; its menu's
    // first entry is English.
    const QPoint languageButton(m_window.right() - 120, m_window.top() + 15);
    m_x.click(languageButton);
    QThread::msleep(500);
    m_x.save(windowShot(), QStringLiteral("09-language-menu"));
    m_x.key(QStringLiteral("Down Return"));
    QVERIFY2(waitFor([&] { return windowShot().copy(tabs.at(0)) != before.copy(tabs.at(0)); }, 10000),
             "the tab titles did not change");
    const QImage english = windowShot();
    for (const QRect& tab : tabs)
        QVERIFY(english.copy(tab) != before.copy(tab));
    QCOMPARE(m_x.xdotool({QStringLiteral("getwindowname"), m_mainWindow}).trimmed(), QStringLiteral("Morvik"));
    m_x.save(english, QStringLiteral("10-english"));

    // Back to Chinese: the second entry; the tabs look as before.
    m_x.click(languageButton);
    QThread::msleep(500);
    m_x.key(QStringLiteral("Down Down Return"));
    QVERIFY2(waitFor([&] { return windowShot().copy(tabs.at(0)) == before.copy(tabs.at(0)); }, 10000),
             "the tab titles did not change back");
}

void TestDemoProgram::trayRestoresTheWindowAndNamesTheWornDisk()
{
    const QRect icon = trayIcon();
    QVERIFY(icon.isValid());
    const QStringList before = m_x.windowsOfProcess(m_program->processId());
    m_x.click(icon.center());
    // One warning box, a window of its own above the main window.
    QStringList boxes;
    QVERIFY2(waitFor(
                 [&] {
                     boxes.clear();
                     for (const QString& w : m_x.windowsOfProcess(m_program->processId()))
                         if (!before.contains(w))
                             boxes << w;
                     return !boxes.isEmpty();
                 },
                 10000),
             "no warning box");
    QCOMPARE(boxes.size(), 1);
    const QRect box = m_x.geometry(boxes.first());
    QVERIFY2(box.width() >= 300 && box.height() >= 150,
             qPrintable(QStringLiteral("%1x%2").arg(box.width()).arg(box.height())));
    m_x.save(windowShot(), QStringLiteral("11-life-warning"));
    // The blinking has stopped: the icon stays.
    for (int i = 0; i < 6; ++i) {
        QVERIFY(trayIconShown());
        QThread::msleep(250);
    }
    // Enter answers with the default button, Ignore.
    m_x.xdotool({QStringLiteral("mousemove"), QString::number(box.center().x()), QString::number(box.center().y())});
    m_x.key(QStringLiteral("Return"));
    QVERIFY2(waitFor([&] { return m_x.windowsOfProcess(m_program->processId()).size() == before.size(); }, 10000),
             "the warning box stayed");
}

void TestDemoProgram::exitFromTheTrayEndsTheProgram()
{
    const QRect icon = trayIcon();
    QVERIFY(icon.isValid());
    m_x.click(icon.center(), 3);
    QThread::msleep(500);
    m_x.save(windowShot(), QStringLiteral("12-tray-menu"));
    m_x.key(QStringLiteral("Up Return")); // "Exit", the last entry
    QVERIFY2(m_program->waitForFinished(20000), "the program did not end");
    const QString log = programLog();
    QVERIFY2(m_program->exitStatus() == QProcess::NormalExit && m_program->exitCode() == 0,
             qPrintable(QStringLiteral("exit code %1\n%2").arg(m_program->exitCode()).arg(log)));
    QVERIFY2(!log.contains(QStringLiteral("AddressSanitizer")) && !log.contains(QStringLiteral("LeakSanitizer")),
             qPrintable(log));
    QVERIFY(trayIcon().isNull() || m_x.windowsOfProcess(m_program->processId()).isEmpty());
}

QImage TestDemoProgram::restartedFirstTab(const QProcessEnvironment& env, const QString& shot)
{
    m_program = XSession::startTied(QStringLiteral(MORVIK_E2E_PROGRAM), QStringList(), env,
                                    m_dir.filePath(QStringLiteral("program.err")));
    if (m_program == nullptr)
        return QImage();
    QStringList windows;
    waitFor(
        [&] {
            windows = m_x.windowsNamed(QStringLiteral("^Morvik$"));
            return !programRuns() || !windows.isEmpty();
        },
        kStartTimeoutMs);
    if (!programRuns() || windows.size() != 1)
        return QImage();
    m_mainWindow = windows.first();
    m_window = m_x.geometry(m_mainWindow);
    // The tabs come with the start-up scan's disks.
    QList<QRect> tabs;
    waitFor([&] { return (tabs = tabRects(windowShot(), m_window)).size() == 3; }, kStartTimeoutMs);
    if (tabs.size() != 3)
        return QImage();
    QThread::msleep(500);
    const QImage image = windowShot();
    m_x.save(image, shot);
    m_firstTab = tabRects(image, m_window).at(0);
    return image.copy(m_firstTab);
}

QImage TestDemoProgram::firstTabAfterChoosing(const QString& keys, const QImage& shown)
{
    m_x.click(QPoint(m_window.right() - 120, m_window.top() + 15));
    QThread::msleep(500);
    m_x.key(keys);
    QImage now;
    waitFor([&] { return (now = windowShot().copy(m_firstTab)) != shown; }, 5000);
    return now;
}

// The last choice of the language menu was Chinese: a start with an English
// locale still shows Chinese, the saved choice wins over the locale. The
// tabs change when English is chosen and look as at the start again when
// Chinese is.
void TestDemoProgram::restartKeepsTheChosenLanguage()
{
    QVERIFY(!programRuns());
    QProcessEnvironment env = programEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    const QImage started = restartedFirstTab(env, QStringLiteral("13-restart-chinese-chosen"));
    QVERIFY2(!started.isNull(), qPrintable(programLog()));
    const QImage english = firstTabAfterChoosing(kChooseEnglish, started);
    QVERIFY(english != started);
    QCOMPARE(firstTabAfterChoosing(kChooseChinese, english), started);
    m_program->terminate();
    QVERIFY(m_program->waitForFinished(20000));
}

// No choice saved yet: an English locale starts the program in English.
// Choosing Chinese changes the tabs, choosing English brings back the start.
void TestDemoProgram::firstStartFollowsAnEnglishLocale()
{
    QVERIFY(!programRuns());
    const QString config = m_dir.filePath(QStringLiteral("config-english"));
    QProcessEnvironment env = programEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    const QImage started = restartedFirstTab(env, QStringLiteral("14-english-locale"));
    QVERIFY2(!started.isNull(), qPrintable(programLog()));
    // Nothing is saved until the user chooses.
    QVERIFY(!QFile::exists(config + QStringLiteral("/morvik/morvik-gui.conf")));
    const QImage chinese = firstTabAfterChoosing(kChooseChinese, started);
    QVERIFY(chinese != started);
    QCOMPARE(firstTabAfterChoosing(kChooseEnglish, chinese), started);
    QVERIFY(QFile::exists(config + QStringLiteral("/morvik/morvik-gui.conf")));
    m_program->terminate();
    QVERIFY(m_program->waitForFinished(20000));
}

QTEST_GUILESS_MAIN(TestDemoProgram)
#include "tst_demo_program.moc"
