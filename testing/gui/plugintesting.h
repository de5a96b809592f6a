#pragma once

#include "pluginmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QPluginLoader>
#include <QString>
#include <QStringList>

// Helpers of the tests that load the test plug-ins with the real loader.

// Catches the messages of the process (debug, warning, ...) while it lives.
class MessageCatcher
{
public:
    MessageCatcher()
    {
        QMutexLocker lock(&mutex());
        messages().clear();
        m_previous = qInstallMessageHandler(&MessageCatcher::handler);
    }
    ~MessageCatcher() { qInstallMessageHandler(m_previous); }

    static QStringList of(QtMsgType type)
    {
        QMutexLocker lock(&mutex());
        QStringList texts;
        for (const auto& message : messages()) {
            if (message.first == type)
                texts << message.second;
        }
        return texts;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        QMutexLocker lock(&mutex());
        messages().append(qMakePair(type, text));
    }
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static QList<QPair<QtMsgType, QString>>& messages()
    {
        static QList<QPair<QtMsgType, QString>> list;
        return list;
    }

    QtMessageHandler m_previous = nullptr;
};

// The program's directory of a test tree: the loader looks for plug-ins in
// "./../../entries/plugins/" from there.
inline QString treeBin(const QString& root)
{
    return root + QStringLiteral("/files/bin");
}

inline QObject* pluginInstance(const QString& name)
{
    QPluginLoader* loader = PluginManager::Instance()->getPlugin(name);
    return loader != nullptr ? loader->instance() : nullptr;
}

inline QStringList pluginCalls(const QString& name)
{
    QObject* plugin = pluginInstance(name);
    return plugin != nullptr ? plugin->property("calls").toStringList() : QStringList();
}

inline void clearPluginCalls()
{
    for (QPluginLoader* loader : PluginManager::Instance()->allPlugins())
        loader->instance()->setProperty("calls", QStringList());
    QCoreApplication::instance()->setProperty("pluginLog", QStringList());
}

// "Name:call" for every call of the host since the last clearPluginCalls().
inline QStringList pluginLog()
{
    return QCoreApplication::instance()->property("pluginLog").toStringList();
}

inline QStringList loadedNames()
{
    QStringList names;
    for (QPluginLoader* loader : PluginManager::Instance()->allPlugins())
        names
            << loader->metaData().value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("name")).toString();
    return names;
}
