/*
 * Reads the tab colours and the label font from marker lines of the theme file, then paints every
 * tab of a tab bar at one fixed size as a rounded box, filled by the tab's state, with centred
 * text. The constructor fills every field with a default, and initTabColor then overwrites the
 * fields whose markers the file has. drawControl hands CE_TabBarTab to the base style and paints
 * only when the label element comes back. It uses whatever the fields hold at that moment, so a
 * changed theme takes effect only after initTabColor runs again.
 */
#include "horizontalstyletab.h"

#include "appdefs.h"

#include <QPainter>
#include <QPen>
#include <QStringList>
#include <QStyleOptionTab>

namespace {

constexpr int kDefaultNormal = 0x67758E;
constexpr int kDefaultHover = 0xC80F23;
constexpr int kDefaultSelected = 0xC80F23;
constexpr int kDefaultDisable = 0xC80F23;
constexpr int kDefaultBorder = 0x1F2026;
constexpr int kDefaultText = 0xFFFFFF;
constexpr int kDefaultTextDisable = 0x000000;

const QSize kTabSize(150, 30);

// Writes `value` only when the whole text is a base-10 integer, so text such as "12pt" leaves the
// caller's previous value in place; parseTextFont ignores the returned flag.
bool parseDecimal(const QString& text, int& value)
{
    bool ok = false;
    const int parsed = text.toInt(&ok, 10);
    if (ok)
        value = parsed;
    return ok;
}

} // namespace

// The defaults are set before the theme file is read, so a file with none of the markers still
// leaves a complete set of colours and a usable font.
HorizontalStyleTab::HorizontalStyleTab()
    : m_textColor(kDefaultText)
    , m_textColorDisable(kDefaultTextDisable)
    , m_selectedColor(kDefaultSelected)
    , m_hoverColor(kDefaultHover)
    , m_normalColor(kDefaultNormal)
    , m_borderColor(kDefaultBorder)
    , m_disableColor(kDefaultDisable)
    , m_fontInfo{QStringLiteral("MS Shell Dlg 2"), 12, 75}
{
    initTabColor();
}

void HorizontalStyleTab::initTabColor()
{
    // Tested in this order; the first marker a line starts with handles it.
    const struct {
        // Refers to the global marker strings rather than copying them; the table lives only for
        // this call.
        const QString& marker;
        int* color;
        int fallback;
    } colors[] = {
        {gPluginTabNormalStart, &m_normalColor, kDefaultNormal},
        {gPluginTabDisableStart, &m_disableColor, kDefaultDisable},
        {gPluginTabHoverStart, &m_hoverColor, kDefaultHover},
        {gPluginTabSelectedStart, &m_selectedColor, kDefaultSelected},
        {gPluginTabBorderColorStart, &m_borderColor, kDefaultBorder},
        {gPluginTabTextColorStart, &m_textColor, kDefaultText},
        {gPluginTabTextColorDisableStart, &m_textColorDisable, kDefaultTextDisable},
    };

    forEachThemeLine(gQssFilePath, [&](const QString& line) {
        for (const auto& c : colors) {
            // The first matching marker wins and the callback returns at once, so if one marker is
            // a prefix of another, a line is claimed by whichever comes first in the table.
            if (line.startsWith(c.marker)) {
                *c.color = themeColor(themeMarkerValue(line, c.marker), c.fallback);
                return true;
            }
        }
        // The font marker is tried only when no colour marker matched; a later font line
        // overwrites whatever an earlier one set.
        if (line.startsWith(gPluginTabTextFontStart))
            parseTextFont(line, m_fontInfo);
        return true;
    });
}

void HorizontalStyleTab::parseTextFont(const QString& line, FontInfo& info)
{
    // Example: "font:Arial;fontsize:10;fontweight:50" splits into three parts; a trailing ";"
    // gives four parts, the last one empty, and then the whole line is ignored.
    const QStringList parts = themeMarkerValue(line, gPluginTabTextFontStart).split(QLatin1Char(';'));
    if (parts.size() != 3)
        return;
    // The parts may come in any order, a part with none of the three marks is skipped, and a
    // repeated mark lets the last one win; the family is taken verbatim, so a space after the mark
    // stays in it.
    for (const QString& part : parts) {
        if (part.startsWith(gFontMark))
            info.font = part.mid(gFontMark.size());
        else if (part.startsWith(gFontSizeMark))
            parseDecimal(part.mid(gFontSizeMark.size()), info.fontsize);
        else if (part.startsWith(gFontWeightMark))
            parseDecimal(part.mid(gFontWeightMark.size()), info.fontweight);
    }
}

QSize HorizontalStyleTab::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                           const QWidget* widget) const
{
    // Every tab is the same size whatever the length of its label.
    if (type == CT_TabBarTab)
        return kTabSize;
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void HorizontalStyleTab::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    if (element == CE_TabBarTab) {
        // The base style calls back for the shape (not drawn) and the label.
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // Every other element, including the tab shape the base style asks for, returns unpainted, so
    // the whole visible tab is the box drawn below.
    if (element != CE_TabBarTabLabel)
        return;
    const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
    if (!tab)
        return;

    // A cosmetic pen of width 0 draws a one-pixel line whatever transform the painter has.
    QPen pen(QColor::fromRgb(QRgb(m_borderColor)), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);

    // Selection is tested before the enabled state, so a selected tab always gets the selected
    // fill, and a disabled tab never shows hover; the disable colour stays only for tabs that are
    // neither selected nor enabled.
    const bool enabled = tab->state & State_Enabled;
    int fill = m_disableColor;
    if (tab->state & State_Selected)
        fill = m_selectedColor;
    else if (enabled && (tab->state & State_MouseOver))
        fill = m_hoverColor;
    else if (enabled)
        fill = m_normalColor;

    // Shrinking by one pixel keeps the right and bottom border inside tab->rect; for example, a
    // 150 x 30 tab draws a 149 x 29 box from its top-left corner.
    const QRect box(tab->rect.topLeft(), QSize(tab->rect.width() - 1, tab->rect.height() - 1));

    // save/restore undoes the pen, brush and font set here, so the base style's later drawing on
    // the same painter is unaffected.
    painter->save();
    painter->setPen(pen);
    painter->setBrush(QColor::fromRgb(QRgb(fill)));
    painter->drawRoundedRect(box, 2, 2, Qt::AbsoluteSize);
    painter->setFont(QFont(m_fontInfo.font, m_fontInfo.fontsize, m_fontInfo.fontweight, false));
    painter->setPen(QColor::fromRgb(QRgb(m_textColor)));
    painter->drawText(box, Qt::AlignCenter, tab->text);
    painter->restore();
}
