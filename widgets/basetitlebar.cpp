/*
 * Builds the title bar of the program's frameless windows. The constructor reads the background
 * colour from the theme file, creates the labels and buttons, wires the button clicks and builds
 * the two drop-down menus, in that order, since the later steps use the buttons initControl
 * creates. Clicks and menu actions are only re-emitted as signals for whoever connects to them.
 * The background is painted as a rounded rectangle in the colour held in m_colorR, m_colorG and
 * m_colorB, which setBackgroundColor can change at any time, and a language change re-translates
 * the menu texts and the title.
 */
#include "basetitlebar.h"

#include "iconfont.h"
#include "thememarker.h"

#include <QAction>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

namespace {

// The title bar reads its colour from the theme copy kept with the plug-ins'
// shared files, relative to the program's directory.
const QString gQssFilePath = QStringLiteral("./../../entries/GConf/darkblack.css");

// Each glyph is put on its button by GenerateButtonImageFont; without the icon font the buttons
// keep their empty text.
constexpr QChar kGlyphHelp(0xF128);      // question
constexpr QChar kGlyphMinimize(0xF2D1);  // window-minimize
constexpr QChar kGlyphClose(0xF2D3);     // window-close
constexpr QChar kGlyphInputMode(0xF0C9); // bars

// Shared by the language and help menus: a black background with a white border and a blue-grey
// highlight for the selected item.
const QString kMenuStyleSheet = QStringLiteral("QMenu{background-color: black;border:solid white;}    "
                                               "QMenu::item:selected {background: rgb(54, 78, 111);}    ");
// Hides the arrow Qt draws on a button that has a menu, so only the glyph shows.
const QString kNoMenuIndicator = QStringLiteral("QPushButton:menu-indicator{image:None;}");

// The buttons are square and exactly as tall as the bar.
constexpr int kButtonSize = 30;
constexpr int kBarHeight = 30;

} // namespace

BaseTitleBar::BaseTitleBar(QWidget* parent)
    : QWidget(parent)
{
    // The colour is loaded before any child widget is built, so the first paint already uses the
    // theme colour.
    loadBackgroundColor();
    initControl();
    initConnections();
    initMenus();
}

void BaseTitleBar::loadBackgroundColor()
{
    // Scans the theme file line by line; returning true asks for the next line, false stops. The
    // current colour is packed as 0xRRGGBB and handed to themeColor as the fallback: the default
    // 31, 32, 38 packs to 0x1F2026. With no marker line the defaults stay.
    forEachThemeLine(gQssFilePath, [this](const QString& line) {
        if (!line.startsWith(gTitleBarBGStart))
            return true;
        const int fallback = (m_colorR << 16) | (m_colorG << 8) | m_colorB;
        const int rgb = themeColor(themeMarkerValue(line, gTitleBarBGStart), fallback);
        // Unpacks 0xRRGGBB back into the three components.
        m_colorR = (rgb >> 16) & 0xFF;
        m_colorG = (rgb >> 8) & 0xFF;
        m_colorB = rgb & 0xFF;
        return false; // the first marker line decides
    });
}

void BaseTitleBar::initControl()
{
    setObjectName(QStringLiteral("BaseTitleBar"));

    // Every child widget is parented to the bar, so Qt deletes them with it.
    m_pIcon = new QLabel(this);
    m_pTitleContent = new QLabel(this);
    m_pTitleContent->setObjectName(QStringLiteral("TitleContent"));
    m_pTitleContent->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_pButtonHelp = new QPushButton(this);
    m_pButtonMin = new QPushButton(this);
    m_pButtonClose = new QPushButton(this);
    m_pButtonInputMode = new QPushButton(this);
    const struct {
        QPushButton* button;
        const char* name;
        QChar glyph;
    } buttons[] = {
        {m_pButtonHelp, "ButtonHelp", kGlyphHelp},
        {m_pButtonMin, "ButtonMin", kGlyphMinimize},
        {m_pButtonClose, "ButtonClose", kGlyphClose},
        {m_pButtonInputMode, "ButtonInputMode", kGlyphInputMode},
    };
    for (const auto& b : buttons) {
        // The object names let style sheets address each button.
        b.button->setObjectName(QLatin1String(b.name));
        b.button->setFixedSize(kButtonSize, kButtonSize);
        // Mouse-only: a title-bar button must never become a dialog's
        // default button or take Enter away from it.
        b.button->setFocusPolicy(Qt::NoFocus);
        GenerateButtonImageFont(b.button, b.glyph);
    }

    // Left to right: icon, expanding title, then the language, help, minimise and close buttons;
    // the expanding title pushes the buttons to the right edge.
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_pIcon);
    layout->addWidget(m_pTitleContent);
    layout->addWidget(m_pButtonInputMode);
    layout->addWidget(m_pButtonHelp);
    layout->addWidget(m_pButtonMin);
    layout->addWidget(m_pButtonClose);
    layout->setContentsMargins(5, 0, 10, 0);
    layout->setSpacing(0);

    setFixedHeight(kBarHeight);
    setWindowFlags(Qt::FramelessWindowHint);
    // Lets a style sheet's background apply to this plain QWidget subclass.
    setAttribute(Qt::WA_StyledBackground);
}

