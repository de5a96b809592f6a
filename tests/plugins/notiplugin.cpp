// A Qt plug-in that carries plug-in metadata but whose instance is not an
// IPlugin: the host must refuse it.
#include <QObject>
#include <QtPlugin>

class NotIPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "ZarnKit.Plugin.IPlugin" FILE "metadata/notiplugin.json")
};

#include "notiplugin.moc"
