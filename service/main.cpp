#include "dbus.h"
#include "servicelog.h"

#include <QCoreApplication>
#include <QDBusConnection>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    dbus service;

    QDBusConnection bus = QDBusConnection::systemBus();
    openlog(MORVIK_LOG_IDENT, LOG_PID | LOG_CONS, 0);
    service_log(LOG_WARNING, "connection status '%d'", bus.isConnected() ? 1 : 0);

    if (!bus.registerService(QStringLiteral("com.velta.morvik.dbus")))
        return 1;
    if (!bus.registerObject(QStringLiteral("/"), &service, QDBusConnection::ExportAllContents))
        return 1;

    closelog();
    return app.exec();
}