void BaseTitleBar::initConnections()
{
    connect(m_pButtonMin, &QPushButton::clicked, this, &BaseTitleBar::onButtonMinClicked);
    connect(m_pButtonClose, &QPushButton::clicked, this, &BaseTitleBar::onButtonCloseClicked);
    connect(m_pButtonHelp, &QPushButton::clicked, this, &BaseTitleBar::onButtonHelpClicked);
}

void BaseTitleBar::initMenus()
{
    // Both menus are children of the bar and are deleted with it.
    m_pInputLangModeMenu = new QMenu(this);
    m_pInputLangModeMenu->setObjectName(QStringLiteral("inputLangModeMenu"));
    m_pInputLangModeMenu->setStyleSheet(kMenuStyleSheet);
    // Each language is named in itself, never translated: a reader who
    // cannot read the current language still finds their own.
    m_pEnglishAction = m_pInputLangModeMenu->addAction(QStringLiteral("English"));
    m_pChineseAction = m_pInputLangModeMenu->addAction(QString::fromUtf8("中文"));
    connect(m_pEnglishAction, &QAction::triggered, this, &BaseTitleBar::onMenuEnglishClick);
    connect(m_pChineseAction, &QAction::triggered, this, &BaseTitleBar::onMenuChineseClick);
    m_pButtonInputMode->setStyleSheet(kNoMenuIndicator);
    // With a menu set, pressing the button pops the menu up.
    m_pButtonInputMode->setMenu(m_pInputLangModeMenu);

    m_pButtonHelp->setStyleSheet(kNoMenuIndicator);
    m_pHelpMenu = new QMenu(this);
    m_pHelpMenu->setObjectName(QStringLiteral("menuhelp"));
    m_pHelpMenu->setStyleSheet(kMenuStyleSheet);
    // The texts go through tr so translateUI can set them again after a language change.
    m_pAboutAction = m_pHelpMenu->addAction(tr("about"));
    m_pHelpAction = m_pHelpMenu->addAction(tr("help"));
    // The help action takes the platform's standard Open key sequence as its shortcut.
    m_pHelpAction->setShortcut(QKeySequence::Open);
    connect(m_pAboutAction, &QAction::triggered, this, &BaseTitleBar::onMenuAboutClick);
    connect(m_pHelpAction, &QAction::triggered, this, &BaseTitleBar::onMenuHelpClick);
    m_pButtonHelp->setMenu(m_pHelpMenu);
}

void BaseTitleBar::GenerateButtonImageFont(QPushButton* button, QChar glyph)
{
    // Without the icon font the button keeps its current font and text.
    const QString family = iconFontFamily();
    if (family.isEmpty())
        return;
    QFont font(family);
    font.setPointSize(12);
    button->setFont(font);
    button->setText(glyph);
}

void BaseTitleBar::setTitleContent(const QString& titleContent)
{
    // The title gets its own bold 18-point font; the text is also kept in m_titleContent for the
    // rolling title.
    QFont font(QStringLiteral("MS Shell Dlg 2"), 18, QFont::Bold);
    m_pTitleContent->setFont(font);
    m_pTitleContent->setText(titleContent);
    m_titleContent = titleContent;
}

void BaseTitleBar::setTitleIcon(const QString& path)
{
    const QPixmap pixmap(path);
    // Scaled to 25 by 25 ignoring aspect ratio, so a non-square image is stretched; a path that
    // fails to load gives a null pixmap.
    m_pIcon->setPixmap(pixmap.scaled(25, 25, Qt::IgnoreAspectRatio));
}

