/*
 * Runs the root D-Bus service: it answers the command-line options first, then claims a well-known
 * name on the system bus, exports one dbus object at path / and serves calls in the Qt event loop
 * until it is stopped.
 */
#include "dbus.h"
#include "program_options.h"
#include "servicelog.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace {

const char kUsage[] = "Usage: morvik-service [--help | --version]\n"
                      "\n"
                      "The root service of Morvik on the D-Bus system bus (name com.velta.morvik.dbus,\n"
                      "object /): it sends ATA and SCSI commands to the machine's disks for the\n"
                      "desktop program morvik-gui, and asks polkit for every call whether the caller\n"
                      "may do what it asks. The system bus or systemd starts it; it runs until it is\n"
                      "stopped and takes no other arguments.\n"
                      "\n"
                      "  --help     print this text and exit\n"
                      "  --version  print the program's name and version and exit\n";

} // namespace

int main(int argc, char* argv[])
{
    // Answered before anything else: no bus connection, no system log.
    const int answered = answerProgramOption(programOption(argc, argv), "morvik-service", kUsage);
    // A non-negative value is the exit status of an answered option; a negative one lets start-up
    // go on.
    if (answered >= 0)
        return answered;

    QCoreApplication app(argc, argv);
    // Lives on main's stack until app.exec returns, which keeps the exported object valid for as
    // long as the bus can route calls to it.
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
