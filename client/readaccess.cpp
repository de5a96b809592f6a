/*
 * Asks polkit on the system bus whether this process may use the service's read action. It names
 * the process by pid, uid and the start time read from /proc/self/stat. Subject carries polkit's
 * (sa{sv}) subject through QtDBus by way of the two streaming operators, which readAccess
 * registers before it builds the call. readAccess blocks until polkit answers or the timeout
 * passes, and it returns Unknown when there is no start time, no single-argument reply or an
 * unexpected signature.
 */
#include "readaccess.h"

#include "guithreadcheck.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QFile>
#include <QMap>
#include <QString>
#include <QVariant>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const char kPolkitService[] = "org.freedesktop.PolicyKit1";
const char kPolkitPath[] = "/org/freedesktop/PolicyKit1/Authority";
const char kPolkitInterface[] = "org.freedesktop.PolicyKit1.Authority";
const char kReadAction[] = "com.velta.morvik.read";
// Field number of the start time in the stat line, with the pid counted as field 1.
const int kStartTimeField = 22;
const int kPolkitTimeoutMs = 10000;

typedef QMap<QString, QVariant> VariantMap;
typedef QMap<QString, QString> StringMap;

// polkit's subject: (sa{sv}).
struct Subject {
    QString kind;
    VariantMap details;
};

QDBusArgument& operator<<(QDBusArgument& argument, const Subject& subject)
{
    argument.beginStructure();
    argument << subject.kind << subject.details;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Subject& subject)
{
    argument.beginStructure();
    argument >> subject.kind >> subject.details;
    argument.endStructure();
    return argument;
}

// Returns 0 when the file cannot be opened, and readAccess takes that 0 as no answer.
unsigned long long ownStartTime()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    return processStartTime(line.constData());
}

} // namespace

Q_DECLARE_METATYPE(Subject)

unsigned long long processStartTime(const char* statLine)
{
    if (statLine == nullptr)
        return 0;
    // Fields count from the pid (1); the command name (2) ends at the last ')'.
    const char* field = std::strrchr(statLine, ')');
    if (field == nullptr)
        return 0;
    // The ')' ends field 2, so each space found moves on by one field. After 20 steps, field
    // points at the space just before field 22.
    int number = 2;
    while (number < kStartTimeField) {
        field = std::strchr(field + 1, ' ');
        if (field == nullptr)
            return 0;
        ++number;
    }
    char* end = nullptr;
    const unsigned long long value = std::strtoull(field + 1, &end, 10);
    // A field with no digits, or one followed by anything other than a separator, gives 0 instead
    // of a partial number.
    if (end == field + 1 || (*end != ' ' && *end != '\0' && *end != '\n'))
        return 0;
    return value;
}

ReadAccess readAccess()
{
    checkNotOnGuiThread("readAccess");
    // Registers the types so that QVariant::fromValue(subject) and the empty details map can be
    // marshalled.
    qDBusRegisterMetaType<Subject>();
    qDBusRegisterMetaType<StringMap>();
    const unsigned long long startTime = ownStartTime();
    if (startTime == 0)
        return ReadAccess::Unknown;

    Subject subject;
    subject.kind = QStringLiteral("unix-process");
    subject.details.insert(QStringLiteral("pid"), QVariant::fromValue(quint32(getpid())));
    subject.details.insert(QStringLiteral("start-time"), QVariant::fromValue(quint64(startTime)));
    subject.details.insert(QStringLiteral("uid"), QVariant::fromValue(qint32(getuid())));

    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kPolkitService), QString::fromLatin1(kPolkitPath),
                                       QString::fromLatin1(kPolkitInterface), QStringLiteral("CheckAuthorization"));
    // Flags 0 asks without interaction, so polkit never prompts. The empty string is the
    // cancellation id.
    const quint32 noInteraction = 0;
    call << QVariant::fromValue(subject) << QString::fromLatin1(kReadAction) << QVariant::fromValue(StringMap())
         << noInteraction << QString();
    const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, kPolkitTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return ReadAccess::Unknown;
    // The result is (bba{ss}): authorized, challenge, details.
    const QDBusArgument result = reply.arguments().first().value<QDBusArgument>();
    // The signature is checked before extraction so that a reply of another shape is not misread.
    if (result.currentSignature() != QLatin1String("(bba{ss})"))
        return ReadAccess::Unknown;
    bool authorized = false;
    bool challenge = false;
    StringMap details;
    result.beginStructure();
    result >> authorized >> challenge >> details;
    result.endStructure();
    // The challenge flag is ignored: an answer that would need authentication counts as Refused.
    return authorized ? ReadAccess::Allowed : ReadAccess::Refused;
}
