// morvik-simdrives: runs the real morvik-service on a private system bus in
// front of simulated SATA drives listed in a file, for demos and trials
// without a SATA disk. Prints the bus address and runs until SIGINT or
// SIGTERM (or until the --exec client ends); then the service is stopped
// before the drives go.
//
//   morvik-simdrives [--work DIR] DRIVE_LIST [--exec PROGRAM [ARGUMENTS...]]
#include "action_file.h"
#include "drive_list.h"
#include "stop_signals.h"

#include "servicerig.h"
#include "sim_testbed.h"
#include "testbed_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <cstdio>
#include <memory>

namespace {

// Command-line settings. workDir is already absolute when parsing ends, and exec holds the client
// program followed by its arguments.
struct Options {
    QString workDir;
    QString listPath;
    QStringList exec;
};

bool parseOptions(const QStringList& arguments, Options* out)
{
    Options options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("--exec")) {
            // Everything after --exec belongs to the client, even words that start with '--', so
            // parsing stops here. A bare --exec with nothing after it is rejected.
            options.exec = arguments.mid(i + 1);
            if (options.exec.isEmpty())
                return false;
            break;
        }
        // A --work with no value after it falls through to the last branch and fails. A second
        // list path or any other '--' word fails the same way.
        if (a == QLatin1String("--work") && i + 1 < arguments.size()) {
            options.workDir = QDir(arguments.at(++i)).absolutePath();
        } else if (!a.startsWith(QLatin1String("--")) && options.listPath.isEmpty()) {
            options.listPath = a;
        } else {
            return false;
        }
    }
    *out = options;
    // *out is filled even when no list path was given, and the false result makes the caller print
    // the usage. Example: '--work w list --exec sh -c x' gives workDir the absolute path of w,
    // listPath 'list' and exec [sh, -c, x].
    return !options.listPath.isEmpty();
}

void say(const QString& text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    // The flush sends each line, such as the bus address, to a reader of a pipe at once, instead
    // of when the stdout buffer fills.
    std::fflush(stdout);
}

bool addDrives(simdrive::SimTestbed* testbed, const QList<DriveEntry>& drives)
{
    for (const DriveEntry& d : drives) {
        std::string error;
        simdrive::SimDrive* drive =
            testbed->addDriveFromFile(d.name.toStdString(), d.description.toStdString(), &error);
        // The first drive that cannot be added ends the loop. Drives added before it stay in the
        // testbed until run returns.
        if (!drive) {
            say(QStringLiteral("morvik-simdrives: %1: %2").arg(d.description, QString::fromStdString(error)));
            return false;
        }
        say(QStringLiteral("/dev/%1  %2  commands: %3")
                .arg(d.name, QString::fromStdString(drive->description().model),
                     QString::fromStdString(testbed->commandLogPath(d.name.toStdString()))));
    }
    return true;
}

// The client command, with the private bus as its system bus; its end ends the run.
std::unique_ptr<QProcess> startClient(const QStringList& command, const ServiceRig& rig, QCoreApplication* app)
{
    std::unique_ptr<QProcess> client(new QProcess);
    client->setProcessEnvironment(rig.clientEnvironment());
    client->setProcessChannelMode(QProcess::ForwardedChannels);
    client->setInputChannelMode(QProcess::ForwardedInputChannel);
    // When the client ends, the event loop quits, and run then goes on to stop the service.
    QObject::connect(client.get(), qOverload<int, QProcess::ExitStatus>(&QProcess::finished), app,
                     &QCoreApplication::quit);
    client->start(command.first(), command.mid(1));
    // Waits up to 10 s. If the client does not start, the QProcess is destroyed on return and the
    // caller gets null.
    if (!client->waitForStarted(10000)) {
        say(QStringLiteral("morvik-simdrives: cannot start %1").arg(command.first()));
        return nullptr;
    }
    return client;
}

int stopClient(QProcess* client)
{
    // A client that has already ended is not signalled; its exit status is read as it stands.
    if (client->state() != QProcess::NotRunning) {
        client->terminate();
        // Asks the client to end first and gives it 5 s, then kills it and waits up to 5 s more.
        if (!client->waitForFinished(5000)) {
            client->kill();
            client->waitForFinished(5000);
        }
    }
    // A client that crashed or was killed gives 1; otherwise its own exit code becomes the tool's.
    return client->exitStatus() == QProcess::NormalExit ? client->exitCode() : 1;
}

// Testbed first, rig second: the rig (and with it the service) ends first.
int run(QCoreApplication* app, const Options& options, const QList<DriveEntry>& drives)
{
    // An empty workDir skips the mkpath call and is passed to SimTestbed unchanged.
    if (!options.workDir.isEmpty() && !QDir().mkpath(options.workDir)) {
        say(QStringLiteral("morvik-simdrives: cannot create %1").arg(options.workDir));
        return 1;
    }
    simdrive::SimTestbed testbed(options.workDir.toStdString());
    if (!testbed.isValid() || !addDrives(&testbed, drives))
        return 1;
    // Declared before the rig, so it is destroyed after the rig. The action file is therefore
    // removed only once the service has stopped.
    ActionFile actions(QStringLiteral(MORVIK_SIMDRIVES_POLKIT_POLICY));
    QString error;
    if (!actions.ensureInstalled(&error)) {
        say(QStringLiteral("morvik-simdrives: ") + error);
        return 1;
    }
    ServiceRig rig;
    // The parts that did start are stopped before returning, and the rig's work directory keeps
    // the output they left.
    if (!rig.start(simdrive::testbedEnvironment(testbed))) {
        rig.stop();
        say(QStringLiteral("morvik-simdrives: the bus, polkitd or the service did not start (see %1)")
                .arg(rig.workDir()));
        return 1;
    }
    say(QStringLiteral("service pid %1, output in %2/service.log").arg(rig.servicePid()).arg(rig.workDir()));
    say(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS=") + rig.busAddress());

    int result = 0;
    std::unique_ptr<QProcess> client;
    if (!options.exec.isEmpty()) {
        client = startClient(options.exec, rig, app);
        // A client that fails to start skips the event loop and makes the exit status 1.
        result = client ? 0 : 1;
    }
    // Runs until quit is called, either by SIGINT or SIGTERM through StopSignals or by the client
    // ending.
    if (result == 0)
        app->exec();
    // The client is stopped before rig.stop, so it is no longer running when the service and bus
    // go away.
    if (client)
        result = stopClient(client.get());
    rig.stop();
    say(QStringLiteral("morvik-simdrives: stopped"));
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!parseOptions(app.arguments(), &options)) {
        say(QStringLiteral("usage: morvik-simdrives [--work DIR] DRIVE_LIST [--exec PROGRAM [ARGUMENTS...]]\n"
                           "  DRIVE_LIST holds lines 'sda = path/to/drive-description'"));
        // 2 marks a usage error; every other failure returns 1.
        return 2;
    }
    QList<DriveEntry> drives;
    QString error;
    if (!readDriveList(options.listPath, &drives, &error)) {
        say(QStringLiteral("morvik-simdrives: ") + error);
        return 1;
    }
    // Installed only after the list has been read, and it lives through all of run. Its destructor
    // restores the default handlers.
    StopSignals stop;
    if (!stop.install()) {
        say(QStringLiteral("morvik-simdrives: cannot catch SIGINT and SIGTERM"));
        return 1;
    }
    QObject::connect(&stop, &StopSignals::stopRequested, &app, &QCoreApplication::quit);
    return run(&app, options, drives);
}