void BaseTitleBar::setBackgroundColor(int r, int g, int b)
{
    m_colorR = r;
    m_colorG = g;
    m_colorB = b;
    // Schedules a repaint so the new colour shows at once.
    update();
}

QColor BaseTitleBar::backgroundColor() const
{
    return QColor(m_colorR, m_colorG, m_colorB);
}

void BaseTitleBar::setTitleWidth(int width)
{
    setFixedWidth(width);
}

void BaseTitleBar::setTitleRoll()
{
    connect(&m_titleRollTimer, &QTimer::timeout, this, &BaseTitleBar::onRollTitle);
    // Every 200 ms onRollTitle shows the title from a start position one character further on.
    m_titleRollTimer.start(200);
}

void BaseTitleBar::saveRestoreInfo(const QPoint& point, const QSize& size)
{
    // Stored only for the caller to read back with getRestoreInfo; nothing else in the bar uses
    // it.
    m_restorePos = point;
    m_restoreSize = size;
}

void BaseTitleBar::getRestoreInfo(QPoint& point, QSize& size) const
{
    point = m_restorePos;
    size = m_restoreSize;
}

void BaseTitleBar::setNoButtonHelp()
{
    m_pButtonHelp->setVisible(false);
}

void BaseTitleBar::setNoModeButton()
{
    m_pButtonInputMode->setVisible(false);
}

void BaseTitleBar::setNoMinButton()
{
    m_pButtonMin->setVisible(false);
}

void BaseTitleBar::translateUI()
{
    m_pAboutAction->setText(tr("about"));
    m_pHelpAction->setText(tr("help"));
    // The title label gets the translated program name, replacing text given to setTitleContent,
    // while m_titleContent keeps that text.
    m_pTitleContent->setText(tr("Morvik"));
}

void BaseTitleBar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    // Rounded 3-pixel corners, filled opaque with the current colour.
    path.addRoundedRect(QRectF(rect()), 3.0, 3.0);
    painter.fillPath(path, QBrush(QColor(m_colorR, m_colorG, m_colorB, 255)));

    // The width follows the parent's at each paint, overriding setTitleWidth whenever the two
    // differ.
    if (parentWidget() && parentWidget()->width() != width())
        setFixedWidth(parentWidget()->width());

    QWidget::paintEvent(event);
}

void BaseTitleBar::mousePressEvent(QMouseEvent* event)
{
    // Only the left button is recorded: the press flag and its global start position.
    if (event->button() == Qt::LeftButton) {
        m_isPressed = true;
        m_startMovePos = event->globalPos();
    }
    QWidget::mousePressEvent(event);
}

void BaseTitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_isPressed = false;
    QWidget::mouseReleaseEvent(event);
}

void BaseTitleBar::changeEvent(QEvent* event)
{
    // Qt sends LanguageChange when a translator is installed or removed, which re-applies the
    // translated texts.
    if (event->type() == QEvent::LanguageChange)
        translateUI();
    QWidget::changeEvent(event);
}

void BaseTitleBar::onButtonMinClicked()
{
    // The click slots only re-emit signals; the bar itself neither minimises nor closes any
    // window.
    emit signalButtonMinClicked();
}

void BaseTitleBar::onButtonCloseClicked()
{
    emit signalButtonCloseClicked();
}

void BaseTitleBar::onRollTitle()
{
    // One position for every title bar, as the rolling title is a single
    // marquee of the program.
    static int nPos = 0;
    // nPos runs from 0 to the title length, each tick dropping one more leading character: for
    // "ABC" the label shows ABC, BC, C, an empty text, then ABC again.
    if (nPos > m_titleContent.length())
        nPos = 0;
    m_pTitleContent->setText(m_titleContent.mid(nPos));
    ++nPos;
}

void BaseTitleBar::onButtonHelpClicked()
{
    emit signalButtonHelpClicked();
}

void BaseTitleBar::onMenuAboutClick()
{
    emit signalAboutClicked();
}

void BaseTitleBar::onMenuHelpClick()
{
    emit signalHelpClicked();
}

void BaseTitleBar::onMenuEnglishClick()
{
    // The bar installs no translator itself; a resulting language change reaches it through
    // changeEvent.
    emit signalEnglishClicked();
}

void BaseTitleBar::onMenuChineseClick()
{
    emit signalChineseClicked();
}
