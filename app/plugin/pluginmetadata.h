#pragma once

#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

// A message between plug-ins, relayed by the host to every plug-in. Each
// plug-in decides from `dest` and `type` whether the message is for it.
struct PluginMetaData {
    QString from;                // name of the sending plug-in
    QString dest;                // a plug-in name, or "EveryPlugins"
    int type = 0;                // message code agreed between plug-ins
    QMap<QString, QVariant> map; // free-form payload
    QObject* object = nullptr;   // opaque; copied with the record
};

Q_DECLARE_METATYPE(PluginMetaData)

// Addressee of a message meant for all plug-ins.
inline const QString gEveryPlugins = QStringLiteral("EveryPlugins");

// Message codes of the operation announcements: a plug-in sends
// kPluginOperationStarted when it starts working on a disk and
// kPluginOperationFinished when that work has ended. Both name the disk,
// its device path, in map[gPluginMessageDevice]; the host fills in the disk
// of a plug-in that names none (the current disk when work starts, the disk
// its start named when it ends) before it relays the message.
const int kPluginOperationFinished = 0;
const int kPluginOperationStarted = 1;
inline const QString gPluginMessageDevice = QStringLiteral("device");
