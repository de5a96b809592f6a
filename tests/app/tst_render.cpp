// Renders the title bar, a message box of each kind and the plug-in tab bar
// with the shipped theme into PNG files (MORVIK_RENDER_DIR) and checks that
// the glyphs show and the colours are the theme's.

#include "appdefs.h"
#include "appstyle.h"
#include "basetitlebar.h"
#include "horizontalstyletab.h"
#include "message_box_testing.h"
#include "mystylemessagebox.h"
#include "programtree.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

using ShowFunction = int (*)(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons,
                             QMessageBox::StandardButton);
// Registers the function-pointer type so that messageBoxes_data can store each show function in a
// data column and QFETCH can read it back.
Q_DECLARE_METATYPE(ShowFunction)

namespace {

// The shipped theme in the source tree. markerColour reads the expected colours from it, and
// initTestCase copies it into the program tree so that SetAppStyle applies the same file.
const QString kTheme = QStringLiteral(MORVIK_SOURCE_DIR "/config/darkblack.css");

// Builds the output path from a bare name, for example "titlebar" becomes "<render
// dir>/titlebar.png". initTestCase creates the folder beforehand.
QString renderPath(const QString& name)
{
    return QStringLiteral(MORVIK_RENDER_DIR "/") + name + QStringLiteral(".png");
}

// Scans every theme line and keeps no early exit, because the callback always returns true. Each
// line that starts with the marker overwrites the result, so the last matching line wins.
QColor markerColour(const QString& marker)
{
    int colour = -1;
    forEachThemeLine(kTheme, [&](const QString& line) {
        if (line.startsWith(marker))
            colour = themeColor(themeMarkerValue(line, marker), -1);
        return true;
    });
    return QColor::fromRgb(QRgb(colour));
}

// Sum of the absolute channel differences, with alpha ignored, so it ranges from 0 to 765. For
// example, (10, 20, 30) against black gives 60.
int distance(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

// Pixels of `rect` within a small distance of `colour`.
int pixelsNear(const QImage& image, const QRect& rect, const QColor& colour, int tolerance = 30)
{
    int count = 0;
    // Clipping keeps pixel() inside the image when a widget rectangle overhangs the grab. An empty
    // or outside rectangle counts 0.
    const QRect r = rect.intersected(image.rect());
    // The bounds are inclusive because QRect::bottom() and right() name the last pixel row and
    // column.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (distance(QColor(image.pixel(x, y)), colour) <= tolerance)
                ++count;
    return count;
}

// Pixels of `rect` far from `background`.
int pixelsOff(const QImage& image, const QRect& rect, const QColor& background)
{
    const QRect r = rect.intersected(image.rect());
    // Uses a looser tolerance of 60 than pixelsNear's default of 30. For a 20 x 20 button where
    // 385 pixels lie within 60 of the background, the result is 400 - 385 = 15, just enough for
    // the ">= 15" checks below.
    return r.width() * r.height() - pixelsNear(image, r, background, 60);
}

QColor mostCommonColour(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000];
    QRgb best = 0;
    int most = 0;
    // The strict ">" keeps the first count reached on a tie, and QHash order decides which one
    // that is. An empty image leaves best at 0 and gives black.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor::fromRgb(best);
}

QRect rectIn(const QWidget* child, const QWidget* top)
{
    // Gives the child's rectangle in top's coordinates. These match a grab of top, because grab()
    // places top's origin at (0, 0).
    return QRect(child->mapTo(top, QPoint(0, 0)), child->size());
}

// What a message box looked like on screen.
struct Shot {
    QImage image;
    // Stays an empty QRect when no 80 x 100 label is found, so pixelsNear counts 0 there and the
    // glyph check fails.
    QRect icon;  // the prompt glyph or picture
    QRect close; // the title bar's close button
};

// Runs `show`, grabs the box it puts on screen and closes it with its first
// button. A box still open after 30 seconds is closed, so that a failing test
// ends.
Shot shoot(const std::function<void()>& show)
{
    Shot shot;
    bool taken = false;
    QTimer poll;
    // Both timers fire inside the modal loop that show() runs. They are stack objects, but they
    // outlive every firing because show() does not return until the box closes.
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        MyStyleMessageBox* box = testing::shownMessageBox();
        if (!box || !box->isActiveWindow())
            return;
        // Stopping the poll first matters: qWait below spins the event loop, and a running poll
        // would fire again and grab a second time.
        poll.stop();
        taken = true;
        // Lets the box finish painting before it is grabbed.
        QTest::qWait(50);
        shot.image = box->grab().toImage();
        for (QLabel* label : box->findChildren<QLabel*>())
            if (label->size() == QSize(80, 100))
                shot.icon = rectIn(label, box);
        shot.close =
            rectIn(box->findChild<BaseTitleBar*>()->findChild<QPushButton*>(QStringLiteral("ButtonClose")), box);
        // Clicking the first button ends the box's modal loop, so show() returns and shoot can
        // hand back the shot.
        box->findChild<QDialogButtonBox*>()->buttons().first()->click();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Only a box that was never grabbed is closed. The result -2 ends the modal loop, leaving
    // shot.image null so the caller's isNull check fails.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (MyStyleMessageBox* box = testing::shownMessageBox(); box && !taken)
            box->done(-2);
    });
    poll.start();
    watchdog.start(30000);
    // Blocks until the box is closed, either by the poll's click or by the watchdog.
    show();
    return shot;
}

} // namespace

