#include "policykithelper.h"

#include <PolkitQt1/Authority>
#include <PolkitQt1/Subject>

PolicyKitHelper *PolicyKitHelper::instance()
{
    static PolicyKitHelper helper;
    return &helper;
}

bool PolicyKitHelper::checkAuthorization(const QString &actionId, const QString &callerBusName)
{
    if (callerBusName.isEmpty())
        return false;
    const PolkitQt1::SystemBusNameSubject subject(callerBusName);
    const PolkitQt1::Authority::Result result = PolkitQt1::Authority::instance()->checkAuthorizationSync(
        actionId, subject, PolkitQt1::Authority::AllowUserInteraction);
    return result == PolkitQt1::Authority::Yes;
}
