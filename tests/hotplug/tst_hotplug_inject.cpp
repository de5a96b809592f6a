// Hot-plug events as the udev daemon sends them, injected into netlink group 2
// so that cases a real disk cannot produce are covered: partitions, other
// actions, properties out of order, a datagram that fills the whole buffer,
// and messages from a sender that is not root. A bus client of the service
// checks what it receives as hotplus_signal.
#include "hotplug_events.h"
#include "servicerig.h"

#include <QProcess>
#include <QtTest>

#include <cstring>
#include <endian.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

Q_DECLARE_METATYPE(QList<int>)

using testing::HotplugRecorder;
using testing::invented_disk;
using testing::send_uevent;
using testing::uevent_message;
using testing::wait_for_uevent_socket;

namespace {

QByteArray udev_style(const QByteArray& action, const QString& disk, const QByteArray& type)
{
    return uevent_message({"ACTION=" + action, "DEVPATH=/devices/virtual/block/test", "SUBSYSTEM=block",
                           "DEVNAME=" + disk.toUtf8(), "DEVTYPE=" + type});
}

// The udev daemon's binary header in front of the properties. Its last bytes
// are a tag filter mask; here the very last one is not zero.
QByteArray with_udev_header(const QByteArray& properties)
{
    QByteArray header(40, '\0');
    memcpy(header.data(), "libudev", 8);
    const uint32_t fields[] = {
        htobe32(0xfeedcafe), 40, 40, static_cast<uint32_t>(properties.size()), 0x1234, 0x5678, htobe32(0x00040002),
        htobe32(0x10800001)};
    memcpy(header.data() + 8, fields, sizeof(fields));
    return header + properties;
}

// Exactly 4096 bytes, the last property without its terminating zero.
QByteArray full_datagram(const QString& disk, const QByteArray& lastProperty)
{
    QByteArray head = uevent_message({"ACTION=add", "DEVNAME=" + disk.toUtf8(), "SUBSYSTEM=block"});
    const int padding = 4096 - head.size() - lastProperty.size() - int(sizeof("PAD=") - 1) - 1;
    head += "PAD=" + QByteArray(padding, 'x') + '\0';
    return head + lastProperty;
}

// Receives from group 2 until a message containing marker arrives; the uid
// of its sender, or -1.
int sender_uid_of(int fd, const QByteArray& marker)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        char buf[8192];
        sockaddr_nl from;
        iovec data = {buf, sizeof(buf)};
        char control[CMSG_SPACE(sizeof(ucred))];
        msghdr msg;
        memset(&msg, 0, sizeof(msg));
        msg.msg_name = &from;
        msg.msg_namelen = sizeof(from);
        msg.msg_iov = &data;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof(control);
        const ssize_t got = recvmsg(fd, &msg, 0);
        if (got <= 0)
            return -1;
        if (!QByteArray(buf, int(got)).contains(marker))
            continue;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_type == SCM_CREDENTIALS) {
                ucred who;
                memcpy(&who, CMSG_DATA(c), sizeof(who));
                return int(who.uid);
            }
        }
        return -1;
    }
    return -1;
}

} // namespace

class HotplugInjectTest : public QObject
{
    Q_OBJECT

    ServiceRig m_rig;
    HotplugRecorder m_recorder;
    int m_sentinels = 0;

    // An add event that is always reported: once it arrives, everything sent
    // before it has been looked at.
    bool sendSentinelAndWait()
    {
        const QString sentinel = invented_disk(QStringLiteral("s%1").arg(++m_sentinels));
        return send_uevent(udev_style("add", sentinel, "disk")) && m_recorder.waitFor(sentinel);
    }

    // The severity of the service's log line that ends with text, or -1.
    int severityOf(const QString& text) const
    {
        for (const QString& line : m_rig.serviceLog(true)) {
            if (line.startsWith(QLatin1Char('<')) && line.endsWith(text))
                return line.mid(1, line.indexOf(QLatin1Char('>')) - 1).toInt() & 7;
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_rig.start());
        QVERIFY2(wait_for_uevent_socket(m_rig.servicePid()), "the service bound no uevent socket");
        QVERIFY(m_recorder.listen(m_rig));
    }

    void messages_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QList<int>>("expected");

