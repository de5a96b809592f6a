/*
 * Qt Test cases for BaseTitleBar: most slots build a fresh bar, find its children by object name,
 * and check the glyph buttons, layout order, menus, emitted signals, the rolling title, the saved
 * restore geometry, painting and retranslation. The theme cases write a title bar theme through a
 * ProgramTree before constructing the bar, because the background colour is checked right after
 * construction. The translation case installs a compiled translator and processes events, so the
 * bar can react to the language change before its texts are compared.
 */
#include "basetitlebar.h"
#include "iconfont.h"
#include "programtree.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

class TestTitleBar : public QObject
{
    Q_OBJECT

private slots:
    void iconFontIsCompiledIn();
    void colourMarker_data();
    void colourMarker();
    void missingThemeKeepsDefault();
    void buttonsCarryGlyphs_data();
    void buttonsCarryGlyphs();
    void layoutOrderAndGeometry();
    void titleContent();
    void hiddenButtons();
    void buttonsEmitSignals();
    void menusEmitSignals();
    void rollingTitle();
    void restoreInfo();
    void paintsBackgroundAndFollowsParentWidth();
    void translatesOnLanguageChange();
};

void TestTitleBar::iconFontIsCompiledIn()
{
    QCOMPARE(iconFontFamily(), QStringLiteral("FontAwesome"));
    QFile font(QStringLiteral(":/fontawesome-webfont.ttf"));
    QVERIFY(font.exists());
    // Pins the embedded font to an exact byte count, so replacing the font file makes this fail
    // until the number is updated.
    QCOMPARE(font.size(), qint64(165548));
}

void TestTitleBar::colourMarker_data()
{
    QTest::addColumn<QByteArray>("theme");
    QTest::addColumn<QColor>("expected");

    // Expected whenever no usable marker is found; it is the same colour that
    // missingThemeKeepsDefault expects with no theme at all.
    const QColor fallback(31, 32, 38);
    // Hex digits map directly to channels: 2A is 42, 2B is 43 and 30 is 48.
    QTest::newRow("valid") << QByteArray("/*TitleBackGround:#2A2B30*/\n") << QColor(42, 43, 48);
    QTest::newRow("lower-case digits") << QByteArray("/*TitleBackGround:#2a2b30*/\n") << QColor(42, 43, 48);
    // Other comment lines that hold a colour are not taken; only the exact marker line counts,
    // wherever it appears.
    QTest::newRow("among other lines") << QByteArray(
        "/* Palette colour:  #2B2E36 */\nQLabel { color: red; }\n/*TitleBackGround:#102030*/\n")
                                       << QColor(0x10, 0x20, 0x30);
    QTest::newRow("not hexadecimal") << QByteArray("/*TitleBackGround:#zz*/\n") << fallback;
    // A blank before or after the marker rejects it, so the marker must fill the whole line,
    // though a CRLF ending is accepted.
    QTest::newRow("trailing blank") << QByteArray("/*TitleBackGround:#2A2B30*/ \n") << fallback;
    QTest::newRow("leading blank") << QByteArray(" /*TitleBackGround:#2A2B30*/\n") << fallback;
    QTest::newRow("empty value") << QByteArray("/*TitleBackGround:#*/\n") << fallback;
    QTest::newRow("first occurrence kept")
        << QByteArray("/*TitleBackGround:#2A2B30*/\n/*TitleBackGround:#FFFFFF*/\n") << QColor(42, 43, 48);
    // The first marker is final: a malformed first one does not fall through to a later valid one.
    QTest::newRow("first occurrence decides even when malformed")
        << QByteArray("/*TitleBackGround:#zz*/\n/*TitleBackGround:#FFFFFF*/\n") << fallback;
    QTest::newRow("CRLF line ends") << QByteArray("/*TitleBackGround:#2A2B30*/\r\n") << QColor(42, 43, 48);
    QTest::newRow("no marker") << QByteArray("QWidget { color: white; }\n") << fallback;
}

void TestTitleBar::colourMarker()
{
    QFETCH(QByteArray, theme);
    QFETCH(QColor, expected);
    ProgramTree tree;
    // The theme is written before the bar exists, so it is in place when the bar reads its colour.
    tree.writeTitleBarTheme(theme);
    // The program's own theme must not be read by the title bar.
    tree.writeTheme("/*TitleBackGround:#ABCDEF*/\n");
    BaseTitleBar bar;
    QCOMPARE(bar.backgroundColor(), expected);
}

