/*
 * Checks how a theme file becomes the application's palette and style sheet through SetAppStyle,
 * and how it sets the colours, font, size and drawing of HorizontalStyleTab. Each test creates a
 * ProgramTree and writes the theme into it before it constructs the style or calls SetAppStyle.
 * paintElement draws one control element into an image pre-filled with kUntouched, so any pixel
 * still holding that colour was not painted. cleanup resets the application style sheet and
 * palette after every test so that none leaks into the next.
 */
#include "appdefs.h"
#include "appstyle.h"
#include "horizontalstyletab.h"
#include "programtree.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTest>

// Registers QStyle::State so that fillPerTabState_data can store it in a data column.
Q_DECLARE_METATYPE(QStyle::State)

namespace {

// Fill colour for paintElement's image. No theme in these tests uses it, so a pixel that still
// holds it was not drawn.
constexpr QRgb kUntouched = 0xFFFF00FF;

QImage paintElement(const HorizontalStyleTab& style, QStyle::ControlElement element, const QStyleOption& option)
{
    // The image is larger than the 150 x 30 tab, so pixels at x = 150 or y = 30 can reveal
    // painting outside the tab.
    QImage image(160, 40, QImage::Format_ARGB32);
    image.fill(kUntouched);
    QPainter painter(&image);
    style.drawControl(element, &option, &painter, nullptr);
    // Ending the painter finishes all drawing before the image is returned.
    painter.end();
    return image;
}

QStyleOptionTab tabOption(QStyle::State state, const QString& text = QString())
{
    QStyleOptionTab option;
    // The 150 x 30 rectangle matches the size the style fixes for a tab, and RoundedWest is the
    // shape of the plug-in tabs.
    option.rect = QRect(0, 0, 150, 30);
    option.state = state;
    option.text = text;
    option.shape = QTabBar::RoundedWest;
    return option;
}

// The roles that a palette generated from one colour fixes.
void comparePalette(const QPalette& actual, const QPalette& expected)
{
    const QPalette::ColorRole roles[] = {QPalette::Window, QPalette::WindowText, QPalette::Button, QPalette::ButtonText,
                                         QPalette::Base,   QPalette::Text,       QPalette::Light,  QPalette::Dark,
                                         QPalette::Mid,    QPalette::Shadow};
    // Compares only the Active colour group, role by role, so a mismatch names the failing role.
    for (const QPalette::ColorRole role : roles)
        QCOMPARE(actual.color(QPalette::Active, role), expected.color(QPalette::Active, role));
}

bool untouched(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != kUntouched)
                return false;
    return true;
}

} // namespace

class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void appStyleSetsPaletteAndStyleSheet();
    void appStyleWithShortFile();
    void appStyleWithoutFile();
    void shippedThemeCarriesEveryMarker();
    void tabMarkers_data();
    void tabMarkers();
    void tabFont_data();
    void tabFont();
    void tabSizeIsFixed();
    void fillPerTabState_data();
    void fillPerTabState();
    void labelCarriesTextInTextColour();
    void otherElementsDrawNothing();
    void tabBarUsesTheStyle();
};

void TestTheme::cleanup()
{
    // Undoes what SetAppStyle set, so each test starts from an empty style sheet and a default
    // palette.
    qApp->setStyleSheet(QString());
    qApp->setPalette(QPalette());
}

void TestTheme::appStyleSetsPaletteAndStyleSheet()
{
    ProgramTree tree;
    // The '#' sits at character 20, so "#2A5C33" fills characters 20 to 26, the place where the
    // palette colour is read from.
    const QByteArray theme = "/* Palette colour:  #2A5C33 */\nQLabel { color: white; }\n";
    tree.writeTheme(theme);
    SetAppStyle();
    // The whole file text becomes the style sheet unchanged, comment included.
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(theme));
    QCOMPARE(qApp->palette().color(QPalette::Button), QColor(0x2A, 0x5C, 0x33));
    comparePalette(qApp->palette(), QPalette(QColor(0x2A, 0x5C, 0x33)));
}

