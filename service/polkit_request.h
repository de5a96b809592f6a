#pragma once

#include <QDBusMessage>
#include <QString>

// The CheckAuthorization call of polkitd's Authority interface for the
// process behind a unique bus name, with user interaction allowed.
QDBusMessage polkit_check_message(const QString& actionId, const QString& callerBusName);

// True only for a reply that says the subject is authorized; false for an
// error, a time-out, a reply of another shape, or "not authorized" (also
// when polkitd would need a password and no agent gave it).
bool polkit_check_authorized(const QDBusMessage& reply);
