#pragma once

#include <QByteArray>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace testing {

// What a method call answered: the value of a method reply with one
// argument of the expected type, or the stated "no answer" value for an
// error reply, a time-out or a reply of another shape.
const int kNoAnswer = -1000;
int intOf(const QDBusMessage& reply, int noAnswer = kNoAnswer);
QByteArray bytesOf(const QDBusMessage& reply);
QStringList listOf(const QDBusMessage& reply);
QString stringOf(const QDBusMessage& reply);
bool isAnswer(const QDBusMessage& reply);

// The bytes of a gdbus "ay" answer such as "([byte 0x40, 0x00],)".
QByteArray gdbusBytes(const QString& answer);

// A call of the service's method with args, to send as it is or with
// QDBusConnection::asyncCall.
QDBusMessage serviceCall(const QString& method, const QVariantList& args = QVariantList());
// Calls the service's method on the named bus connection (one made with
// QDBusConnection::connectToBus) and waits for what it answers.
QDBusMessage callService(const QString& connectionName, const QString& method,
                         const QVariantList& args = QVariantList(), int timeoutMs = 120000);

} // namespace testing
