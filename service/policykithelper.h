#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Asks the polkit authority whether a D-Bus caller may perform an action.
// The subject is the caller's unique bus name, so polkit judges the process
// that sent the request and not the root service that serves it.
//
// The question goes to polkitd as one asynchronous CheckAuthorization call
// per request: while an administrator types a password for one caller, the
// service goes on serving the others, and each answer reaches the request
// it belongs to.
class PolicyKitHelper
{
public:
    static PolicyKitHelper* instance();

    // Calls done(true) when polkitd answers that the caller is authorized
    // (after a password prompt, if its rules ask for one), done(false) for
    // every other answer, an error or no answer in time. done runs once, in
    // the thread of context, and not at all when context is gone first.
    void checkAuthorization(const QString& actionId, const QString& callerBusName, QObject* context,
                            std::function<void(bool)> done);

private:
    PolicyKitHelper() = default;
    PolicyKitHelper(const PolicyKitHelper&) = delete;
    PolicyKitHelper& operator=(const PolicyKitHelper&) = delete;
};