        const auto row = [](const char* name, const QString& disk, const QByteArray& message, QList<int> expected) {
            QTest::newRow(name) << disk << message << expected;
        };
        const QString a = invented_disk(QStringLiteral("a"));
        row("add disk", a, udev_style("add", a, "disk"), {1});
        const QString b = invented_disk(QStringLiteral("b"));
        row("remove disk", b, udev_style("remove", b, "disk"), {0});
        const QString c = invented_disk(QStringLiteral("c"));
        row("add partition", c + QStringLiteral("p1"), udev_style("add", c + QStringLiteral("p1"), "partition"), {});
        const QString d = invented_disk(QStringLiteral("d"));
        row("change", d, udev_style("change", d, "disk"), {});
        const QString e = invented_disk(QStringLiteral("e"));
        row("bind", e, udev_style("bind", e, "disk"), {});
        const QString f = invented_disk(QStringLiteral("f"));
        row("DEVNAME before ACTION", f, uevent_message({"DEVNAME=" + f.toUtf8(), "ACTION=add", "DEVTYPE=disk"}), {});
        const QString g = invented_disk(QStringLiteral("g"));
        row("DEVTYPE before DEVNAME", g, uevent_message({"ACTION=add", "DEVTYPE=disk", "DEVNAME=" + g.toUtf8()}), {});
        const QString h = invented_disk(QStringLiteral("h"));
        row("no DEVTYPE", h, uevent_message({"ACTION=add", "DEVNAME=" + h.toUtf8()}), {});
        const QString k = invented_disk(QStringLiteral("k"));
        row("kernel's name without /dev/", k.mid(5), udev_style("add", k.mid(5), "disk"), {});
        const QString m = invented_disk(QStringLiteral("m"));
        row("action that only starts with add", m, udev_style("added", m, "disk"), {});
        const QString n = invented_disk(QStringLiteral("n") + QString(130, QLatin1Char('n')));
        row("name longer than 127", n, udev_style("add", n, "disk"), {});
        const QString u = invented_disk(QStringLiteral("u"));
        row("udev header, mask ends in non-zero", u, with_udev_header(udev_style("add", u, "disk")), {1});
        const QString v = invented_disk(QStringLiteral("v"));
        row("4096 bytes, no final zero", v, full_datagram(v, "DEVTYPE=disk"), {1});
        const QString w = invented_disk(QStringLiteral("w"));
        row("4096 bytes, DEVTYPE cut short", w, full_datagram(w, "DEVTYPE=di"), {});
    }

    void messages()
    {
        QFETCH(QString, disk);
        QFETCH(QByteArray, message);
        QFETCH(QList<int>, expected);
        QVERIFY(message.size() <= 4096);
        QVERIFY(send_uevent(message));
        QVERIFY(sendSentinelAndWait());
        QCOMPARE(m_recorder.statusesFor(disk), expected);
        if (disk.startsWith(QLatin1String("/dev/")))
            QVERIFY(m_recorder.statusesFor(disk.mid(5)).isEmpty());
        else
            QVERIFY(m_recorder.statusesFor(QStringLiteral("/dev/") + disk).isEmpty());
    }

    // The notices go to the system log at information priority.
    void noticesAreLoggedAtInfoPriority()
    {
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        const QString disk = invented_disk(QStringLiteral("l"));
        QVERIFY(send_uevent(udev_style("add", disk, "disk")));
        QVERIFY(send_uevent(udev_style("remove", disk, "disk")));
        QVERIFY(sendSentinelAndWait());
        QVERIFY(m_rig.waitForLog(QStringLiteral("hot plug remove disk:") + disk));
        QCOMPARE(severityOf(QStringLiteral("]: hot plug add disk: ") + disk), LOG_INFO);
        QCOMPARE(severityOf(QStringLiteral("]: hot plug remove disk:") + disk), LOG_INFO);
    }

    // A process that is not root but may send on netlink (CAP_NET_ADMIN) gets
    // its message delivered by the kernel, and the service must not believe it.
    void unprivilegedSenderIsIgnored()
    {
        const int listener = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
        QVERIFY(listener >= 0);
        sockaddr_nl address;
        memset(&address, 0, sizeof(address));
        address.nl_family = AF_NETLINK;
        address.nl_groups = 2;
        QCOMPARE(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        const int on = 1;
        setsockopt(listener, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on));
        const timeval wait = {5, 0};
        setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));

        const QString forged = invented_disk(QStringLiteral("x"));
        QProcess sender;
        sender.setProcessChannelMode(QProcess::MergedChannels);
        sender.start(QStringLiteral("setpriv"),
                     {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                      QStringLiteral("--clear-groups"), QStringLiteral("--inh-caps=+net_admin"),
                      QStringLiteral("--ambient-caps=+net_admin"), QStringLiteral(MORVIK_UEVENT_SEND),
                      QStringLiteral("ACTION=add"), QStringLiteral("DEVNAME=") + forged,
                      QStringLiteral("DEVTYPE=disk")});
        QVERIFY(sender.waitForFinished(10000));
        QVERIFY2(sender.exitCode() == 0, sender.readAll().constData());

        // The message really went out, from uid 65534.
        QCOMPARE(sender_uid_of(listener, forged.toUtf8()), 65534);
        close(listener);

        QVERIFY(sendSentinelAndWait());
        QVERIFY(m_recorder.statusesFor(forged).isEmpty());
    }

    void cleanupTestCase() { m_rig.stop(); }
};

QTEST_GUILESS_MAIN(HotplugInjectTest)
#include "tst_hotplug_inject.moc"
