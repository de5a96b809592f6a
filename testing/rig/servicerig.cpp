#include "servicerig.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

const char kServiceName[] = "com.velta.morvik.dbus";
const char kPolkitName[] = "org.freedesktop.PolicyKit1";

QString readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

#ifdef MORVIK_RIG_SANITIZED
// Sanitized builds (MORVIK_SANITIZE): the service writes its sanitizer reports
// to its log; stop() prints them and the test program then ends with status 1,
// whatever its own checks said.
bool g_serviceReported = false;

void failAtExit()
{
    if (g_serviceReported) {
        std::fprintf(
            stderr,
            "ServiceRig: morvik-service reported sanitizer errors or did not end cleanly (above); the test fails\n");
        std::fflush(stderr);
        _exit(1);
    }
}

// Prints what the service wrote and fails the test program when it holds a
// sanitizer report (each ends with a "SUMMARY: <name>Sanitizer: ..." line) or
// when the service did not end by itself with status 0 after SIGTERM: then
// its leak check never ran to its end.
void checkServiceOutput(qint64 pid, const QString& output, bool endedAfterCheck)
{
    const bool reported = output.contains(QRegularExpression(QStringLiteral("SUMMARY: [A-Za-z]*Sanitizer")));
    if (!reported && endedAfterCheck)
        return;
    std::fprintf(stderr, "ServiceRig: %s of morvik-service (pid %lld):\n%s\n",
                 reported ? "sanitizer report" : "no clean end after its leak check; output",
                 static_cast<long long>(pid), output.toLocal8Bit().constData());
    std::fflush(stderr);
    if (!g_serviceReported)
        std::atexit(failAtExit);
    g_serviceReported = true;
}

// Adds options to an ASAN_OPTIONS-style list; later ones win.
void appendOptions(QProcessEnvironment& env, const QString& variable, const QString& options)
{
    const QString old = env.value(variable);
    env.insert(variable, old.isEmpty() ? options : old + QLatin1Char(':') + options);
}
#endif

} // namespace

ServiceRig::ServiceRig()
    : m_connectionName(QStringLiteral("rig-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // polkitd and unprivileged callers must reach the socket inside.
    QFile::setPermissions(m_dir.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                              | QFile::ReadOther | QFile::ExeOther);
    m_socket = m_dir.path() + QStringLiteral("/bus");
}

ServiceRig::~ServiceRig()
{
    stop();
}

QString ServiceRig::busAddress() const
{
    return QStringLiteral("unix:path=") + m_socket;
}

QString ServiceRig::workDir() const
{
    return m_dir.path();
}

qint64 ServiceRig::servicePid() const
{
    return m_servicePid;
}

QProcessEnvironment ServiceRig::clientEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress());
    return env;
}

QDBusConnection ServiceRig::connection() const
{
    return QDBusConnection(m_connectionName);
}

bool ServiceRig::start(const QProcessEnvironment& extraEnv)
{
    if (!startBus())
        return reportStartFailure("dbus-daemon");
    if (!startPolkit())
        return reportStartFailure("polkitd");
    if (!startService(extraEnv))
        return reportStartFailure("morvik-service");
    return true;
}

bool ServiceRig::reportStartFailure(const char* program) const
{
    std::fprintf(stderr, "ServiceRig: %s did not start; what the rig's programs wrote:\n", program);
    for (const char* log : {"bus.log", "polkitd.log", "service.log"}) {
        const QString text = readFile(m_dir.path() + QLatin1Char('/') + QLatin1String(log));
        std::fprintf(stderr, "--- %s\n%s\n", log, text.toLocal8Bit().constData());
    }
    std::fflush(stderr);
    return false;
}

