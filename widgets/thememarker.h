#pragma once

#include <QString>

#include <functional>

// The theme file is a Qt style sheet. Widgets that paint themselves read extra
// colours and a font from comment lines of that file ("marker lines"), which
// Qt's style-sheet parser ignores. A marker line starts with one of the
// markers below at its very first character; its value is the text between
// the marker and the line's last two characters (the closing "*/").

inline const QString gDiskTabNoramlStart = QStringLiteral("/*DiskTabNormal:#");
inline const QString gDiskTabHoverStart = QStringLiteral("/*DiskTabHover:#");
inline const QString gDiskTabSelectedStart = QStringLiteral("/*DiskTabSelected:#");
inline const QString gPluginTabNormalStart = QStringLiteral("/*PluginTabNormal:#");
inline const QString gPluginTabHoverStart = QStringLiteral("/*PluginTabHover:#");
inline const QString gPluginTabSelectedStart = QStringLiteral("/*PluginTabSelected:#");
inline const QString gPluginTabDisableStart = QStringLiteral("/*PluginTabDisable:#");
inline const QString gPluginTabBorderColorStart = QStringLiteral("/*PluginTabBorderColor:#");
inline const QString gPluginTabTextColorStart = QStringLiteral("/*PluginTabTextColor:#");
inline const QString gPluginTabTextColorDisableStart = QStringLiteral("/*PluginTabTextColorDisable:#");
inline const QString gPluginTabTextFontStart = QStringLiteral("/*PluginTabText:");
inline const QString gTitleBarBGStart = QStringLiteral("/*TitleBackGround:#");

// Sub-keys of the tab font value carried by gPluginTabTextFontStart.
inline const QString gFontMark = QStringLiteral("font:");
inline const QString gFontSizeMark = QStringLiteral("fontsize:");
inline const QString gFontWeightMark = QStringLiteral("fontweight:");

// Hands each line of the theme file at `path` (without its line end) to
// `visit` until `visit` returns false or the file ends. Returns false when the
// file cannot be opened.
bool forEachThemeLine(const QString& path, const std::function<bool(const QString&)>& visit);

// The value of a marker line that starts with `marker`: the text after the
// marker without the line's last two characters.
QString themeMarkerValue(const QString& line, const QString& marker);

// A colour value read as 0xRRGGBB from one to six hexadecimal digits (and
// nothing else); `fallback` when the text is not such a number.
int themeColor(const QString& value, int fallback);