void TestTitleBar::missingThemeKeepsDefault()
{
    // The tree exists but no theme is written, so the bar must keep its built-in colour.
    ProgramTree tree;
    BaseTitleBar bar;
    QCOMPARE(bar.backgroundColor(), QColor(31, 32, 38));
}

void TestTitleBar::buttonsCarryGlyphs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("glyph");
    QTest::newRow("help") << QStringLiteral("ButtonHelp") << 0xF128;
    QTest::newRow("minimise") << QStringLiteral("ButtonMin") << 0xF2D1;
    QTest::newRow("close") << QStringLiteral("ButtonClose") << 0xF2D3;
    QTest::newRow("input language") << QStringLiteral("ButtonInputMode") << 0xF0C9;
}

void TestTitleBar::buttonsCarryGlyphs()
{
    QFETCH(QString, name);
    QFETCH(int, glyph);
    BaseTitleBar bar;
    // Buttons are located only by object name, so renaming one breaks these rows.
    auto* button = bar.findChild<QPushButton*>(name);
    QVERIFY(button);
    QCOMPARE(button->text(), QString(QChar(glyph)));
    QCOMPARE(button->font().family(), QStringLiteral("FontAwesome"));
    QCOMPARE(button->font().pointSize(), 12);
    // Size, minimum and maximum are all 30x30, so the layout can never stretch the buttons.
    QCOMPARE(button->size(), QSize(30, 30));
    QCOMPARE(button->minimumSize(), QSize(30, 30));
    QCOMPARE(button->maximumSize(), QSize(30, 30));
    // NoFocus keeps a click on a title button from taking keyboard focus.
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
}

