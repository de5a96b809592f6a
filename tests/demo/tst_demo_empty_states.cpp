// The program's window while it has no disk to show, run as its own process
// under Xvfb: a machine without drives, a bus without the service, and a
// user whom polkit refuses the read action. Each window must carry the
// message over the tabs, in Chinese and after the switch in English; the
// screenshots are kept in "screenshots" beside the test program.
#include "machine.h"
#include "polkit_rules.h"
#include "screen_reading.h"
#include "servicerig.h"
#include "wait.h"
#include "xsession.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>
#include <unistd.h>

namespace {

const int kStartTimeoutMs = 60000;
const uid_t kNobody = 65534;
// The message's panel colour (QLabel#emptyStateMessage in the theme).
const QRgb kMessagePanel = 0xFF23252C;
// The panel covers the tab area: well over 200000 pixels.
const int kPanelPixels = 200000;
// The window's background, all there is in the disk row while it is empty.
const QRgb kWindowBackground = 0xFF2B2E36;
const char kRefuseNobody[] = "polkit.addRule(function(action, subject) {\n"
                             "  if (action.id == \"com.velta.morvik.read\" && subject.user == \"nobody\")\n"
                             "    return polkit.Result.NO;\n"
                             "  return polkit.Result.NOT_HANDLED;\n"
                             "});\n";

enum class Case { NoDisk, NoService, ReadsRefused };

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    return testing::waitUntil(condition, timeoutMs, 200);
}

int pixelsOf(const QImage& image, const QRect& area, QRgb colour)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += image.pixel(x, y) == colour ? 1 : 0;
    return count;
}

// The bounding box of the panel's pixels in the window.
QRect panelArea(const QImage& image, const QRect& window)
{
    QRect box;
    const QRect inside = window.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixel(x, y) == kMessagePanel)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The strip of disk entries between the title bar and the tabs.
QRect diskRow(const QRect& window)
{
    return QRect(window.left() + 10, window.top() + 36, window.width() - 20, 40);
}

} // namespace

Q_DECLARE_METATYPE(Case)

class TestDemoEmptyStates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void messageNamesTheCase_data();
    void messageNamesTheCase();
    void arrivingDiskClearsTheMessageAndTheLastOneBringsItBack();

private:
    // Starts the program on the bus at `address`, as `uid`; false when no
    // window came.
    bool startProgram(const QString& address, uid_t uid, QString* error);
    void stopProgram();
    bool messageShown() const { return pixelsOf(m_x.screenshot(), m_window, kMessagePanel) > kPanelPixels; }
    bool programRuns() const { return m_program && m_program->state() == QProcess::Running; }
    // Checks the message's panel and that it holds text within its frame,
    // and saves the window as `name`.
    void checkMessage(const QString& name);
    void switchToEnglish();

    testing::PolkitRules m_rules{QStringLiteral("10-morvik-test-empty-states.rules"), kRefuseNobody};
    XSession m_x;
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QProcess> m_program;
    QRect m_window;
};

void TestDemoEmptyStates::initTestCase()
{
    QVERIFY2(m_rules.isValid(), qPrintable(m_rules.path()));
    QString error;
    QVERIFY2(m_x.start(&error), qPrintable(error));
}

void TestDemoEmptyStates::cleanupTestCase()
{
    stopProgram();
    m_x.stop();
}

void TestDemoEmptyStates::cleanup()
{
    stopProgram();
}

bool TestDemoEmptyStates::startProgram(const QString& address, uid_t uid, QString* error)
{
    m_runtime.reset(new QTemporaryDir);
    if (!m_runtime->isValid() || chown(QFile::encodeName(m_runtime->path()).constData(), uid, uid) != 0) {
        *error = QStringLiteral("no runtime folder");
        return false;
    }
    QProcessEnvironment env = m_x.environment(QProcessEnvironment::systemEnvironment());
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
    env.insert(QStringLiteral("HOME"), m_runtime->path());
    const QString user = QString::number(uid);
    const QString log = m_runtime->filePath(QStringLiteral("program.err"));
    m_program = XSession::startTied(QStringLiteral("setpriv"),
                                    {QStringLiteral("--reuid=") + user, QStringLiteral("--regid=") + user,
                                     QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                     QStringLiteral(MORVIK_E2E_PROGRAM)},
                                    env, log);
    const bool shown = m_program != nullptr
        && waitFor([this] { return !programRuns() || !m_x.windowsNamed(QStringLiteral("^Morvik$")).isEmpty(); },
                   kStartTimeoutMs);
    if (!shown || !programRuns()) {
        QFile file(log);
        *error = QStringLiteral("no window: ")
            + (file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString());
        return false;
    }
    m_window = m_x.geometry(m_x.windowsNamed(QStringLiteral("^Morvik$")).first());
    return true;
}

void TestDemoEmptyStates::stopProgram()
{
    XSession::stopProgram(m_program);
}

