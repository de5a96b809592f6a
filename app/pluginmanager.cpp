/*
 * Loads plug-in libraries from one directory in two passes. First, scan records each library's
 * name, version and dependencies, keyed by path. Then loadPlugin admits into the loader table each
 * library that passes the dependency check and whose instance implements IPlugin. allPlugins
 * orders that table by the metadata's "serial" text. Every broadcast (selection, current disk,
 * volumes, language) walks the loaded instances. Plug-in messages reach recMsg through
 * string-based connections, are recorded in m_operations against the current disk, and go out to
 * every plug-in. diskBusy combines those records with each plug-in's own deviceBusy().
 */
#include "pluginmanager.h"

#include "appdefs.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

#include <algorithm>

namespace {

// This path is relative to the current directory. If cd() fails, QDir stays where it was, so the
// current directory itself is listed.
const char kPluginDirectory[] = "./../../entries/plugins/";

QJsonObject pluginMetaData(const QPluginLoader* loader)
{
    // A missing key gives an empty object, so name, version and dependencies become invalid or
    // empty values.
    return loader->metaData().value(gPluginKey).toObject();
}

IPlugin* pluginOf(const QPluginLoader* loader)
{
    // instance() loads nothing here: every loader in the table is loaded.
    QObject* instance = const_cast<QPluginLoader*>(loader)->instance();
    return instance != nullptr ? qobject_cast<IPlugin*>(instance) : nullptr;
}

} // namespace

PluginManager* PluginManager::m_instance = nullptr;

PluginManager* PluginManager::Instance()
{
    if (m_instance == nullptr) {
        // The type is registered with the first call, before any connection or QVariant made
        // through the manager carries it.
        qRegisterMetaType<PluginMetaData>("PluginMetaData");
        m_instance = new PluginManager;
    }
    return m_instance;
}

PluginManager::PluginManager()
    : QObject(nullptr)
{
}

QDir PluginManager::getPluginPath()
{
    QDir dir(QDir::currentPath());
    if (!dir.cd(QString::fromLatin1(kPluginDirectory)))
        qDebug() << "QDir PluginManager::getPluginPath()"
                 << "  dir does not exist:./plugins";
    return dir;
}

void PluginManager::loadAllPlugins()
{
    const QDir dir = getPluginPath();
    // Every file is scanned before any is loaded, so a dependency listed after its user is still
    // known when the user is checked.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries)
        scan(entry.absoluteFilePath());
    for (const QFileInfo& entry : entries)
        loadPlugin(entry.absoluteFilePath());
}

void PluginManager::scan(const QString& path)
{
    if (!QLibrary::isLibrary(path))
        return;
    // This temporary loader only reads the metadata. Its record stays in the tables even when the
    // library is never loaded.
    QPluginLoader loader(path);
    const QJsonObject meta = pluginMetaData(&loader);
    m_privateData.m_names.insert(path, meta.value(gPluginName).toVariant());
    m_privateData.m_versions.insert(path, meta.value(QStringLiteral("version")).toVariant());
    m_privateData.m_dependencies.insert(path, meta.value(QStringLiteral("dependencies")).toArray().toVariantList());
}

void PluginManager::loadPlugin(const QString& path)
{
    if (!QLibrary::isLibrary(path)) {
        qWarning() << path << "isLibrary failed";
        return;
    }
    if (!m_privateData.check(path)) {
        qWarning() << path << "m_privateData check failed";
        return;
    }
    auto* loader = new QPluginLoader(path);
    if (!loader->load()) {
        delete loader;
        return;
    }
    QObject* instance = loader->instance();
    if (instance != nullptr && qobject_cast<IPlugin*>(instance) != nullptr) {
        // Loading the same path again replaces its table entry instead of adding a second one.
        QPluginLoader* earlier = m_privateData.m_loaders.value(path, nullptr);
        m_privateData.m_loaders.insert(path, loader);
        if (earlier != nullptr) {
            // Both loaders hold the library; releasing the earlier one keeps
            // the shared instance, which the new loader still holds.
            earlier->unload();
            delete earlier;
        }
        return;
    }
    // Reached when the instance is null or lacks IPlugin. The library is released and nothing is
    // recorded.
    qWarning() << path << "load plugin failed";
    loader->unload();
    delete loader;
}

bool compare(const QPluginLoader* first, const QPluginLoader* second)
{
    const QString serial = QStringLiteral("serial");
    // Serials are compared as text, so "10" sorts before "9", and a missing serial (empty text)
    // sorts first.
    return pluginMetaData(first).value(serial).toString() < pluginMetaData(second).value(serial).toString();
}

QList<QPluginLoader*> PluginManager::allPlugins()
{
    QList<QPluginLoader*> plugins = m_privateData.m_loaders.values();
    // A fresh sorted copy is made on each call. std::sort is not stable, so plug-ins with equal
    // serials have no fixed order.
    std::sort(plugins.begin(), plugins.end(), compare);
    return plugins;
}

