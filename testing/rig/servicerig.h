#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

// A private system bus with the real polkitd and the real morvik-service on
// it. Each rig has its own bus, so several services can run side by side.
// Everything it starts is stopped by stop() or the destructor, service first.
class ServiceRig
{
public:
    ServiceRig();
    ~ServiceRig();

    // Starts bus, polkitd and the service. extraEnv is added to the service's
    // environment only (for example the simulated-drive preload).
    bool start(const QProcessEnvironment& extraEnv = QProcessEnvironment());
    bool startBus();
    bool startPolkit();
    bool startService(const QProcessEnvironment& extraEnv = QProcessEnvironment());
    void stop();

    QString busAddress() const;
    QString workDir() const;
    qint64 servicePid() const;
    // Environment for a child process that should talk to this rig's bus.
    QProcessEnvironment clientEnvironment() const;

    // Calls a service method as root over this rig's bus.
    QDBusMessage call(const QString& method, const QVariantList& args = QVariantList(), int timeoutMs = 60000);
    QDBusConnection connection() const;

    // Calls a method with gdbus as the given user (setpriv) and returns what
    // gdbus printed, for example "(6,)" or "(@ay [],)". exitCode gets its status.
    QString gdbusCallAs(int uid, const QString& method, const QStringList& args, int* exitCode = nullptr);

    // Runs another morvik-service on the same bus and returns its exit status.
    int runSecondService(int timeoutMs = 20000);

    // The messages the service wrote to the system log, without the syslog
    // prefix unless raw is set. logCaptured() is false when no test logger
    // receives them.
    static bool logCaptured();
    QStringList serviceLog(bool raw = false) const;
    // Waits until a service log message contains text; true when one does.
    bool waitForLog(const QString& text, int timeoutMs = 5000) const;

private:
    bool waitForName(const QString& name, QProcess* owner, int timeoutMs);
    // Prints what bus, polkitd and service wrote to stderr; returns false.
    bool reportStartFailure(const char* program) const;
    // Ends the process (SIGTERM, then SIGKILL after a while). False when it
    // had to be killed or did not end with status 0 after SIGTERM.
    bool stopProcess(std::unique_ptr<QProcess>& process);

    QTemporaryDir m_dir;
    QString m_socket;
    QString m_connectionName;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_polkit;
    std::unique_ptr<QProcess> m_service;
    qint64 m_servicePid = 0;
};
