#include "bus_reply.h"

#include <QRegularExpression>

namespace testing {

bool isAnswer(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1;
}

int intOf(const QDBusMessage &reply, int noAnswer)
{
    if (!isAnswer(reply) || reply.arguments().at(0).userType() != QMetaType::Int)
        return noAnswer;
    return reply.arguments().at(0).toInt();
}

QByteArray bytesOf(const QDBusMessage &reply)
{
    return isAnswer(reply) ? reply.arguments().at(0).toByteArray() : QByteArray();
}

QStringList listOf(const QDBusMessage &reply)
{
    return isAnswer(reply) ? reply.arguments().at(0).toStringList() : QStringList();
}

QString stringOf(const QDBusMessage &reply)
{
    return isAnswer(reply) ? reply.arguments().at(0).toString() : QString();
}

QByteArray gdbusBytes(const QString &answer)
{
    QByteArray bytes;
    const QRegularExpression hex(QStringLiteral("0x([0-9a-fA-F]{2})"));
    for (auto it = hex.globalMatch(answer); it.hasNext();)
        bytes.append(static_cast<char>(it.next().captured(1).toInt(nullptr, 16)));
    return bytes;
}

} // namespace testing