class TestRender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void titleBar();
    void messageBoxes_data();
    void messageBoxes();
    void versionBox();
    void pluginTabs();

private:
    // Filled once in initTestCase and kept for every test, so the copied theme and picture stay in
    // place while the widgets read them.
    ProgramTree m_tree;
};

void TestRender::initTestCase()
{
    QVERIFY(QDir().mkpath(QStringLiteral(MORVIK_RENDER_DIR)));
    // The same theme is copied to two places in the tree.
    m_tree.copy(kTheme, QStringLiteral("files/config/darkblack.css"));
    m_tree.copy(kTheme, QStringLiteral("entries/GConf/darkblack.css"));
    m_tree.copy(QStringLiteral(MORVIK_STAGE_RES_DIR "/morvik.png"), QStringLiteral("files/res/morvik.png"));
    SetAppStyle();
    // A non-empty style sheet shows that SetAppStyle found and read the copied theme.
    QVERIFY(!qApp->styleSheet().isEmpty());
}

void TestRender::cleanupTestCase()
{
    // Removes the application-wide style sheet that SetAppStyle set.
    qApp->setStyleSheet(QString());
}

void TestRender::titleBar()
{
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    // The zero margins let the bar fill the 600 x 30 window, so the grab holds only the bar.
    window.resize(600, 30);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new BaseTitleBar(&window);
    bar->setTitleIcon(QStringLiteral("./../res/morvik.png"));
    bar->setTitleContent(QStringLiteral("Morvik"));
    layout->addWidget(bar);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QImage image = bar->grab().toImage();
    QVERIFY(image.save(renderPath(QStringLiteral("titlebar"))));

    const QColor background = markerColour(gTitleBarBGStart);
    QVERIFY(background.isValid());
    QCOMPARE(bar->backgroundColor(), background);
    // The bar's fill must outweigh every glyph, so its colour is the most frequent pixel value.
    QCOMPARE(mostCommonColour(image), background);
    for (const char* name : {"ButtonInputMode", "ButtonHelp", "ButtonMin", "ButtonClose"}) {
        auto* button = bar->findChild<QPushButton*>(QLatin1String(name));
        // At least 15 pixels far from the background inside each button mean its glyph was drawn.
        QVERIFY2(pixelsOff(image, rectIn(button, bar), background) >= 15, name);
    }
    auto* title = bar->findChild<QLabel*>(QStringLiteral("TitleContent"));
    // At least 40 near-white pixels in the title label mean its text was drawn.
    QVERIFY(pixelsNear(image, rectIn(title, bar), Qt::white, 60) >= 40);
}

void TestRender::messageBoxes_data()
{
    QTest::addColumn<ShowFunction>("show");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("glyph");
    // Each kind's expected glyph colour. The question, critical, warning and check-box kinds share
    // one colour.
    QTest::newRow("information") << &showInformation << QStringLiteral("information") << QColor(0x94BBE9);
    QTest::newRow("error") << &showError << QStringLiteral("error") << QColor(0xFF0000);
    QTest::newRow("success") << &showSuccess << QStringLiteral("success") << QColor(0x55AF00);
    QTest::newRow("question") << &showQuestion << QStringLiteral("question") << QColor(0xECB40F);
    QTest::newRow("critical") << &showCritical << QStringLiteral("critical") << QColor(0xECB40F);
    QTest::newRow("warning") << &showWarning << QStringLiteral("warning") << QColor(0xECB40F);
    QTest::newRow("check-box question") << &showCheckBoxQuestion << QStringLiteral("checkboxquestion")
                                        << QColor(0xECB40F);
}

