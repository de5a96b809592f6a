// morvik-update-server: offers firmware to the NetFlash plug-in. It answers
// inquiries from a firmware catalogue (which file and version apply to which
// disk, chosen from the disk's IDENTIFY data) and serves the files in chunks,
// logging every request. It can also misbehave on request, for trying a
// client against a faulty server.
//
//   morvik-update-server [--listen ADDRESS] [--port PORT] [--log FILE]
//                        [--key PRIVATE_KEY.pem] [--exit-after SECONDS]
//                        [--fault KIND [--fault-chunk N] [--fault-times N]]
//                        DIRECTORY
//
// DIRECTORY holds the firmware files and "catalogue.conf" (see catalogue.h).
// The server listens on 127.0.0.1 port 3230 unless told otherwise; port 0
// takes any free port. The first line on standard output names the address
// and port it listens on. KIND is crc, oversize, drop, status, short,
// silence or huge-length (see faultplan.h); the fault hits the requests for
// chunk N of the firmware (1 unless told), the first N times (every time
// unless told). With --key, every firmware file is signed at start with that
// Ed25519 private key (PEM) and its signature is offered as the file
// "<firmware>.sig" through the same chunk requests; without it the server
// offers no signatures, and the plug-in refuses its firmware unless told to
// accept unsigned firmware from it.
#include "catalogue.h"
#include "faultplan.h"
#include "firmwaresigner.h"
#include "requestlog.h"
#include "updateserver.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

struct Options {
    QString directory;
    QHostAddress listen = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 3230;
    QString logPath;
    QString keyPath;
    int exitAfterSeconds = 0;
    FaultPlan fault;
};

bool number(const QString& text, int low, int high, int* out)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return false;
    *out = value;
    return true;
}

bool parseOption(const QString& option, const QString& value, Options* options)
{
    int n = 0;
    if (option == QLatin1String("--listen"))
        return options->listen.setAddress(value);
    if (option == QLatin1String("--port") && number(value, 0, 65535, &n)) {
        options->port = quint16(n);
        return true;
    }
    if (option == QLatin1String("--log")) {
        options->logPath = value;
        return !value.isEmpty();
    }
    if (option == QLatin1String("--key")) {
        options->keyPath = value;
        return !value.isEmpty();
    }
    if (option == QLatin1String("--exit-after"))
        return number(value, 1, 7 * 24 * 3600, &options->exitAfterSeconds);
    if (option == QLatin1String("--fault"))
        return parseFaultKind(value, &options->fault.kind);
    if (option == QLatin1String("--fault-chunk"))
        return number(value, 1, 1 << 20, &options->fault.chunk);
    if (option == QLatin1String("--fault-times"))
        return number(value, 0, 1 << 20, &options->fault.times);
    return false;
}

bool parseOptions(const QStringList& arguments, Options* out)
{
    Options options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a.startsWith(QLatin1String("--"))) {
            if (i + 1 >= arguments.size() || !parseOption(a, arguments.at(i + 1), &options))
                return false;
            ++i;
        } else if (options.directory.isEmpty()) {
            options.directory = a;
        } else {
            return false;
        }
    }
    *out = options;
    return !options.directory.isEmpty();
}

void say(const QString& text, FILE* stream = stdout)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!parseOptions(app.arguments(), &options)) {
        say(QStringLiteral("usage: morvik-update-server [--listen ADDRESS] [--port PORT] [--log FILE] "
                           "[--key PRIVATE_KEY.pem] [--exit-after SECONDS] [--fault KIND [--fault-chunk N] "
                           "[--fault-times N]] DIRECTORY\n"
                           "  KIND: crc, oversize, drop, status, short, silence, huge-length"),
            stderr);
        return 2;
    }
    Catalogue catalogue;
    RequestLog log;
    QString error;
    FirmwareSigner signer;
    if (!catalogue.load(options.directory, &error) || !log.open(options.logPath, &error)
        || (!options.keyPath.isEmpty()
            && (!signer.load(options.keyPath, &error) || !signCatalogue(catalogue, signer, &error)))) {
        say(QStringLiteral("morvik-update-server: ") + error, stderr);
        return 1;
    }
    UpdateServer server(catalogue, options.fault, log);
    if (!server.listen(options.listen, options.port, &error)) {
        say(QStringLiteral("morvik-update-server: cannot listen on %1 port %2: %3")
                .arg(options.listen.toString())
                .arg(options.port)
                .arg(error),
            stderr);
        return 1;
    }
    say(QStringLiteral("morvik-update-server: listening on %1:%2, %3 firmware entries, %4, fault %5")
            .arg(server.address().toString())
            .arg(server.port())
            .arg(catalogue.entries().size())
            .arg(options.keyPath.isEmpty() ? QStringLiteral("unsigned") : QStringLiteral("signed"))
            .arg(faultName(options.fault.kind)));
    if (options.exitAfterSeconds > 0)
        QTimer::singleShot(options.exitAfterSeconds * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}
