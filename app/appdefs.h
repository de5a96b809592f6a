#pragma once

#include "thememarker.h"

#include <QString>

// Paths and keys shared by the graphical program. Relative paths are resolved
// against the program's own directory, which main() makes the current one.

inline const QString gAppIcon = QStringLiteral("./../res/morvik.ico");
inline const QString gQssFilePath = QStringLiteral("./../config/darkblack.css");
inline const QString gToolSettingPath = QStringLiteral("./config/toolsetting.ini");
inline const QString gIniLogoKey = QStringLiteral("/logo/filepath");
inline const QString gPluginKey = QStringLiteral("MetaData");
inline const QString gPluginName = QStringLiteral("name");

// Pictures of a disk entry in the disk list, one per state.
inline const QString gNormalImagePath = QStringLiteral("./../res/device.png");
inline const QString gHoverImagePath = QStringLiteral("./../res/device_hover.png");
inline const QString gClickImagePath = QStringLiteral("./../res/device_click.png");
inline const QString gDisableImagePath = QStringLiteral("./../res/device_disable.png");
// The same for the system disk.
inline const QString gNormalWinSysPath = QStringLiteral("./../res/device_win.png");
inline const QString gHoverWinSysPath = QStringLiteral("./../res/device_win_hover1.png");
inline const QString gClickWinSysPath = QStringLiteral("./../res/device_win_click.png");
inline const QString gDisableWinSysPath = QStringLiteral("./../res/device_win_disable.png");

// Life-warning setting and help page.
inline const QString gSmartInformationPath = QStringLiteral("./../config/smartInformation.xml");
inline const QString gHelpPagePath = QStringLiteral("./../help/Morvik.html");
inline const QString gHelpBrowser = QStringLiteral("/usr/bin/firefox");

// Translations of the program.
inline const QString gChineseTranslation = QStringLiteral("./../../entries/locale/MorvikCn.qm");
inline const QString gEnglishTranslation = QStringLiteral("./../../entries/locale/MorvikEn.qm");

// The theme marker strings (gDiskTabNoramlStart ... gTitleBarBGStart) come
// with thememarker.h.
