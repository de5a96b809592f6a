/*
 * Drives a service call whose polkit check stalls at an unanswered password prompt, using two
 * child processes run as the given user through setpriv. start() first launches the caller shell,
 * which prints its process id and waits. Next it starts a pkttyagent for that id inside script(1)
 * and confirms it through polkitd's log in the rig's work folder. Only then does it release the
 * caller so gdbus makes the call, and it reads the agent's output until a password prompt shows.
 * dismiss() ends the agent; answer() waits for the caller to exit and returns its output.
 */
#include "prompted_call.h"

#include "servicerig.h"
#include "wait.h"

#include <QFile>

namespace testing {

namespace {

const char kService[] = "com.velta.morvik.dbus";

QStringList asUser(int uid)
{
    // Sets both real and effective ids to uid, uses uid as the group id as well, and drops
    // supplementary groups.
    return {QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid),
            QStringLiteral("--clear-groups")};
}

QString fileText(const QString& path)
{
    QFile file(path);
    // An unreadable log gives empty text, so the wait in startAgent keeps polling until its
    // time-out.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

PromptedCall::PromptedCall(const ServiceRig& rig, int uid, const QString& method, const QStringList& args)
    : m_rig(rig)
    , m_uid(uid)
    , m_method(method)
    , m_args(args)
{
}

PromptedCall::~PromptedCall()
{
    end(m_agent);
    end(m_caller);
}

bool PromptedCall::fail(const QString& message)
{
    m_error = message;
    return false;
}

void PromptedCall::end(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // Terminate first and kill after five seconds; both waits are bounded, so the destructor takes
    // at most about ten seconds per process.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// The caller prints its process id and waits for a line before it makes the
// call, with exec: the call comes from the process the agent was made for.
bool PromptedCall::startCaller(int timeoutMs)
{
    // read go blocks the shell until start() writes a line, which keeps the call from being made
    // before an agent is registered.
    QString call = QStringLiteral("echo $$; read go; exec gdbus call --system --dest %1 --object-path / "
                                  "--method %1.%2")
                       .arg(QString::fromLatin1(kService), m_method);
    if (!m_args.isEmpty())
        call += QStringLiteral(" -- \"$@\"");
    m_caller.setProcessEnvironment(m_rig.clientEnvironment());
    m_caller.setProcessChannelMode(QProcess::MergedChannels);
    m_caller.start(QStringLiteral("setpriv"),
                   asUser(m_uid) << QStringLiteral("sh") << QStringLiteral("-c") << call << QStringLiteral("sh")
                                 << m_args);
    if (!m_caller.waitForStarted(timeoutMs))
        return fail(QStringLiteral("the caller did not start"));
    if (!waitUntil([this] { return m_caller.canReadLine(); }, timeoutMs))
        return fail(QStringLiteral("the caller did not tell its process id"));
    // A line that is not a number gives 0, which the check below rejects.
    m_callerPid = m_caller.readLine().trimmed().toLongLong();
    // fail always returns false, so this is true only for a positive process id.
    return m_callerPid > 0 || fail(QStringLiteral("the caller's process id is unreadable"));
}

// The agent needs a terminal: script(1) gives it one, whose output (the
// prompt) comes to this process.
bool PromptedCall::startAgent(int timeoutMs)
{
    m_agent.setProcessEnvironment(m_rig.clientEnvironment());
    m_agent.setProcessChannelMode(QProcess::MergedChannels);
    // script runs the agent quietly, flushes each write and sends its typescript to /dev/null, so
    // the prompt reaches this process only through the pipe.
    m_agent.start(QStringLiteral("setpriv"),
                  asUser(m_uid) << QStringLiteral("script") << QStringLiteral("-qfc")
                                << QStringLiteral("pkttyagent --process %1").arg(m_callerPid)
                                << QStringLiteral("/dev/null"));
    if (!m_agent.waitForStarted(timeoutMs))
        return fail(QStringLiteral("the agent did not start"));
    // polkitd logs each agent it registers, with the process it serves.
    const QString registered = QStringLiteral("Registered Authentication Agent for unix-process:%1:").arg(m_callerPid);
    const QString polkitLog = m_rig.workDir() + QStringLiteral("/polkitd.log");
    if (!waitUntil([&] { return fileText(polkitLog).contains(registered); }, timeoutMs))
        return fail(QStringLiteral("polkitd registered no agent for process %1: %2")
                        .arg(m_callerPid)
                        .arg(QString::fromLocal8Bit(m_agent.readAll())));
    return true;
}

bool PromptedCall::start(int timeoutMs)
{
    if (!startCaller(timeoutMs) || !startAgent(timeoutMs))
        return false;
    // The caller goes only after polkitd logged the agent for its process, so the authorization
    // request finds the agent waiting.
    m_caller.write("go\n");
    QByteArray shown;
    const bool prompted = waitUntil(
        [&] {
            // Output is collected across polls, because the prompt may arrive split over several
            // reads.
            shown += m_agent.readAll();
            return shown.contains("Password:");
        },
        timeoutMs);
    return prompted || fail(QStringLiteral("the agent showed no prompt: ") + QString::fromLocal8Bit(shown));
}

void PromptedCall::dismiss()
{
    end(m_agent);
}

bool PromptedCall::answered() const
{
    return m_caller.state() == QProcess::NotRunning;
}

QString PromptedCall::answer(int timeoutMs)
{
    if (!waitUntil([this] { return answered(); }, timeoutMs))
        return QString();
    return QString::fromUtf8(m_caller.readAll()).trimmed();
}

} // namespace testing
