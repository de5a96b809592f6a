#include "policykithelper.h"

#include "polkit_request.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

// An administrator may take a while to type a password; the clients wait
// 30 minutes for the answer of a call that needs one, and so does this.
const int kCheckTimeoutMs = 30 * 60 * 1000;

} // namespace

PolicyKitHelper* PolicyKitHelper::instance()
{
    static PolicyKitHelper helper;
    return &helper;
}

void PolicyKitHelper::checkAuthorization(const QString& actionId, const QString& callerBusName, QObject* context,
                                         std::function<void(bool)> done)
{
    if (callerBusName.isEmpty()) {
        done(false);
        return;
    }
    const QDBusPendingCall pending =
        QDBusConnection::systemBus().asyncCall(polkit_check_message(actionId, callerBusName), kCheckTimeoutMs);
    QDBusPendingCallWatcher* watcher = new QDBusPendingCallWatcher(pending, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, done] {
        done(polkit_check_authorized(watcher->reply()));
        watcher->deleteLater();
    });
}
