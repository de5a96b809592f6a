#pragma once

#include <QProxyStyle>
#include <QString>

// Font of the plug-in tab labels.
struct FontInfo {
    QString font;   // family
    int fontsize;   // point size
    int fontweight; // QFont weight
};

// Paints the plug-in tabs on the left side of the main window as flat,
// rounded buttons of 150 x 30 with horizontal text, in the colours and font
// that the theme file's marker lines give.
class HorizontalStyleTab : public QProxyStyle
{
public:
    HorizontalStyleTab();

    // Reads the plug-in tab markers of the theme file gQssFilePath; markers
    // that are absent keep their current values, malformed colours take the
    // defaults.
    void initTabColor();

    // Parses the "/*PluginTabText:" marker line `line` into `info`: three
    // ";"-separated parts "font:<family>", "fontsize:<int>", "fontweight:<int>".
    // A value of another number of parts is ignored; a malformed number leaves
    // the previous value.
    static void parseTextFont(const QString& line, FontInfo& info);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;

    int textColor() const { return m_textColor; }
    int textColorDisable() const { return m_textColorDisable; }
    int selectedColor() const { return m_selectedColor; }
    int hoverColor() const { return m_hoverColor; }
    int normalColor() const { return m_normalColor; }
    int borderColor() const { return m_borderColor; }
    int disableColor() const { return m_disableColor; }
    const FontInfo& fontInfo() const { return m_fontInfo; }

private:
    int m_textColor;
    int m_textColorDisable;
    int m_selectedColor;
    int m_hoverColor;
    int m_normalColor;
    int m_borderColor;
    int m_disableColor;
    FontInfo m_fontInfo;
};
