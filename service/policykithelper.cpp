#include "policykithelper.h"

#include <PolkitQt1/Authority>
#include <PolkitQt1/Subject>

PolicyKitHelper* PolicyKitHelper::instance()
{
    static PolicyKitHelper helper;
    return &helper;
}

bool PolicyKitHelper::checkAuthorization(const QString& actionId, const QString& callerBusName)
{
    if (callerBusName.isEmpty())
        return false;
    PolkitQt1::Authority* authority = PolkitQt1::Authority::instance();
    // The authority refuses every check while it holds the error of an
    // earlier one (a caller that left the bus before its call was taken up,
    // polkitd restarting), so each check starts from a clean state and
    // leaves one behind.
    authority->clearError();
    const PolkitQt1::SystemBusNameSubject subject(callerBusName);
    const PolkitQt1::Authority::Result result =
        authority->checkAuthorizationSync(actionId, subject, PolkitQt1::Authority::AllowUserInteraction);
    const bool failed = authority->hasError();
    authority->clearError();
    return !failed && result == PolkitQt1::Authority::Yes;
}