bool ServiceRig::startBus()
{
    QString config = readFile(QStringLiteral(MORVIK_RIG_BUS_TEMPLATE));
    config.replace(QStringLiteral("@SOCKET@"), m_socket);
    config.replace(QStringLiteral("@PROJECT_POLICY@"), QStringLiteral(MORVIK_RIG_PROJECT_POLICY));
    const QString configPath = m_dir.path() + QStringLiteral("/bus.conf");
    if (config.isEmpty() || !writeFile(configPath, config.toUtf8()))
        return false;

    // The socket file appears at bind(), before dbus-daemon listens on it, so
    // a caller that connects then may be refused. The address it prints on
    // its output comes once it listens and the bus is ready.
    m_bus.reset(new QProcess);
    m_bus->setStandardErrorFile(m_dir.path() + QStringLiteral("/bus.log"));
    m_bus->start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                  QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    if (!m_bus->waitForStarted(5000))
        return false;
    QElapsedTimer timer;
    timer.start();
    while (!m_bus->canReadLine()) {
        if (timer.elapsed() > 10000 || m_bus->state() != QProcess::Running)
            return false;
        m_bus->waitForReadyRead(100);
    }
    return QDBusConnection::connectToBus(busAddress(), m_connectionName).isConnected();
}

bool ServiceRig::startPolkit()
{
    m_polkit.reset(new QProcess);
    m_polkit->setProcessEnvironment(clientEnvironment());
    m_polkit->setProcessChannelMode(QProcess::MergedChannels);
    m_polkit->setStandardOutputFile(m_dir.path() + QStringLiteral("/polkitd.log"));
    m_polkit->start(QStringLiteral(MORVIK_RIG_POLKITD), QStringList());
    return m_polkit->waitForStarted(5000) && waitForName(QString::fromLatin1(kPolkitName), m_polkit.get(), 15000);
}

bool ServiceRig::startService(const QProcessEnvironment& extraEnv)
{
    QProcessEnvironment env = clientEnvironment();
    for (const QString& key : extraEnv.keys())
        env.insert(key, extraEnv.value(key));
#ifdef MORVIK_RIG_SANITIZED
    // A leak check when the service gets SIGTERM, preloaded after umockdev's
    // preload. Preloads come before the ASan runtime in the service, which ASan
    // refuses without verify_asan_link_order=0. Reports go to the service's
    // log: a log_path file would make ASan call mkdir() at start-up, before
    // umockdev's preload is ready for it, and crash.
    const QString preload = env.value(QStringLiteral("LD_PRELOAD"));
    env.insert(QStringLiteral("LD_PRELOAD"),
               (preload.isEmpty() ? QString() : preload + QLatin1Char(':'))
                   + QStringLiteral(MORVIK_RIG_LEAKCHECK_PRELOAD));
    appendOptions(env, QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0:log_path=stderr"));
    appendOptions(env, QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("log_path=stderr"));
#endif
    m_service.reset(new QProcess);
    m_service->setProcessEnvironment(env);
    m_service->setProcessChannelMode(QProcess::MergedChannels);
    m_service->setStandardOutputFile(m_dir.path() + QStringLiteral("/service.log"));
    m_service->start(QStringLiteral(MORVIK_RIG_SERVICE_BINARY), QStringList());
    if (!m_service->waitForStarted(5000))
        return false;
    m_servicePid = m_service->processId();
    return waitForName(QString::fromLatin1(kServiceName), m_service.get(), 15000);
}

bool ServiceRig::waitForName(const QString& name, QProcess* owner, int timeoutMs)
{
    QDBusConnectionInterface* bus = connection().interface();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (bus && bus->isServiceRegistered(name))
            return true;
        if (owner->state() != QProcess::Running)
            return false;
        QThread::msleep(20);
    }
    return false;
}

bool ServiceRig::stopProcess(std::unique_ptr<QProcess>& process)
{
    if (!process)
        return true;
    bool ended = true;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        // A sanitized service checks for leaks before it ends.
        if (process->waitForFinished(&process == &m_service ? 30000 : 5000)) {
            ended = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        } else {
            process->kill();
            process->waitForFinished(5000);
            ended = false;
        }
    }
    process.reset();
    return ended;
}

