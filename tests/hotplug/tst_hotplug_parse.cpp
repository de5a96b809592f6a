// The event parser on its own: which messages become a hot-plug signal, and
// that no byte past the received length is read. Each message is placed at
// the very end of a readable page followed by an inaccessible one, so any
// read beyond it crashes the test. Also which senders are believed.
#include "HotPlugThread.h"
#include "uevent_socket.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <linux/netlink.h>
#include <sys/mman.h>
#include <unistd.h>

// Registering QList<int> lets it serve as a test-data column, which QFETCH reads back through
// QVariant.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// One readable page and a guard page behind it.
class GuardedBuffer
{
public:
    // The page size comes from sysconf, so the guard page lands right after the first page
    // whatever the page size is.
    GuardedBuffer()
        : m_page(sysconf(_SC_PAGESIZE))
    {
        // Two adjacent private pages are mapped. If the mapping fails, m_area stays null and every
        // place() call returns nullptr.
        void* area = mmap(nullptr, 2 * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED)
            return;
        m_area = static_cast<char*>(area);
        // The second page loses all access, so a read one byte past placed data faults and crashes
        // the test instead of passing silently.
        mprotect(m_area + m_page, m_page, PROT_NONE);
    }
    // Both pages are unmapped only when the mapping succeeded.
    ~GuardedBuffer()
    {
        if (m_area)
            munmap(m_area, 2 * m_page);
    }
    // A copy of data that ends exactly where the guard page begins.
    char* place(const QByteArray& data)
    {
        // Data larger than one page cannot end at the guard, so it is refused. The caller's
        // QVERIFY(buf) then fails.
        if (!m_area || data.size() > m_page)
            return nullptr;
        // The copy starts page-size minus data-size bytes in, so its last byte is the page's last
        // readable byte. With a 4096-byte page and 10 bytes of data, it starts at offset 4086.
        char* at = m_area + m_page - data.size();
        memcpy(at, data.constData(), data.size());
        return at;
    }

private:
    long m_page;
    // A null value marks a failed mapping.
    char* m_area = nullptr;
};

// Each property is followed by one zero byte, so an empty property adds a lone zero. The "empty
// strings between" row relies on this.
QByteArray message(const QList<QByteArray>& properties)
{
    QByteArray out;
    for (const QByteArray& property : properties)
        out += property + '\0';
    return out;
}

// Properties padded to exactly 4096 bytes, the last one without its zero.
QByteArray full_datagram(const QList<QByteArray>& head, const QByteArray& last)
{
    QByteArray out = message(head);
    // For a head of "ACTION=add" (11 bytes with zero) and "DEVNAME=/dev/sdq" (17) with last
    // "DEVTYPE=disk" (12), padding is 4096-28-12-3 = 4053. That gives 28 + 2+4053+1 + 12 = 4096.
    const int padding = 4096 - out.size() - last.size() - 3; // "X=" and its zero
    return out + message({"X=" + QByteArray(padding, 'x')}) + last;
}

// This builds a 40-byte header: "libudev" with its zero, four fixed bytes at 8, and offset at 16
// in host byte order. All other bytes stay zero except the last.
QByteArray udev_header(uint32_t offset)
{
    QByteArray header(40, '\0');
    memcpy(header.data(), "libudev", 8);
    const unsigned char magic[] = {0xfe, 0xed, 0xca, 0xfe};
    memcpy(header.data() + 8, magic, 4);
    memcpy(header.data() + 16, &offset, 4);
    header[39] = 0x01; // a mask byte that does not end the header's last "string"
    return header;
}

} // namespace

class HotplugParseTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a datagram, the statuses expected from its signals in order, and the disk
    // name each signal must carry.
    void events_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QString>("disk");

        const QByteArray devname = "DEVNAME=/dev/sdq";
        // The accepted rows have ACTION, DEVNAME and DEVTYPE in that order, with DEVNAME beginning
        // "/dev/". The "DEVNAME first", "DEVTYPE before DEVNAME" and "kernel add" rows each break
        // one of these and expect no signal.
        QTest::newRow("udev add") << message({"ACTION=add", devname, "DEVTYPE=disk"}) << QList<int>{1} << "/dev/sdq";
        QTest::newRow("udev remove") << message(
            {"ACTION=remove", "SUBSYSTEM=block", devname, "MAJOR=8", "DEVTYPE=disk", "SEQNUM=5"})
                                     << QList<int>{0} << "/dev/sdq";
        QTest::newRow("kernel add") << message(
            {"add@/devices/x/block/sdq", "ACTION=add", "DEVNAME=sdq", "DEVTYPE=disk"})
                                    << QList<int>{} << QString();
        QTest::newRow("partition") << message({"ACTION=add", "DEVNAME=/dev/sdq1", "DEVTYPE=partition"}) << QList<int>{}
                                   << QString();
        QTest::newRow("change") << message({"ACTION=change", devname, "DEVTYPE=disk"}) << QList<int>{} << QString();
        QTest::newRow("remove in a longer word")
            << message({"ACTION=removed", devname, "DEVTYPE=disk"}) << QList<int>{} << QString();
        QTest::newRow("DEVTYPE disks") << message({"ACTION=add", devname, "DEVTYPE=disks"}) << QList<int>{}
                                       << QString();
        QTest::newRow("DEVNAME first") << message({devname, "ACTION=add", "DEVTYPE=disk"}) << QList<int>{} << QString();
        QTest::newRow("DEVTYPE before DEVNAME")
            << message({"ACTION=add", "DEVTYPE=disk", devname}) << QList<int>{} << QString();
        QTest::newRow("no ACTION") << message({devname, "DEVTYPE=disk"}) << QList<int>{} << QString();
        QTest::newRow("empty strings between")
            << message({"", "ACTION=add", "", devname, "", "DEVTYPE=disk"}) << QList<int>{1} << "/dev/sdq";
        // "/dev/" is 5 bytes, so 122 more make a 127-byte name, which is reported. The next row's
        // 128 bytes are not.
        QTest::newRow("name of 127") << message({"ACTION=add", "DEVNAME=/dev/" + QByteArray(122, 'a'), "DEVTYPE=disk"})
                                     << QList<int>{1} << "/dev/" + QString(122, QLatin1Char('a'));
        QTest::newRow("name of 128") << message({"ACTION=add", "DEVNAME=/dev/" + QByteArray(123, 'a'), "DEVTYPE=disk"})
                                     << QList<int>{} << QString();
        // The datagram ends without a zero: the value ends with it.
        QTest::newRow("no final zero") << message({"ACTION=add", devname}) + "DEVTYPE=disk" << QList<int>{1}
                                       << "/dev/sdq";
        QTest::newRow("cut inside DEVTYPE value")
            << message({"ACTION=add", devname}) + "DEVTYPE=di" << QList<int>{} << QString();
        QTest::newRow("cut inside DEVTYPE key")
            << message({"ACTION=add", devname}) + "DEVTY" << QList<int>{} << QString();
        QTest::newRow("cut inside DEVNAME value")
            << message({"ACTION=add"}) + "DEVNAME=/dev/s" << QList<int>{} << QString();
        QTest::newRow("cut after ACTION key") << QByteArray("ACTION=") << QList<int>{} << QString();
        // An offset of 40 equals the header's length, so the properties start right after it.
        QTest::newRow("udev header") << udev_header(40) + message({"ACTION=add", devname, "DEVTYPE=disk"})
                                     << QList<int>{1} << "/dev/sdq";
        // The offset 4000 lies past the end of this short datagram, and no signal is expected.
        QTest::newRow("udev header, offset past end")
            << udev_header(4000) + message({"ACTION=add", devname, "DEVTYPE=disk"}) << QList<int>{} << QString();
        QTest::newRow("4096 bytes") << full_datagram({"ACTION=add", devname}, "DEVTYPE=disk") << QList<int>{1}
                                    << "/dev/sdq";
        QTest::newRow("4096 bytes, cut DEVTYPE")
            << full_datagram({"ACTION=add", devname}, "DEVTYPE=dis") << QList<int>{} << QString();
    }

    void events()
    {
        QFETCH(QByteArray, data);
        QFETCH(QList<int>, statuses);
        QFETCH(QString, disk);
        // A fresh guarded mapping for each row means each datagram ends right at the guard.
        GuardedBuffer guard;
        char* buf = guard.place(data);
        QVERIFY(buf);
        // This guards the row data itself, since the page may be larger than 4096 and place()
        // would accept more.
        QVERIFY(data.size() <= 4096);
        HotPlugThread parser;
        QSignalSpy spy(&parser, SIGNAL(thread_hotplus_signal(int, QString)));
        // The parser gets exactly data.size() bytes. Any byte it reads past that lies in the guard
        // page.
        parser.parse_udevent_data(buf, data.size());
        // The signal count must match the expected statuses. Each signal's first argument is
        // checked against the status, and the second against the disk.
        QCOMPARE(spy.count(), statuses.size());
        for (int i = 0; i < spy.count(); ++i) {
            QCOMPARE(spy.at(i).at(0).toInt(), statuses.at(i));
            QCOMPARE(spy.at(i).at(1).toString(), disk);
        }
    }

    void senders_data()
    {
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("uid"); // -1: no credentials
        QTest::addColumn<bool>("truncated");
        QTest::addColumn<bool>("trusted");
        // The full sockaddr_nl length is used for the complete-address rows. The 8-byte row still
        // covers nl_pid, while the 4-byte row stops before it.
        const int full = sizeof(sockaddr_nl);
        // Port 0 is believed even without credentials. A nonzero port needs uid 0 credentials that
        // were not truncated.
        QTest::newRow("kernel") << full << 0 << 0 << false << true;
        QTest::newRow("kernel, no credentials") << full << 0 << -1 << false << true;
        QTest::newRow("root process") << full << 4711 << 0 << false << true;
        QTest::newRow("other user") << full << 4711 << 65534 << false << false;
        QTest::newRow("no credentials") << full << 4711 << -1 << false << false;
        QTest::newRow("credentials cut off") << full << 4711 << 0 << true << false;
        QTest::newRow("address up to the port id") << 8 << 0 << 0 << false << true;
        QTest::newRow("address without port id") << 4 << 0 << 0 << false << false;
        QTest::newRow("no address") << 0 << 0 << 0 << false << false;
    }

    // This builds the msghdr that recvmsg would fill in and hands it straight to
    // uevent_sender_trusted.
    void senders()
    {
        QFETCH(int, nameLength);
        QFETCH(int, port);
        QFETCH(int, uid);
        QFETCH(bool, truncated);
        QFETCH(bool, trusted);
        sockaddr_nl sender;
        memset(&sender, 0, sizeof(sender));
        sender.nl_family = AF_NETLINK;
        sender.nl_pid = static_cast<unsigned>(port);
        // The union gives the control buffer cmsghdr alignment, which CMSG_FIRSTHDR and CMSG_DATA
        // expect.
        union {
            cmsghdr align;
            char bytes[CMSG_SPACE(sizeof(ucred))];
        } control;
        memset(&control, 0, sizeof(control));
        msghdr msg;
        memset(&msg, 0, sizeof(msg));
        msg.msg_name = &sender;
        msg.msg_namelen = static_cast<socklen_t>(nameLength);
        // With uid -1, msg_control stays null and msg_controllen stays 0, so the message carries
        // no credentials at all.
        if (uid >= 0) {
            msg.msg_control = control.bytes;
            msg.msg_controllen = sizeof(control.bytes);
            cmsghdr* cmsg = CMSG_FIRSTHDR(&msg);
            cmsg->cmsg_level = SOL_SOCKET;
            cmsg->cmsg_type = SCM_CREDENTIALS;
            cmsg->cmsg_len = CMSG_LEN(sizeof(ucred));
            // The pid is arbitrary, and the gid simply mirrors the uid.
            const ucred who = {1234, static_cast<uid_t>(uid), static_cast<gid_t>(uid)};
            memcpy(CMSG_DATA(cmsg), &who, sizeof(who));
        }
        // MSG_CTRUNC marks control data as cut off even though the credentials are present in
        // full.
        if (truncated)
            msg.msg_flags = MSG_CTRUNC;
        QCOMPARE(uevent_sender_trusted(msg), trusted);
    }

    void keyLookup()
    {
        GuardedBuffer guard;
        HotPlugThread parser;
        // The bytes are "A=1\0KEY=v\0LAST=tail", 19 in all, and the last property has no zero.
        // KEY's value is at 4+4 = 8, and LAST's value is at 10+5 = 15.
        const QByteArray data = message({"A=1", "KEY=v"}) + "LAST=tail";
        const char* buf = guard.place(data);
        QVERIFY(buf);
        // Compared as addresses: the values are not zero-terminated.
        const auto at = [&](int len, const char* key) {
            return static_cast<const void*>(parser.parse_key_value(buf, len, key));
        };
        const int size = data.size();
        QCOMPARE(at(size, "KEY="), static_cast<const void*>(buf + 8));
        QCOMPARE(at(size, "LAST="), static_cast<const void*>(buf + 15));
        QCOMPARE(at(size, "MISSING="), nullptr);
        // A key that runs over the end is no match.
        QCOMPARE(at(size, "LAST=tail+"), nullptr);
        // A length of zero or less finds nothing.
        QCOMPARE(at(0, "A="), nullptr);
        QCOMPARE(at(-1, "A="), nullptr);
        // Only the first len bytes count.
        QCOMPARE(at(6, "KEY="), nullptr);
    }
};

QTEST_GUILESS_MAIN(HotplugParseTest)
#include "tst_hotplug_parse.moc"
