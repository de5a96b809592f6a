#pragma once

#include <QString>

// Asks the polkit authority whether a D-Bus caller may perform an action.
// The subject is the caller's unique bus name, so polkit judges the process
// that sent the request and not the root service that serves it.
class PolicyKitHelper
{
public:
    static PolicyKitHelper* instance();

    bool checkAuthorization(const QString& actionId, const QString& callerBusName);

private:
    PolicyKitHelper() = default;
    PolicyKitHelper(const PolicyKitHelper&) = delete;
    PolicyKitHelper& operator=(const PolicyKitHelper&) = delete;
};