void ServiceRig::stop()
{
    // The service goes first: it may be blocked in a simulated drive that the
    // test process serves, and it needs the bus while it ends.
    const bool hadService = m_service != nullptr;
    const bool serviceEnded = stopProcess(m_service);
    stopProcess(m_polkit);
    QDBusConnection::disconnectFromBus(m_connectionName);
    stopProcess(m_bus);
#ifdef MORVIK_RIG_SANITIZED
    if (hadService)
        checkServiceOutput(m_servicePid, readFile(m_dir.path() + QStringLiteral("/service.log")), serviceEnded);
#else
    Q_UNUSED(hadService);
    Q_UNUSED(serviceEnded);
#endif
}

QDBusMessage ServiceRig::call(const QString& method, const QVariantList& args, int timeoutMs)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kServiceName), QStringLiteral("/"),
                                                          QString::fromLatin1(kServiceName), method);
    message.setArguments(args);
    return connection().call(message, QDBus::Block, timeoutMs);
}

QString ServiceRig::gdbusCallAs(int uid, const QString& method, const QStringList& args, int* exitCode)
{
    QStringList command{QStringLiteral("--reuid=%1").arg(uid),
                        QStringLiteral("--regid=%1").arg(uid),
                        QStringLiteral("--clear-groups"),
                        QStringLiteral("gdbus"),
                        QStringLiteral("call"),
                        QStringLiteral("--system"),
                        QStringLiteral("--dest"),
                        QString::fromLatin1(kServiceName),
                        QStringLiteral("--object-path"),
                        QStringLiteral("/"),
                        QStringLiteral("--method"),
                        QString::fromLatin1(kServiceName) + QLatin1Char('.') + method};
    if (!args.isEmpty())
        command << QStringLiteral("--") << args;
    QProcess gdbus;
    gdbus.setProcessEnvironment(clientEnvironment());
    gdbus.start(QStringLiteral("setpriv"), command);
    gdbus.waitForFinished(90000);
    if (exitCode)
        *exitCode = gdbus.exitStatus() == QProcess::NormalExit ? gdbus.exitCode() : -1;
    return QString::fromUtf8(gdbus.readAllStandardOutput() + gdbus.readAllStandardError()).trimmed();
}

int ServiceRig::runSecondService(int timeoutMs)
{
    QProcessEnvironment env = clientEnvironment();
#ifdef MORVIK_RIG_SANITIZED
    appendOptions(env, QStringLiteral("ASAN_OPTIONS"), QStringLiteral("log_path=stderr"));
    appendOptions(env, QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("log_path=stderr"));
#endif
    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(MORVIK_RIG_SERVICE_BINARY), QStringList());
    const qint64 pid = second.processId();
    if (!second.waitForFinished(timeoutMs)) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
#ifdef MORVIK_RIG_SANITIZED
    // It ends by itself, with a status the test judges: LeakSanitizer's check
    // at exit has run there.
    checkServiceOutput(pid, QString::fromLocal8Bit(second.readAll()), true);
#else
    Q_UNUSED(pid);
#endif
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

bool ServiceRig::logCaptured()
{
    const QString path = qEnvironmentVariable("MORVIK_TEST_SYSLOG");
    return !path.isEmpty() && readFile(path).startsWith(QStringLiteral("# morvik-test-syslog: capturing"));
}

QStringList ServiceRig::serviceLog(bool raw) const
{
    QStringList messages;
    if (m_servicePid <= 0)
        return messages;
    // "<pri>Mmm dd hh:mm:ss ident[pid]: message"
    const QString marker = QStringLiteral("[%1]: ").arg(m_servicePid);
    const QStringList lines = readFile(qEnvironmentVariable("MORVIK_TEST_SYSLOG")).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const int at = line.indexOf(marker);
        if (at >= 0)
            messages << (raw ? line : line.mid(at + marker.size()));
    }
    return messages;
}

bool ServiceRig::waitForLog(const QString& text, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    do {
        for (const QString& message : serviceLog()) {
            if (message.contains(text))
                return true;
        }
        QThread::msleep(20);
    } while (timer.elapsed() < timeoutMs);
    return false;
}