void TestTheme::appStyleWithShortFile()
{
    ProgramTree tree;
    // At only 8 characters, the file cannot reach characters 20 to 26.
    tree.writeTheme("QLabel{}");
    SetAppStyle();
    // No colour at characters 20 to 26: the palette comes from an invalid
    // colour, the style sheet still applies.
    QCOMPARE(qApp->styleSheet(), QStringLiteral("QLabel{}"));
    comparePalette(qApp->palette(), QPalette(QColor()));
}

void TestTheme::appStyleWithoutFile()
{
    ProgramTree tree;
    // No theme is written, so neither the palette nor the style sheet may change.
    const QPalette before = qApp->palette();
    SetAppStyle();
    QVERIFY(qApp->styleSheet().isEmpty());
    QCOMPARE(qApp->palette(), before);
}

void TestTheme::shippedThemeCarriesEveryMarker()
{
    QFile file(QStringLiteral(MORVIK_SOURCE_DIR "/config/darkblack.css"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The shipped file must carry its palette colour in the same place: '#' at character 20
    // followed by six hex digits.
    const QString base = text.mid(20, 7);
    QVERIFY2(base.startsWith(QLatin1Char('#')) && themeColor(base.mid(1), -1) >= 0, qPrintable(base));
    QVERIFY(QColor(base).isValid());

    const QStringList lines = text.split(QLatin1Char('\n'));
    const QString colourMarkers[] = {
        gDiskTabNoramlStart,      gDiskTabHoverStart,
        gDiskTabSelectedStart,    gPluginTabNormalStart,
        gPluginTabHoverStart,     gPluginTabSelectedStart,
        gPluginTabDisableStart,   gPluginTabBorderColorStart,
        gPluginTabTextColorStart, gPluginTabTextColorDisableStart,
        gTitleBarBGStart,
    };
    for (const QString& marker : colourMarkers) {
        // Each colour marker must start exactly one line, and that line's value must parse. A
        // result of -1 is the fallback themeColor returns for a value it cannot read.
        int found = 0;
        for (const QString& line : lines) {
            if (!line.startsWith(marker))
                continue;
            // "/*PluginTabTextColor:#" also starts the disabled-text marker.
            if (marker == gPluginTabTextColorStart && line.startsWith(gPluginTabTextColorDisableStart))
                continue;
            ++found;
            QVERIFY2(themeColor(themeMarkerValue(line, marker), -1) >= 0, qPrintable(line));
        }
        QVERIFY2(found == 1, qPrintable(marker));
    }

    int fonts = 0;
    for (const QString& line : lines) {
        if (!line.startsWith(gPluginTabTextFontStart))
            continue;
        ++fonts;
        // Starting from an empty family and -1 values means a line that parseTextFont rejects
        // fails the check below.
        FontInfo info{QString(), -1, -1};
        HorizontalStyleTab::parseTextFont(line, info);
        QVERIFY2(!info.font.isEmpty() && info.fontsize > 0 && info.fontweight >= 0, qPrintable(line));
    }
    // Exactly one font line is allowed, so a second one could not silently override the first.
    QCOMPARE(fonts, 1);

    // A QTabBar rule would take the plug-in tabs away from HorizontalStyleTab.
    QVERIFY(!text.contains(QStringLiteral("QTabBar")));
}

void TestTheme::tabMarkers_data()
{
    QTest::addColumn<QByteArray>("theme");
    QTest::addColumn<QVector<int>>("expected"); // normal hover selected disable border text textDisable

    // The colours used when no line sets a marker, in the column's order.
    const QVector<int> defaults{0x67758E, 0xC80F23, 0xC80F23, 0xC80F23, 0x1F2026, 0xFFFFFF, 0x000000};
    QTest::newRow("no file") << QByteArray() << defaults;
    QTest::newRow("no marker lines") << QByteArray("QWidget { color: red; }\n") << defaults;
    QTest::newRow("every marker") << QByteArray(
        "/*PluginTabNormal:#111111*/\n/*PluginTabHover:#222222*/\n/*PluginTabSelected:#333333*/\n"
        "/*PluginTabDisable:#444444*/\n/*PluginTabBorderColor:#555555*/\n"
        "/*PluginTabTextColor:#666666*/\n/*PluginTabTextColorDisable:#777777*/\n")
                                  << QVector<int>{0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666, 0x777777};
    // The disabled-text marker starts with the text marker, so putting it first checks that each
    // value still goes to its own colour.
    QTest::newRow("text colours kept apart")
        << QByteArray("/*PluginTabTextColorDisable:#ABCDEF*/\n/*PluginTabTextColor:#123456*/\n")
        << QVector<int>{0x67758E, 0xC80F23, 0xC80F23, 0xC80F23, 0x1F2026, 0x123456, 0xABCDEF};
    QTest::newRow("not hexadecimal") << QByteArray("/*PluginTabNormal:#zz*/\n") << defaults;
    // A bad later line brings back the default rather than keeping 0x101010 from the earlier valid
    // line.
    QTest::newRow("not hexadecimal after a valid line")
        << QByteArray("/*PluginTabNormal:#101010*/\n/*PluginTabNormal:#GG0000*/\n") << defaults;
    QTest::newRow("later line overrides")
        << QByteArray("/*PluginTabHover:#101010*/\n/*PluginTabHover:#202020*/\n")
        << QVector<int>{0x67758E, 0x202020, 0xC80F23, 0xC80F23, 0x1F2026, 0xFFFFFF, 0x000000};
    // A blank after the closing comment, or before the marker, makes the line not count, so the
    // defaults stay.
    QTest::newRow("trailing blank") << QByteArray("/*PluginTabSelected:#123456*/ \n") << defaults;
    QTest::newRow("leading blank") << QByteArray(" /*PluginTabSelected:#123456*/\n") << defaults;
    // Markers of the disk tabs and the title bar share the file but must not set any plug-in tab
    // colour.
    QTest::newRow("disk and title markers are not the tab's")
        << QByteArray("/*DiskTabNormal:#123456*/\n/*TitleBackGround:#123456*/\n") << defaults;
}

void TestTheme::tabMarkers()
{
    QFETCH(QByteArray, theme);
    QFETCH(QVector<int>, expected);
    ProgramTree tree;
    // A null theme writes no file at all, which differs from writing an empty one.
    if (!theme.isNull())
        tree.writeTheme(theme);
    const HorizontalStyleTab style;
    const QVector<int> actual{style.normalColor(), style.hoverColor(), style.selectedColor(),   style.disableColor(),
                              style.borderColor(), style.textColor(),  style.textColorDisable()};
    QCOMPARE(actual, expected);
}

void TestTheme::tabFont_data()
{
    QTest::addColumn<QByteArray>("theme");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("weight");

    const QString defaultFamily = QStringLiteral("MS Shell Dlg 2");
    // Without a font line, the family, size 12 and weight 75 are the defaults.
    QTest::newRow("default") << QByteArray() << defaultFamily << 12 << 75;
    QTest::newRow("three parts") << QByteArray("/*PluginTabText:font:DejaVu Sans;fontsize:10;fontweight:50*/\n")
                                 << QStringLiteral("DejaVu Sans") << 10 << 50;
    QTest::newRow("parts in any order") << QByteArray("/*PluginTabText:fontweight:63;font:Serif;fontsize:9*/\n")
                                        << QStringLiteral("Serif") << 9 << 63;
    // A line with two or with four parts sets nothing, not even the family, so it must have
    // exactly three parts.
    QTest::newRow("two parts") << QByteArray("/*PluginTabText:font:DejaVu Sans;fontsize:10*/\n") << defaultFamily << 12
                               << 75;
    QTest::newRow("four parts") << QByteArray("/*PluginTabText:font:A;fontsize:1;fontweight:2;x*/\n") << defaultFamily
                                << 12 << 75;
    // A non-numeric size keeps its default of 12, while the family and weight on the same line are
    // still taken.
    QTest::newRow("size not a number") << QByteArray("/*PluginTabText:font:DejaVu Sans;fontsize:big;fontweight:50*/\n")
                                       << QStringLiteral("DejaVu Sans") << 12 << 50;
    // The second line changes the family to B. Its unreadable size and weight leave 14 and 50 from
    // the first line.
    QTest::newRow("malformed size keeps the earlier line's")
        << QByteArray("/*PluginTabText:font:A;fontsize:14;fontweight:50*/\n"
                      "/*PluginTabText:font:B;fontsize:x;fontweight:y*/\n")
        << QStringLiteral("B") << 14 << 50;
    // An unknown part name leaves the family at its default, while the size and weight are still
    // read.
    QTest::newRow("unknown part ignored")
        << QByteArray("/*PluginTabText:family:X;fontsize:10;fontweight:50*/\n") << defaultFamily << 10 << 50;
    // A trailing blank leaves the weight at its default of 75, while the family and size are still
    // read.
    QTest::newRow("trailing blank") << QByteArray("/*PluginTabText:font:A;fontsize:10;fontweight:50*/ \n")
                                    << QStringLiteral("A") << 10 << 75;
}

void TestTheme::tabFont()
{
    QFETCH(QByteArray, theme);
    QFETCH(QString, family);
    QFETCH(int, size);
    QFETCH(int, weight);
    ProgramTree tree;
    if (!theme.isNull())
        tree.writeTheme(theme);
    const HorizontalStyleTab style;
    QCOMPARE(style.fontInfo().font, family);
    QCOMPARE(style.fontInfo().fontsize, size);
    QCOMPARE(style.fontInfo().fontweight, weight);
}

void TestTheme::tabSizeIsFixed()
{
    ProgramTree tree;
    const HorizontalStyleTab style;
    const QStyleOptionTab option = tabOption(QStyle::State_Enabled, QStringLiteral("A rather long plug-in title"));
    // A tab is 150 x 30 whatever size its contents ask for, whether large or tiny.
    QCOMPARE(style.sizeFromContents(QStyle::CT_TabBarTab, &option, QSize(400, 80), nullptr), QSize(150, 30));
    QCOMPARE(style.sizeFromContents(QStyle::CT_TabBarTab, &option, QSize(1, 1), nullptr), QSize(150, 30));

    QStyleOptionButton button;
    button.rect = QRect(0, 0, 80, 20);
    // Any other content type gets exactly what the base style computes.
    QCOMPARE(style.sizeFromContents(QStyle::CT_PushButton, &button, QSize(40, 10), nullptr),
             style.baseStyle()->sizeFromContents(QStyle::CT_PushButton, &button, QSize(40, 10), nullptr));
}

void TestTheme::fillPerTabState_data()
{
    QTest::addColumn<QStyle::State>("state");
    QTest::addColumn<int>("fill");
    const int normal = 0x101010, hover = 0x202020, selected = 0x303030, disable = 0x404040;
    QTest::newRow("normal") << QStyle::State(QStyle::State_Enabled) << normal;
    QTest::newRow("hover") << QStyle::State(QStyle::State_Enabled | QStyle::State_MouseOver) << hover;
    // The selected fill wins over hover and also holds without State_Enabled.
    QTest::newRow("selected") << QStyle::State(QStyle::State_Enabled | QStyle::State_Selected) << selected;
    QTest::newRow("selected and hovered")
        << QStyle::State(QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_MouseOver) << selected;
    QTest::newRow("selected and disabled") << QStyle::State(QStyle::State_Selected) << selected;
    // Without State_Enabled, an unselected tab takes the disabled fill even under the mouse.
    QTest::newRow("disabled") << QStyle::State(QStyle::State_None) << disable;
    QTest::newRow("disabled under the mouse") << QStyle::State(QStyle::State_MouseOver) << disable;
}

void TestTheme::fillPerTabState()
{
    QFETCH(QStyle::State, state);
    QFETCH(int, fill);
    ProgramTree tree;
    tree.writeTheme("/*PluginTabNormal:#101010*/\n/*PluginTabHover:#202020*/\n/*PluginTabSelected:#303030*/\n"
                    "/*PluginTabDisable:#404040*/\n/*PluginTabBorderColor:#505050*/\n");
    const HorizontalStyleTab style;
    const QImage image = paintElement(style, QStyle::CE_TabBarTabLabel, tabOption(state));

    // The centre and a point near the top-left corner both carry the state's fill, so the whole
    // tab is filled, not just part of it.
    QCOMPARE(image.pixel(75, 15), QRgb(0xFF000000 | fill));
    QCOMPARE(image.pixel(10, 3), QRgb(0xFF000000 | fill));
    // The outline in the border colour on the 150 x 30 tab, nothing outside.
    QCOMPARE(image.pixel(0, 15), QRgb(0xFF505050));
    QCOMPARE(image.pixel(149, 15), QRgb(0xFF505050));
    QCOMPARE(image.pixel(75, 0), QRgb(0xFF505050));
    QCOMPARE(image.pixel(75, 29), QRgb(0xFF505050));
    // One pixel past the right edge and one past the bottom edge are still untouched.
    QCOMPARE(image.pixel(150, 15), kUntouched);
    QCOMPARE(image.pixel(75, 30), kUntouched);
}

void TestTheme::labelCarriesTextInTextColour()
{
    ProgramTree tree;
    // Black fill against green text, so any clearly green pixel is text.
    tree.writeTheme("/*PluginTabNormal:#000000*/\n/*PluginTabTextColor:#00FF00*/\n");
    const HorizontalStyleTab style;
    const QImage image =
        paintElement(style, QStyle::CE_TabBarTabLabel, tabOption(QStyle::State_Enabled, QStringLiteral("NetFlash")));
    int green = 0, left = 150, right = 0;
    // The scan skips the one-pixel outline on each side, covering x from 1 to 148 and y from 1 to
    // 28.
    for (int y = 1; y < 29; ++y) {
        for (int x = 1; x < 149; ++x) {
            const QColor c(image.pixel(x, y));
            // Counts a pixel as text only when it is clearly green, which lets anti-aliased text
            // pixels count but rules out the black fill.
            if (c.green() > 128 && c.red() < 64 && c.blue() < 64) {
                ++green;
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    }
    QVERIFY2(green > 20, "no text in the text colour");
    // Centred horizontally.
    QVERIFY(qAbs((left + right) / 2 - 75) <= 3);
}

void TestTheme::otherElementsDrawNothing()
{
    ProgramTree tree;
    const HorizontalStyleTab style;
    // The tab shape is left unpainted, so only the label draws the tab.
    QVERIFY(untouched(paintElement(style, QStyle::CE_TabBarTabShape, tabOption(QStyle::State_Enabled))));
    QStyleOptionButton button;
    button.rect = QRect(0, 0, 80, 20);
    button.state = QStyle::State_Enabled;
    button.text = QStringLiteral("Push");
    // Push buttons are not drawn through this path either.
    QVERIFY(untouched(paintElement(style, QStyle::CE_PushButton, button)));
    // A label without a tab option.
    QStyleOption plain;
    plain.rect = QRect(0, 0, 150, 30);
    // Without a QStyleOptionTab, the label element draws nothing.
    QVERIFY(untouched(paintElement(style, QStyle::CE_TabBarTabLabel, plain)));
}

void TestTheme::tabBarUsesTheStyle()
{
    ProgramTree tree;
    tree.writeTheme("/*PluginTabNormal:#101010*/\n/*PluginTabSelected:#303030*/\n/*PluginTabDisable:#404040*/\n");
    // Declared before the bar, so it is destroyed after it.
    HorizontalStyleTab style; // outlives the tab bar that uses it
    QTabBar bar;
    bar.setShape(QTabBar::RoundedWest);
    bar.setStyle(&style);
    bar.addTab(QStringLiteral("First"));
    bar.addTab(QStringLiteral("Second"));
    bar.addTab(QStringLiteral("Third"));
    bar.setTabEnabled(2, false);
    bar.setCurrentIndex(0);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // The fixed tab size also holds in a live QTabBar.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(bar.tabRect(i).size(), QSize(150, 30));

    const QImage image = bar.grab().toImage();
    // The point (8, 4) lies inside each tab's fill, past the outline and away from the text.
    const auto fillOf = [&](int index) { return image.pixel(bar.tabRect(index).topLeft() + QPoint(8, 4)); };
    // Tab 0 is current and so shows the selected fill. Tab 1 shows the normal fill, and the
    // disabled tab 2 shows the disabled fill.
    QCOMPARE(fillOf(0), QRgb(0xFF303030));
    QCOMPARE(fillOf(1), QRgb(0xFF101010));
    QCOMPARE(fillOf(2), QRgb(0xFF404040));
}

// QTEST_MAIN creates the QApplication that the palette, style sheet and QTabBar need.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
