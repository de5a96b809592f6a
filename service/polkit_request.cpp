/*
 * Builds the polkit CheckAuthorization call for a caller's unique bus name and reads its reply;
 * the subject and details are packed by hand as D-Bus structures, and a reply is accepted only in
 * the exact result shape.
 */
#include "polkit_request.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QMap>
#include <QVariant>

namespace {

const char kPolkitService[] = "org.freedesktop.PolicyKit1";
const char kPolkitPath[] = "/org/freedesktop/PolicyKit1/Authority";
const char kPolkitInterface[] = "org.freedesktop.PolicyKit1.Authority";
// Lets polkitd ask an authentication agent for a password instead of answering no at once.
const uint kAllowUserInteraction = 0x1;

// The subject (sa{sv}): kind "system-bus-name" and the name.
QDBusArgument busNameSubject(const QString& callerBusName)
{
    QDBusArgument subject;
    subject.beginStructure();
    subject << QStringLiteral("system-bus-name");
    subject.beginMap(QVariant::String, qMetaTypeId<QDBusVariant>());
    subject.beginMapEntry();
    subject << QStringLiteral("name") << QDBusVariant(callerBusName);
    subject.endMapEntry();
    subject.endMap();
    subject.endStructure();
    return subject;
}

// The empty details (a{ss}).
QDBusArgument noDetails()
{
    QDBusArgument details;
    details.beginMap(QVariant::String, QVariant::String);
    details.endMap();
    return details;
}

} // namespace

QDBusMessage polkit_check_message(const QString& actionId, const QString& callerBusName)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromLatin1(kPolkitService), QString::fromLatin1(kPolkitPath),
                                       QString::fromLatin1(kPolkitInterface), QStringLiteral("CheckAuthorization"));
    // Arguments go in the order CheckAuthorization takes them: subject, action id, details, flags,
    // and an empty cancellation id, which leaves the call without a handle for cancelling it.
    message << QVariant::fromValue(busNameSubject(callerBusName)) << actionId << QVariant::fromValue(noDetails())
            << kAllowUserInteraction << QString();
    return message;
}

bool polkit_check_authorized(const QDBusMessage& reply)
{
    // The result (bba{ss}): authorized, challenge, details.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("(bba{ss})")
        || reply.arguments().size() != 1)
        return false;
    const QDBusArgument result = reply.arguments().at(0).value<QDBusArgument>();
    bool authorized = false;
    bool challenge = false;
    QMap<QString, QString> details;
    result.beginStructure();
    // Challenge and details are read only to walk through the structure; a reply of (false, true,
    // {}) still gives false.
    result >> authorized >> challenge >> details;
    result.endStructure();
    return authorized;
}