void TestTitleBar::layoutOrderAndGeometry()
{
    BaseTitleBar bar;
    QCOMPARE(bar.objectName(), QStringLiteral("BaseTitleBar"));
    QCOMPARE(bar.minimumHeight(), 30);
    QCOMPARE(bar.maximumHeight(), 30);
    QVERIFY(bar.testAttribute(Qt::WA_StyledBackground));
    QVERIFY(bar.windowFlags() & Qt::FramelessWindowHint);

    auto* layout = qobject_cast<QHBoxLayout*>(bar.layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(5, 0, 10, 0));
    QCOMPARE(layout->spacing(), 0);
    QCOMPARE(layout->count(), 6);
    // Item 0 is only checked to be a QLabel; the title label follows it at index 1.
    QVERIFY(qobject_cast<QLabel*>(layout->itemAt(0)->widget()));
    QCOMPARE(layout->itemAt(1)->widget()->objectName(), QStringLiteral("TitleContent"));
    QCOMPARE(layout->itemAt(2)->widget()->objectName(), QStringLiteral("ButtonInputMode"));
    QCOMPARE(layout->itemAt(3)->widget()->objectName(), QStringLiteral("ButtonHelp"));
    QCOMPARE(layout->itemAt(4)->widget()->objectName(), QStringLiteral("ButtonMin"));
    QCOMPARE(layout->itemAt(5)->widget()->objectName(), QStringLiteral("ButtonClose"));
    // The expanding title takes the spare width, which pushes the four buttons to the right edge.
    QCOMPARE(layout->itemAt(1)->widget()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(layout->itemAt(1)->widget()->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

    auto* mode = bar.findChild<QPushButton*>(QStringLiteral("ButtonInputMode"));
    auto* help = bar.findChild<QPushButton*>(QStringLiteral("ButtonHelp"));
    QVERIFY(mode->menu());
    QCOMPARE(mode->menu()->objectName(), QStringLiteral("inputLangModeMenu"));
    QVERIFY(help->menu());
    QCOMPARE(help->menu()->objectName(), QStringLiteral("menuhelp"));
    // Both menu buttons hide the menu indicator arrow with the same style sheet.
    QCOMPARE(mode->styleSheet(), QStringLiteral("QPushButton:menu-indicator{image:None;}"));
    QCOMPARE(help->styleSheet(), QStringLiteral("QPushButton:menu-indicator{image:None;}"));
    QVERIFY(mode->menu()->styleSheet().contains(QStringLiteral("QMenu{background-color: black;border:solid white;}")));
    QVERIFY(
        help->menu()->styleSheet().contains(QStringLiteral("QMenu::item:selected {background: rgb(54, 78, 111);}")));
}

void TestTitleBar::titleContent()
{
    BaseTitleBar bar;
    // Sets the title text and then checks the fixed font the title label uses.
    bar.setTitleContent(QStringLiteral("Morvik"));
    auto* title = bar.findChild<QLabel*>(QStringLiteral("TitleContent"));
    QCOMPARE(title->text(), QStringLiteral("Morvik"));
    QCOMPARE(title->font().pointSize(), 18);
    QCOMPARE(title->font().weight(), int(QFont::Bold));
    QCOMPARE(title->font().family(), QStringLiteral("MS Shell Dlg 2"));
}

void TestTitleBar::hiddenButtons()
{
    QWidget window;
    // The bar is given a parent window that is shown, because a child's isVisible stays false
    // until its window is shown.
    auto* bar = new BaseTitleBar(&window);
    bar->setNoButtonHelp();
    bar->setNoModeButton();
    bar->setNoMinButton();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(bar->isVisible());
    QVERIFY(!bar->findChild<QPushButton*>(QStringLiteral("ButtonHelp"))->isVisible());
    QVERIFY(!bar->findChild<QPushButton*>(QStringLiteral("ButtonInputMode"))->isVisible());
    QVERIFY(!bar->findChild<QPushButton*>(QStringLiteral("ButtonMin"))->isVisible());
    // Only the close button stays visible; the three setNo calls hide the other buttons.
    QVERIFY(bar->findChild<QPushButton*>(QStringLiteral("ButtonClose"))->isVisible());
}

void TestTitleBar::buttonsEmitSignals()
{
    BaseTitleBar bar;
    // String-based SIGNAL names; clicking min and close must not fire the input-mode signal.
    QSignalSpy min(&bar, SIGNAL(signalButtonMinClicked()));
    QSignalSpy close(&bar, SIGNAL(signalButtonCloseClicked()));
    QSignalSpy inputMode(&bar, SIGNAL(signalButtonInputModeClicked()));
    bar.findChild<QPushButton*>(QStringLiteral("ButtonMin"))->click();
    bar.findChild<QPushButton*>(QStringLiteral("ButtonClose"))->click();
    QCOMPARE(min.count(), 1);
    QCOMPARE(close.count(), 1);
    QCOMPARE(inputMode.count(), 0);
}

void TestTitleBar::menusEmitSignals()
{
    BaseTitleBar bar;
    QSignalSpy english(&bar, SIGNAL(signalEnglishClicked()));
    QSignalSpy chinese(&bar, SIGNAL(signalChineseClicked()));
    QSignalSpy about(&bar, SIGNAL(signalAboutClicked()));
    QSignalSpy help(&bar, SIGNAL(signalHelpClicked()));

    const QList<QAction*> language = bar.findChild<QMenu*>(QStringLiteral("inputLangModeMenu"))->actions();
    // The language menu holds exactly two actions, English first.
    QCOMPARE(language.size(), 2);
    // Each language is named in itself (translatesOnLanguageChange checks
    // that no translation changes the names).
    QCOMPARE(language[0]->text(), QStringLiteral("English"));
    QCOMPARE(language[1]->text(), QString::fromUtf8("中文"));
    const QList<QAction*> helpMenu = bar.findChild<QMenu*>(QStringLiteral("menuhelp"))->actions();
    QCOMPARE(helpMenu.size(), 2);
    QCOMPARE(helpMenu[0]->text(), QStringLiteral("about"));
    QCOMPARE(helpMenu[1]->text(), QStringLiteral("help"));
    // The help action carries the standard Open shortcut.
    QCOMPARE(helpMenu[1]->shortcut(), QKeySequence(QKeySequence::Open));

    // trigger() emits synchronously, so the spies can be counted right away without an event loop.
    language[0]->trigger();
    language[1]->trigger();
    helpMenu[0]->trigger();
    helpMenu[1]->trigger();
    QCOMPARE(english.count(), 1);
    QCOMPARE(chinese.count(), 1);
    QCOMPARE(about.count(), 1);
    QCOMPARE(help.count(), 1);
}

void TestTitleBar::rollingTitle()
{
    BaseTitleBar bar;
    bar.setTitleContent(QStringLiteral("abc"));
    auto* title = bar.findChild<QLabel*>(QStringLiteral("TitleContent"));
    QStringList shown;
    for (int i = 0; i < 6; ++i) {
        // Calls the roll step by name instead of waiting for a timer; each call shows the text
        // from the current position onward, so for a three-letter title the fifth and sixth calls
        // repeat the first two.
        QVERIFY(QMetaObject::invokeMethod(&bar, "onRollTitle"));
        shown << title->text();
    }
    // The position runs 0..3 and then starts again.
    QCOMPARE(shown,
             (QStringList{QStringLiteral("abc"), QStringLiteral("bc"), QStringLiteral("c"), QString(),
                          QStringLiteral("abc"), QStringLiteral("bc")}));
}

void TestTitleBar::restoreInfo()
{
    BaseTitleBar bar;
    // Pre-filled with 1,1 to prove getRestoreInfo overwrites both values; before any save they are
    // the default QPoint and the invalid default QSize.
    QPoint point(1, 1);
    QSize size(1, 1);
    bar.getRestoreInfo(point, size);
    QCOMPARE(point, QPoint(0, 0));
    QCOMPARE(size, QSize(-1, -1));
    bar.saveRestoreInfo(QPoint(10, 20), QSize(300, 200));
    bar.getRestoreInfo(point, size);
    QCOMPARE(point, QPoint(10, 20));
    QCOMPARE(size, QSize(300, 200));
}

void TestTitleBar::paintsBackgroundAndFollowsParentWidth()
{
    ProgramTree tree;
    tree.writeTitleBarTheme("/*TitleBackGround:#2A2B30*/\n");
    QWidget window;
    window.resize(400, 60);
    // No width is set on the bar; it takes the 400-pixel width of its parent.
    auto* bar = new BaseTitleBar(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // grab() renders the bar into a pixmap, so pixels can be read without a screen capture.
    const QImage image = bar->grab().toImage();
    QCOMPARE(bar->width(), 400);
    // A point of the bar away from its rounded corners and its children.
    QCOMPARE(QColor(image.pixel(image.width() / 2, 1)), QColor(42, 43, 48));

    // The new colour shows on the next paint without re-reading the theme.
    bar->setBackgroundColor(200, 15, 35);
    const QImage recoloured = bar->grab().toImage();
    QCOMPARE(QColor(recoloured.pixel(recoloured.width() / 2, 1)), QColor(200, 15, 35));
}

void TestTitleBar::translatesOnLanguageChange()
{
    BaseTitleBar bar;
    bar.setTitleContent(QStringLiteral("Something"));
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(MORVIK_STAGE_LOCALE_DIR "/MorvikCn.qm")));
    // Installing a translator posts a LanguageChange event, which processEvents delivers to the
    // bar.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QCoreApplication::processEvents();

    const QList<QAction*> language = bar.findChild<QMenu*>(QStringLiteral("inputLangModeMenu"))->actions();
    const QList<QAction*> helpMenu = bar.findChild<QMenu*>(QStringLiteral("menuhelp"))->actions();
    QCOMPARE(language[0]->text(), QStringLiteral("English"));
    QCOMPARE(language[1]->text(), QString::fromUtf8("中文"));
    QCOMPARE(helpMenu[0]->text(), QStringLiteral("关于"));
    QCOMPARE(helpMenu[1]->text(), QStringLiteral("帮助"));
    // On a language change the custom title set above is replaced by the program name.
    QCOMPARE(bar.findChild<QLabel*>(QStringLiteral("TitleContent"))->text(), QStringLiteral("Morvik"));

    // After removal the help texts return to the source strings; the language names never change.
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    QCOMPARE(language[0]->text(), QStringLiteral("English"));
    QCOMPARE(language[1]->text(), QString::fromUtf8("中文"));
    QCOMPARE(helpMenu[0]->text(), QStringLiteral("about"));
}

QTEST_MAIN(TestTitleBar)
#include "tst_titlebar.moc"
