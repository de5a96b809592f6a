/*
 * Gives tests two routes into hotplug handling. HotplugRecorder subscribes to the service's
 * hotplus_signal and records each (status, disk) pair in arrival order. The free functions compose
 * and broadcast kernel-style uevents, and wait until a given process has opened its uevent netlink
 * socket. listen has to succeed before the events a test expects, and waitFor then polls the
 * recorded list.
 */
#include "hotplug_events.h"

#include "servicerig.h"
#include "wait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstring>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing {

namespace {

const char kService[] = "com.velta.morvik.dbus";

} // namespace

bool HotplugRecorder::listen(ServiceRig& rig)
{
    const bool connected =
        rig.connection().connect(QString::fromLatin1(kService), QStringLiteral("/"), QString::fromLatin1(kService),
                                 QStringLiteral("hotplus_signal"), this, SLOT(onHotplug(int, QString)));
    // A call after the match rule makes sure the bus applies the rule first.
    const QDBusMessage reply = rig.call(QStringLiteral("setHotplug"), {1});
    // Both the signal subscription and the setHotplug call must succeed; if the connect works but
    // the call fails, the result is still false.
    return connected && reply.type() == QDBusMessage::ReplyMessage;
}

QList<int> HotplugRecorder::statusesFor(const QString& disk) const
{
    QList<int> statuses;
    for (const auto& event : m_events) {
        // Statuses keep arrival order, so a test can check the sequence reported for one disk.
        if (event.second == disk)
            statuses << event.first;
    }
    return statuses;
}

bool HotplugRecorder::waitFor(const QString& disk, int count, int timeoutMs)
{
    // The predicate recounts on every poll, and events for other disks never satisfy it.
    return waitUntil([&] { return statusesFor(disk).size() >= count; }, timeoutMs);
}

void HotplugRecorder::onHotplug(int status, const QString& disk)
{
    m_events << qMakePair(status, disk);
}

QByteArray uevent_message(const QList<QByteArray>& properties)
{
    QByteArray message;
    for (const QByteArray& property : properties) {
        message += property;
        // Every property, the last one included, is followed by a NUL byte, so the message is the
        // properties NUL-terminated and concatenated.
        message += '\0';
    }
    return message;
}

bool send_uevent(const QByteArray& message)
{
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (fd < 0)
        return false;
    sockaddr_nl to;
    memset(&to, 0, sizeof(to));
    to.nl_family = AF_NETLINK;
    to.nl_groups = 2;
    const ssize_t sent = sendto(fd, message.constData(), static_cast<size_t>(message.size()), 0,
                                reinterpret_cast<sockaddr*>(&to), sizeof(to));
    // The socket is closed after one send either way. Success means every byte of the message went
    // out.
    close(fd);
    return sent == message.size();
}

bool wait_for_uevent_socket(qint64 pid, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QFile table(QStringLiteral("/proc/net/netlink"));
        if (table.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : table.readAll().split('\n')) {
                const QList<QByteArray> fields = line.simplified().split(' ');
                // sk Eth Pid Groups ...: protocol 15 is the uevent channel.
                if (fields.size() > 3 && fields.at(1) == "15" && fields.at(2) == QByteArray::number(pid))
                    return true;
            }
        }
        // The check runs before the loop condition, so the table is read at least once even with a
        // zero timeout. Later checks follow every 20 ms.
        QThread::msleep(20);
    } while (timer.elapsed() < timeoutMs);
    return false;
}

QString invented_disk(const QString& tag)
{
    // The process id makes the path differ between test processes, so pid 4242 and tag "a" give
    // /dev/mvk4242a.
    return QStringLiteral("/dev/mvk%1%2").arg(getpid()).arg(tag);
}

} // namespace testing
