// The main window without plug-ins and without a service answering: the
// life setting, the tray icon's blinking and menu, the title-bar buttons,
// and how the program ends.
#include "basetitlebar.h"
#include "box_answer.h"
#include "mainwindow.h"
#include "mystylemessagebox.h"
#include "mythread.h"
#include "quit_requests.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// What exec() answers when the test, not the program, ended the event loop.
const int kLoopLeftByTheTest = 77;

bool trayShown()
{
    return true;
}

bool noTray()
{
    return false;
}

// Ends the event loop the test runs unless the program has ended it before.
void leaveTheLoopLater(QTimer* timer, int ms)
{
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [] { QCoreApplication::exit(kLoopLeftByTheTest); });
    timer->start(ms);
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void parseXml_data();
    void parseXml();
    void noPluginsNoTabs();
    void blinkAlternatesTheTrayIcon();
    void contextClickLeavesTheWarnings();
    void minimiseButton();
    void boxAnsweredInTheTrayKeepsTheProgram();
    void closeButton_data();
    void closeButton();
    void exitFromTheTrayEndsTheProgram();

private:
    std::unique_ptr<MainWindow> m_window;
    QTemporaryDir m_dir;
};

void TestMainWindow::initTestCase()
{
    QVERIFY(QDir::setCurrent(QStringLiteral(MORVIK_TREE_NONE "/files/bin")));
    m_window.reset(new MainWindow);
    m_window->show();
    m_window->init();
    // The start-up scan finds no service: the monitor starts with nothing.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->lifeThread()->isRunning(), 30000);
    QVERIFY(m_window->lifeThread()->getDevices().empty());
}

void TestMainWindow::cleanupTestCase()
{
    QElapsedTimer timer;
    timer.start();
    m_window.reset();
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
}

void TestMainWindow::parseXml_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("threshold");

    QTest::newRow("life") << QByteArray("<?xml version=\"1.0\"?>\n<life>10</life>\n") << 0 << 10;
    QTest::newRow("other value") << QByteArray("<life>25</life>") << 0 << 25;
    QTest::newRow("attributes and children ignored")
        << QByteArray("<life unit=\"percent\">7<note>x</note></life>") << 0 << 7;
    QTest::newRow("not a number") << QByteArray("<life>many</life>") << 0 << 0;
    QTest::newRow("no life element") << QByteArray("<settings><life>5</life></settings>") << 0 << 0;
    QTest::newRow("malformed") << QByteArray("<life>12") << 1 << -1;
    QTest::newRow("missing file") << QByteArray() << 1 << -1;
}

// threshold -1: the value read before stays.
void TestMainWindow::parseXml()
{
    QFETCH(QByteArray, content);
    QFETCH(int, result);
    QFETCH(int, threshold);
    const QString path =
        m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QCOMPARE(m_window->parseXml(m_dir.filePath(QStringLiteral("start"))), 1);
    {
        QFile start(m_dir.filePath(QStringLiteral("start")));
        QVERIFY(start.open(QIODevice::WriteOnly));
        start.write("<life>33</life>");
    }
    QCOMPARE(m_window->parseXml(m_dir.filePath(QStringLiteral("start"))), 0);
    QCOMPARE(m_window->lifeThreshold(), 33);
    QFile::remove(m_dir.filePath(QStringLiteral("start")));

    QCOMPARE(m_window->parseXml(path), result);
    QCOMPARE(m_window->lifeThreshold(), threshold == -1 ? 33 : threshold);
}

void TestMainWindow::noPluginsNoTabs()
{
    auto* tabs = m_window->findChild<QTabWidget*>(QStringLiteral("tabMainWidget"));
    QVERIFY(tabs != nullptr);
    QCOMPARE(tabs->count(), 0); // the form's placeholder tabs are gone
    QCOMPARE(tabs->tabPosition(), QTabWidget::West);
    m_window->slotUpdatePluginSate(QStringLiteral("/dev/sda"));
    QCOMPARE(tabs->count(), 0);
}

void TestMainWindow::blinkAlternatesTheTrayIcon()
{
    QSystemTrayIcon* tray = m_window->trayIcon();
    QVERIFY(tray != nullptr);
    QVERIFY(!tray->icon().isNull());
    const quint64 start = m_window->blinkCount();
    QList<bool> shown;
    for (int i = 0; i < 4; ++i) {
        m_window->updateIcon();
        shown << !tray->icon().isNull();
    }
    QCOMPARE(m_window->blinkCount(), start + 4);
    if (start % 2 == 0)
        QCOMPARE(shown, QList<bool>({false, true, false, true}));
    else
        QCOMPARE(shown, QList<bool>({true, false, true, false}));

    // Restoring the window ends the blinking with the normal icon.
    m_window->blinkTimer()->start(1000);
    m_window->updateIcon();
    if (tray->icon().isNull())
        m_window->Normal();
    else {
        m_window->updateIcon();
        m_window->Normal();
    }
    QVERIFY(!m_window->blinkTimer()->isActive());
    QVERIFY(!tray->icon().isNull());
}