void TestDemoEmptyStates::checkMessage(const QString& name)
{
    QVERIFY2(waitFor([this] { return messageShown(); }, kStartTimeoutMs), "no message over the tabs");
    const QImage shot = m_x.screenshot();
    m_x.save(shot, name);
    const QRect panel = panelArea(shot, m_window);
    // The panel lies inside the window below the disk row.
    QVERIFY2(m_window.adjusted(0, 60, 0, 0).contains(panel), qPrintable(name));
    // Text: lines of glyphs in the panel, none touching its frame, where a
    // clipped line would.
    const QRect inner = panel.adjusted(12, 12, -12, -12);
    QVERIFY2(pixelsOtherThan(shot, inner, kMessagePanel) > 2000, qPrintable(name));
    const QRect frame = panel.adjusted(2, 2, -2, -2);
    QCOMPARE(pixelsOtherThan(shot, QRect(frame.left(), frame.top(), frame.width(), 8), kMessagePanel), 0);
    QCOMPARE(pixelsOtherThan(shot, QRect(frame.left(), frame.bottom() - 7, frame.width(), 8), kMessagePanel), 0);
}

// The title bar's language button, fourth from the right; its menu's first
// entry is English.
void TestDemoEmptyStates::switchToEnglish()
{
    const QImage before = m_x.screenshot(m_window);
    m_x.click(QPoint(m_window.right() - 120, m_window.top() + 15));
    QThread::msleep(500);
    m_x.key(QStringLiteral("Down Return"));
    QVERIFY2(waitFor([&] { return m_x.screenshot(m_window) != before; }, 10000), "the language did not change");
    QThread::msleep(300);
}

void TestDemoEmptyStates::messageNamesTheCase_data()
{
    QTest::addColumn<Case>("which");
    QTest::addColumn<QString>("name");
    QTest::newRow("machine without drives") << Case::NoDisk << QStringLiteral("empty-no-disk");
    QTest::newRow("bus without the service") << Case::NoService << QStringLiteral("empty-no-service");
    QTest::newRow("polkit refuses the reads") << Case::ReadsRefused << QStringLiteral("empty-reads-refused");
}

void TestDemoEmptyStates::messageNamesTheCase()
{
    QFETCH(Case, which);
    QFETCH(QString, name);
    std::unique_ptr<testing::Machine> machine;
    ServiceRig bareBus;
    QString address;
    uid_t uid = 0;
    if (which == Case::NoService) {
        QVERIFY(bareBus.startBus());
        QVERIFY(bareBus.startPolkit());
        address = bareBus.busAddress();
    } else {
        machine.reset(new testing::Machine);
        // Refused reads hide a disk that is there.
        if (which == Case::ReadsRefused) {
            QVERIFY2(machine->addDriveFile(QStringLiteral("sda"), QStringLiteral("healthy.drive")),
                     qPrintable(machine->error()));
            uid = kNobody;
        }
        QVERIFY2(machine->start(), qPrintable(machine->error()));
        address = machine->busAddress();
    }
    QString error;
    QVERIFY2(startProgram(address, uid, &error), qPrintable(error));
    checkMessage(name + QStringLiteral("-cn"));
    QCOMPARE(pixelsOtherThan(m_x.screenshot(), diskRow(m_window), kWindowBackground), 0);
    switchToEnglish();
    checkMessage(name + QStringLiteral("-en"));
}

void TestDemoEmptyStates::arrivingDiskClearsTheMessageAndTheLastOneBringsItBack()
{
    testing::Machine machine;
    QVERIFY2(machine.start(), qPrintable(machine.error()));
    QString error;
    QVERIFY2(startProgram(machine.busAddress(), 0, &error), qPrintable(error));
    QVERIFY2(waitFor([this] { return messageShown(); }, kStartTimeoutMs), "no message over the tabs");
    QCOMPARE(pixelsOtherThan(m_x.screenshot(), diskRow(m_window), kWindowBackground), 0);

    QVERIFY2(machine.plugIn(QStringLiteral("sda"), QStringLiteral("healthy.drive")), qPrintable(machine.error()));
    QVERIFY2(waitFor([this] { return diskEntries(m_x.screenshot(), m_window).size() == 1; }, 15000), "no entry");
    QVERIFY2(waitFor([this] { return !messageShown(); }, 5000), "the message stayed");
    m_x.save(m_x.screenshot(), QStringLiteral("empty-disk-arrived"));

    QVERIFY(machine.pullOut(QStringLiteral("sda")));
    QVERIFY2(waitFor([this] { return messageShown(); }, 15000), "no message after the last disk left");
    QCOMPARE(pixelsOtherThan(m_x.screenshot(), diskRow(m_window), kWindowBackground), 0);
    m_x.save(m_x.screenshot(), QStringLiteral("empty-last-disk-left"));
}

QTEST_MAIN(TestDemoEmptyStates)
#include "tst_demo_empty_states.moc"
