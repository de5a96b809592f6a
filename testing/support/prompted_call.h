#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

class ServiceRig;

namespace testing {

// A call of the service by a process of another user whose authorization
// waits at a password prompt for as long as the test wants: a text agent
// (pkttyagent under script(1), on a pseudo-terminal) is registered for the
// calling process, so that a polkit rule answering AUTH_ADMIN for that user
// makes polkitd ask it for a password, which nobody types. Ending the agent
// dismisses the prompt; polkitd then answers "not authorized".
class PromptedCall
{
public:
    // uid: the calling user; method and args as ServiceRig::gdbusCallAs
    // takes them.
    PromptedCall(const ServiceRig& rig, int uid, const QString& method, const QStringList& args);
    // Ends the agent and the caller, if they still run.
    ~PromptedCall();
    PromptedCall(const PromptedCall&) = delete;
    PromptedCall& operator=(const PromptedCall&) = delete;

    // Starts the caller, registers the agent for it, lets the call go and
    // waits until the agent shows its password prompt. False, with error(),
    // when a step does not happen within timeoutMs.
    bool start(int timeoutMs = 30000);
    // Ends the agent: the prompt is dismissed.
    void dismiss();
    // True once the caller has its answer (and has ended).
    bool answered() const;
    // What the caller printed, as gdbusCallAs gives it ("(6,)"); empty when
    // it has no answer within timeoutMs.
    QString answer(int timeoutMs = 30000);
    QString error() const { return m_error; }

private:
    bool startCaller(int timeoutMs);
    bool startAgent(int timeoutMs);
    bool fail(const QString& message);
    static void end(QProcess& process);

    const ServiceRig& m_rig;
    int m_uid;
    QString m_method;
    QStringList m_args;
    QProcess m_caller;
    QProcess m_agent;
    qint64 m_callerPid = 0;
    QString m_error;
};

} // namespace testing