QList<IPlugin*> PluginManager::loadedInterfaces() const
{
    QList<IPlugin*> plugins;
    for (const QPluginLoader* loader : m_privateData.m_loaders) {
        if (IPlugin* plugin = pluginOf(loader))
            plugins << plugin;
    }
    return plugins;
}

void PluginManager::initSignalAndSlot()
{
    for (QPluginLoader* loader : m_privateData.m_loaders) {
        QObject* instance = loader->instance();
        if (instance == nullptr)
            continue;
        // String-based: the plug-in's class is only known at run time, the host sees a QObject.
        connect(instance, SIGNAL(sendMsg(PluginMetaData)), this, SLOT(recMsg(PluginMetaData)),
                Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
    }
}

void PluginManager::recMsg(PluginMetaData msg)
{
    // The message is recorded before it is relayed, so plug-ins, the sender included, receive it
    // with its disk filled in.
    m_operations.note(msg, m_currentDevice);
    for (QPluginLoader* loader : allPlugins()) {
        if (IPlugin* plugin = pluginOf(loader))
            plugin->recMsg(msg);
    }
}

QPluginLoader* PluginManager::getPlugin(const QString& name)
{
    for (auto it = m_privateData.m_loaders.constBegin(); it != m_privateData.m_loaders.constEnd(); ++it) {
        // With duplicate names, the first match in the table's iteration order wins.
        if (m_privateData.m_names.value(it.key()).toString() == name)
            return it.value();
    }
    return nullptr;
}

bool PluginManager::selected(QString name)
{
    QPluginLoader* loader = getPlugin(name);
    IPlugin* chosen = loader != nullptr ? pluginOf(loader) : nullptr;
    if (chosen == nullptr)
        return false;
    selected(chosen);
    return true;
}

void PluginManager::selected(IPlugin* plugin)
{
    if (plugin == nullptr)
        return;
    plugin->selected(true);
    for (IPlugin* other : loadedInterfaces()) {
        if (other != plugin)
            other->selected(false);
    }
}

bool PluginManager::selected(QObject* object)
{
    IPlugin* plugin = object != nullptr ? qobject_cast<IPlugin*>(object) : nullptr;
    if (plugin == nullptr)
        return false;
    selected(plugin);
    return true;
}

void PluginManager::currentDeviceChanged(QString device)
{
    // The disk is stored before the plug-ins are told, so a diskBusy query made during that notice
    // already sees the new disk.
    m_currentDevice = device;
    for (IPlugin* plugin : loadedInterfaces())
        plugin->currentDeviceChanged(device);
}

bool PluginManager::deviceBusy()
{
    // Announced work on any disk counts here, not only work on the current disk.
    if (m_operations.any())
        return true;
    for (IPlugin* plugin : loadedInterfaces()) {
        if (plugin->deviceBusy())
            return true;
    }
    return false;
}

bool PluginManager::diskBusy(const QString& device, bool current)
{
    // No disk (empty path) is never busy.
    if (device.isEmpty())
        return false;
    if (m_operations.busy(device))
        return true;
    // A disk other than the current one is busy only through announcements.
    if (!current)
        return false;
    for (auto it = m_privateData.m_loaders.constBegin(); it != m_privateData.m_loaders.constEnd(); ++it) {
        IPlugin* plugin = pluginOf(it.value());
        const QString name = m_privateData.m_names.value(it.key()).toString();
        // Plug-ins that announced are skipped. Example: A announced work on sdb while the current
        // disk is sdc. Without the skip, A's deviceBusy() would also mark sdc busy.
        if (plugin != nullptr && !m_operations.announced(name) && plugin->deviceBusy())
            return true;
    }
    return false;
}

void PluginManager::volumeChanged()
{
    for (IPlugin* plugin : loadedInterfaces())
        plugin->volumeChanged();
}

void PluginManager::currentInputMOdeChanged(int mode)
{
    for (IPlugin* plugin : loadedInterfaces())
        plugin->currentInputMOdeChanged(mode);
}

bool PluginManager::unloadPlugin(const QString& path)
{
    QPluginLoader* loader = m_privateData.m_loaders.value(path, nullptr);
    // If unload fails, the loader stays in the table and false is returned.
    if (loader == nullptr || !loader->unload())
        return false;
    m_privateData.m_loaders.remove(path);
    // The plug-in's recorded operations are forgotten so they stop counting as busy. Its name is
    // still in m_names, which is not pruned.
    m_operations.forget(m_privateData.m_names.value(path).toString());
    delete loader;
    return true;
}

void PluginManager::unloadAllPlugins()
{
    // keys() is a copy taken before the loop, so removing entries during it is harmless.
    for (const QString& path : m_privateData.m_loaders.keys())
        unloadPlugin(path);
}
