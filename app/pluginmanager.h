#pragma once

#include "diskoperations.h"
#include "iplugin.h"
#include "pluginmetadata.h"
#include "pluginsmanagerprivate.h"

#include <QDir>
#include <QList>
#include <QObject>
#include <QString>

class QPluginLoader;

// Finds, checks, loads and orders the plug-ins, passes host events on to all
// of them and relays their messages. One per process, never destroyed. All
// of it runs in the GUI thread.
class PluginManager : public QObject
{
    Q_OBJECT

public:
    static PluginManager* Instance();

    // The plug-in directory: "./../../entries/plugins/" from the program's
    // directory (the current directory of the running program).
    QDir getPluginPath();
    // Scans every file of the plug-in directory, then loads each one whose
    // dependencies are met.
    void loadAllPlugins();
    // Reads the name, version and dependencies of the library at `path`.
    void scan(const QString& path);
    // Checks and loads the library at `path`.
    void loadPlugin(const QString& path);
    // The loaded plug-ins by their "serial" text, ascending.
    QList<QPluginLoader*> allPlugins();
    // Connects every plug-in's sendMsg signal to recMsg (once).
    void initSignalAndSlot();
    QPluginLoader* getPlugin(const QString& name);

    // Tells the named plug-in that its tab is the active one and every other
    // plug-in that its tab is not; false when that plug-in is not loaded.
    bool selected(QString name);
    void selected(IPlugin* plugin);
    bool selected(QObject* object);
    void currentDeviceChanged(QString device);
    // True when any plug-in works on a disk: one it announced, or the
    // current one by its deviceBusy().
    bool deviceBusy();
    // True when a plug-in works on `device`: it announced work on that disk
    // (start and end messages), or, when `current` says the disk is the one
    // the plug-ins were given last, a plug-in that announced nothing reports
    // deviceBusy().
    bool diskBusy(const QString& device, bool current);
    // diskBusy() of the disk the plug-ins were given last.
    bool currentDiskBusy() { return diskBusy(m_currentDevice, true); }
    void volumeChanged();
    void currentInputMOdeChanged(int mode);

    bool unloadPlugin(const QString& path);
    void unloadAllPlugins();

public slots:
    // Relays a plug-in's message to every plug-in, in serial order. Start and
    // end messages are recorded (diskBusy) and name their disk when relayed.
    void recMsg(PluginMetaData msg);

private:
    PluginManager();

    // Every loaded plug-in's interface, in the loader table's order.
    QList<IPlugin*> loadedInterfaces() const;

    static PluginManager* m_instance;
    PluginsManagerPrivate m_privateData;
    DiskOperations m_operations;
    QString m_currentDevice; // as last told to the plug-ins
};

// True when the first plug-in's "serial" text sorts before the second's.
bool compare(const QPluginLoader* first, const QPluginLoader* second);
