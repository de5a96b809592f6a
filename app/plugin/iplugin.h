#pragma once

#include "pluginmetadata.h"

#include <QString>
#include <QtPlugin>

class Device;

// The interface of a feature plug-in. A plug-in is a Qt plug-in library whose
// instance is a QWidget (its first base) that also implements IPlugin,
// declares it with Q_INTERFACES(IPlugin) and embeds its metadata with
// Q_PLUGIN_METADATA(IID IPlugin_iid FILE "<metadata>.json"). The metadata's
// "MetaData" object carries "name", "version", "serial" (sort key, compared
// as text) and "dependencies" (objects of "name" and "version").
//
// The host turns the widget into a tab of the main window and calls the
// operations below in the GUI thread.
class IPlugin
{
public:
    virtual ~IPlugin() {}

    // Every message relayed by the host, the plug-in's own ones included.
    virtual void recMsg(PluginMetaData msg) = 0;
    // Declared by the plug-in class as a Qt signal; the host relays it.
    virtual void sendMsg(PluginMetaData msg) = 0;
    // The selected disk changed: its full device path, or an empty text when
    // no disk is current.
    virtual void currentDeviceChanged(QString device) = 0;
    // Title of the plug-in's tab, translated into the current language.
    virtual QString displayName() = 0;
    // True when the plug-in's tab becomes the active one, false otherwise.
    virtual void selected(bool isSelected) = 0;
    // True while the plug-in works on the current disk.
    virtual bool deviceBusy() = 0;
    // The volumes of the machine changed.
    virtual void volumeChanged() {}
    // 1 when the plug-in does not apply to `device` (its tab is disabled);
    // any other value enables the tab. `device` is null for a disk the host
    // has not read yet.
    virtual int getPluginState(const Device* device)
    {
        Q_UNUSED(device);
        return 0;
    }
    // The named disk was removed (told to the plug-in of the current tab).
    virtual void setDiskRemove(const QString& device) { Q_UNUSED(device); }
    // The interface language changed: 0 English, 1 Chinese.
    virtual void currentInputMOdeChanged(int mode) = 0;
};

#define IPlugin_iid "ZarnKit.Plugin.IPlugin"
Q_DECLARE_INTERFACE(IPlugin, IPlugin_iid)