void TestMainWindow::contextClickLeavesTheWarnings()
{
    m_window->blinkTimer()->start(1000);
    emit m_window->trayIcon()->activated(QSystemTrayIcon::Context);
    QVERIFY(m_window->blinkTimer()->isActive());
    emit m_window->trayIcon()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(!m_window->blinkTimer()->isActive());
    QVERIFY(m_window->isVisible());
}

void TestMainWindow::minimiseButton()
{
    m_window->onButtonMinClicked();
    QTRY_VERIFY(m_window->isMinimized());
    // A minimised window is hidden when the tray icon is activated, then shown.
    emit m_window->trayIcon()->activated(QSystemTrayIcon::Trigger);
    QTRY_VERIFY(!m_window->isMinimized());
    QVERIFY(m_window->isVisible());

    m_window->setWindowFlags(m_window->windowFlags() | Qt::Tool);
    m_window->show();
    m_window->onButtonMinClicked();
    QVERIFY(!m_window->isVisible());
    m_window->setWindowFlags(Qt::FramelessWindowHint);
    m_window->setAttribute(Qt::WA_QuitOnClose); // a tool window had cleared it
    m_window->show();
}

// A box answered while the window is in the tray (as a plug-in's box after
// an upgrade) closes the last visible window: the program goes on. Qt's
// last-window rule acts only inside the event loop of exec(), so the test
// runs one and ends it itself; a request to end the program would be seen.
void TestMainWindow::boxAnsweredInTheTrayKeepsTheProgram()
{
    MainWindow::setSystemTrayProbe(trayShown);
    m_window->onButtonCloseClicked();
    QVERIFY(!m_window->isVisible());

    testing::QuitRequests quits;
    BoxAnswer answer(QMessageBox::Ok);
    QTimer::singleShot(0, m_window.get(), [this] {
        showCritical(m_window.get(), QStringLiteral("Critical"), QStringLiteral("Upgrade failed."), QMessageBox::Ok,
                     QMessageBox::Ok);
        QTimer::singleShot(0, [] { QCoreApplication::exit(kLoopLeftByTheTest); });
    });
    QTimer safety;
    leaveTheLoopLater(&safety, 20000);
    QCOMPARE(QCoreApplication::exec(), kLoopLeftByTheTest);
    QCOMPARE(answer.boxes(), 1);
    QCOMPARE(quits.count(), 0);

    MainWindow::setSystemTrayProbe(nullptr);
    m_window->showNormal();
}

void TestMainWindow::closeButton_data()
{
    QTest::addColumn<bool>("tray");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("minimised");

    QTest::newRow("with a tray: into the tray") << true << true << false;
    QTest::newRow("without a tray: minimised, there is no way back from hidden") << false << false << true;
}

void TestMainWindow::closeButton()
{
    QFETCH(bool, tray);
    QFETCH(bool, hidden);
    QFETCH(bool, minimised);
    m_window->showNormal();
    QTRY_VERIFY(m_window->isVisible() && !m_window->isMinimized());

    MainWindow::setSystemTrayProbe(tray ? trayShown : noTray);
    emit m_window->titleBar()->signalButtonCloseClicked();
    MainWindow::setSystemTrayProbe(nullptr);
    QTRY_COMPARE(m_window->isMinimized(), minimised);
    QCOMPARE(m_window->isVisible(), !hidden);
    m_window->showNormal();
}

// The tray menu's Exit closes the window and ends the event loop.
void TestMainWindow::exitFromTheTrayEndsTheProgram()
{
    QMenu* menu = m_window->trayIcon()->contextMenu();
    QCOMPARE(menu->objectName(), QStringLiteral("trayMenu"));
    QCOMPARE(menu->actions().size(), 3);
    QVERIFY(menu->actions().at(1)->isSeparator());
    QCOMPARE(menu->styleSheet(),
             QStringLiteral("QMenu{background-color: black;border:solid white;}"
                            "QMenu::item:selected {background: rgb(54, 78, 111);}"));
    QTimer::singleShot(0, m_window.get(), [menu] { menu->actions().last()->trigger(); });
    QTimer safety;
    leaveTheLoopLater(&safety, 20000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!m_window->isVisible());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
