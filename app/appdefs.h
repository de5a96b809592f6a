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

// The theme marker strings (gDiskTabNoramlStart ... gTitleBarBGStart) come
// with thememarker.h.
