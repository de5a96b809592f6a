/*
 * Builds and sends blocking D-Bus calls to the service at object path "/" and reads their
 * single-argument answers. Every extractor checks isAnswer first. Error replies, time-outs and
 * replies with zero or several arguments therefore map to the caller's default instead of a value.
 */
#include "bus_reply.h"

#include <QDBusConnection>
#include <QRegularExpression>

namespace testing {

namespace {

const char kService[] = "com.velta.morvik.dbus";

} // namespace

bool isAnswer(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1;
}

int intOf(const QDBusMessage& reply, int noAnswer)
{
    // Only an argument whose type is exactly int counts; an unsigned or 64-bit value also yields
    // noAnswer.
    if (!isAnswer(reply) || reply.arguments().at(0).userType() != QMetaType::Int)
        return noAnswer;
    return reply.arguments().at(0).toInt();
}

QByteArray bytesOf(const QDBusMessage& reply)
{
    return isAnswer(reply) ? reply.arguments().at(0).toByteArray() : QByteArray();
}

QStringList listOf(const QDBusMessage& reply)
{
    return isAnswer(reply) ? reply.arguments().at(0).toStringList() : QStringList();
}

QString stringOf(const QDBusMessage& reply)
{
    return isAnswer(reply) ? reply.arguments().at(0).toString() : QString();
}

QByteArray gdbusBytes(const QString& answer)
{
    QByteArray bytes;
    const QRegularExpression hex(QStringLiteral("0x([0-9a-fA-F]{2})"));
    // Each "0x" followed by two hex digits becomes one byte, in order. All other text, such as
    // brackets, commas and "byte", is ignored.
    for (auto it = hex.globalMatch(answer); it.hasNext();)
        bytes.append(static_cast<char>(it.next().captured(1).toInt(nullptr, 16)));
    return bytes;
}

QDBusMessage serviceCall(const QString& method, const QVariantList& args)
{
    // The service name and the interface name are the same string.
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QStringLiteral("/"),
                                                          QString::fromLatin1(kService), method);
    message.setArguments(args);
    return message;
}

QDBusMessage callService(const QString& connectionName, const QString& method, const QVariantList& args, int timeoutMs)
{
    return QDBusConnection(connectionName).call(serviceCall(method, args), QDBus::Block, timeoutMs);
}

} // namespace testing
