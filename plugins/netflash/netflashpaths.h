#pragma once

#include <QString>

// Files of the plug-in, relative to the program's directory.
inline const QString gNetFlashChinese = QStringLiteral("./../../entries/locale/NetFlashCn.qm");
inline const QString gNetFlashEnglish = QStringLiteral("./../../entries/locale/NetFlashEn.qm");

// The plug-in's name in its metadata and in the messages it sends.
inline const QString gNetFlashName = QStringLiteral("NetFlash");

// The key of the disk a start or end message is about, in its map.
inline const QString gMessageDevice = QStringLiteral("device");