void TestRender::messageBoxes()
{
    QFETCH(ShowFunction, show);
    QFETCH(QString, name);
    QFETCH(QColor, glyph);

    const Shot shot = shoot([&] {
        // The name sets the title with a capital first letter, for example "error" becomes
        // "Error", and it also sets the message text and the output file name.
        show(nullptr, name.at(0).toUpper() + name.mid(1), QStringLiteral("Disk sdb: the %1 box of Morvik.").arg(name),
             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    });
    QVERIFY(!shot.image.isNull());
    QVERIFY(shot.image.save(renderPath(QStringLiteral("messagebox-") + name)));
    // At least 80 pixels within 30 of the kind's glyph colour must appear in the picture label.
    QVERIFY2(pixelsNear(shot.image, shot.icon, glyph) >= 80, "the prompt glyph is missing");
    QCOMPARE(mostCommonColour(shot.image), QColor(0x2B2E36));
    // The close button's glyph must stand out against the title bar colour from the theme.
    QVERIFY(pixelsOff(shot.image, shot.close, markerColour(gTitleBarBGStart)) >= 15);
}

void TestRender::versionBox()
{
    const Shot shot = shoot([] {
        showVersionInformation(nullptr, QStringLiteral("Morvik"), QStringLiteral("Morvik 2.0.5"), QMessageBox::Ok,
                               QMessageBox::Ok);
    });
    QVERIFY(!shot.image.isNull());
    QVERIFY(shot.image.save(renderPath(QStringLiteral("messagebox-version"))));
    // The program picture's red label replaces the glyph.
    QVERIFY(pixelsNear(shot.image, shot.icon, QColor(0xC80F23), 40) >= 200);
}

void TestRender::pluginTabs()
{
    // Declared before the tab widget, so it is destroyed after it, since locals are destroyed in
    // reverse order.
    HorizontalStyleTab style; // outlives the tab bar that uses it
    QTabWidget tabs;
    tabs.resize(600, 200);
    tabs.setTabPosition(QTabWidget::West);
    tabs.tabBar()->setStyle(&style);
    tabs.addTab(new QWidget, QStringLiteral("NetFlash"));
    tabs.addTab(new QWidget, QStringLiteral("Secure Erase"));
    tabs.addTab(new QWidget, QStringLiteral("Surface Scan"));
    // Disabling the third tab lets the loop below check the disabled fill as well.
    tabs.setTabEnabled(2, false);
    tabs.setCurrentIndex(0);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));

    const QImage image = tabs.grab().toImage();
    QVERIFY(image.save(renderPath(QStringLiteral("tabbar"))));

    QCOMPARE(QColor(style.selectedColor()), markerColour(gPluginTabSelectedStart));
    QCOMPARE(QColor(style.normalColor()), markerColour(gPluginTabNormalStart));
    QCOMPARE(QColor(style.disableColor()), markerColour(gPluginTabDisableStart));
    QTabBar* bar = tabs.tabBar();
    // tabRect is in tab-bar coordinates, while the image is a grab of the whole tab widget, so
    // each rectangle is shifted by the bar's offset.
    const QPoint origin = bar->mapTo(&tabs, QPoint(0, 0));
    const int fills[] = {style.selectedColor(), style.normalColor(), style.disableColor()};
    for (int i = 0; i < 3; ++i) {
        const QRect tab = bar->tabRect(i).translated(origin);
        QCOMPARE(tab.size(), QSize(150, 30));
        // The point (6, 4) lies inside the tab, past its edge and clear of the centred text, so it
        // shows the plain fill.
        QCOMPARE(QColor(image.pixel(tab.topLeft() + QPoint(6, 4))), QColor(fills[i]));
        QVERIFY2(pixelsNear(image, tab, QColor(style.textColor()), 60) >= 30, "no tab text");
    }
}

// QTEST_MAIN creates the QApplication that the widgets and style sheets need.
QTEST_MAIN(TestRender)
#include "tst_render.moc"
