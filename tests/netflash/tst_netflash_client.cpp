// The client side of the update-server conversation against a scripted peer
// that sends exact bytes: package checks, the chunked download and its
// faults, the length checks before any buffer is allocated.
#include "neterrors.h"
#include "netmessages.h"
#include "result_codes.h"
#include "scriptedpeer.h"
#include "tcpclient.h"
#include "tcpsendrecvdata.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cstring>
#include <vector>

namespace {

// Every receive wait in these tests uses this value, and the time bounds below are multiples of
// it, so changing it moves those bounds too.
const int kWaitMs = 300;

// Only the port and the wait are set; the host keeps whatever UpdateServerAddress
// default-constructs to.
UpdateServerAddress addressOf(const ScriptedPeer& peer)
{
    UpdateServerAddress address;
    address.port = peer.port();
    address.waitTimeoutMs = kWaitMs;
    return address;
}

// Answers chunk requests from `firmware`; `spoil` may change the reply of
// request `index` (the default leaves it alone).
PeerScript chunkServer(const QByteArray& firmware,
                       std::function<PeerReply(int index, const PeerReply& good)> spoil = nullptr)
{
    // The payload is zero-filled into a cilentrequest_s first, so a payload shorter than the
    // struct leaves no stale bytes. The reply is status 0 plus the firmware slice the request
    // names; mid() clamps, so a request past the end gets a shorter or empty slice.
    return [firmware, spoil](const PeerRequest& request, int index) {
        cilentrequest_s r;
        std::memset(&r, 0, sizeof r);
        std::memcpy(r.bytes, request.payload.constData(), size_t(qMin(request.payload.size(), int(sizeof r))));
        PeerReply good;
        good.bytes = peerPackage(chunkReply(0, firmware.mid(int(chunkOffset(r)), int(chunkLength(r)))));
        return spoil ? spoil(index, good) : good;
    };
}

// One chunk request as the peer saw it: offset and length come from the payload, last comes from
// the header's lastRequest flag.
struct ChunkSeen {
    uint offset, length, last;
};

QList<ChunkSeen> chunksSeen(const ScriptedPeer& peer)
{
    QList<ChunkSeen> out;
    for (const PeerRequest& request : peer.requests()) {
        cilentrequest_s r;
        // Relies on every payload holding at least sizeof r bytes; downloadChunks checks that each
        // one is 1028 bytes.
        std::memcpy(r.bytes, request.payload.constData(), sizeof r);
        out << ChunkSeen{chunkOffset(r), chunkLength(r), request.header.lastRequest};
    }
    return out;
}

QByteArray pattern(int length)
{
    // The i >> 10 term makes the byte depend on the kilobyte as well as the position, so data
    // copied to a wrong offset differs from the right data. Example: i = 1025 gives 1025 * 13 + 1
    // = 13326, whose low byte is 14.
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i)
        bytes[i] = char(i * 13 + (i >> 10));
    return bytes;
}

// A writable array of kFirmwareNameSize bytes, because SendDealDownloadFw takes a non-const char
// pointer.
char kName[kFirmwareNameSize] = "fw/R420E_VT130.sfb";

} // namespace

// Needed so PeerReply can be a QTest data column.
Q_DECLARE_METATYPE(PeerReply)

class NetflashClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The inquiries of these tests find no disk service.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/morvik-test-bus");
    }

    void replyChecks_data()
    {
        QTest::addColumn<PeerReply>("reply");
        QTest::addColumn<unsigned>("room");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QByteArray>("payload");
        const QByteArray hello("hello");
        auto send = [](const QByteArray& bytes, PeerReply::Kind kind = PeerReply::Send) {
            PeerReply r;
            r.kind = kind;
            r.bytes = bytes;
            return r;
        };
        // Flips one bit in the header after the length field, leaving the length and the payload
        // intact; the client must report this as NET_CRC_ERROR.
        QByteArray badCrc = peerPackage(hello);
        badCrc[4] = char(badCrc[4] ^ 1);
        // A bare 12-byte header whose first four bytes hold the total length, little-endian. 65537
        // is one above the largest total the client accepts (65536, see the row below).
        QByteArray header65537(12, '\0');
        writeLe32(reinterpret_cast<unsigned char*>(header65537.data()), 65537);
        // A total of 11 is smaller than the 12-byte header itself.
        QByteArray header11 = header65537;
        writeLe32(reinterpret_cast<unsigned char*>(header11.data()), 11);

        QTest::newRow("good") << send(peerPackage(hello)) << 100u << 0 << hello;
        QTest::newRow("empty payload") << send(peerPackage(QByteArray())) << 100u << 0 << QByteArray();
        QTest::newRow("arrives in pieces") << send(peerPackage(hello), PeerReply::SendInPieces) << 100u << 0 << hello;
        // 65536 - 12 payload bytes give a total of exactly 65536, the largest accepted; the room
        // matches the payload, so the buffer check also passes.
        QTest::newRow("largest accepted package")
            << send(peerPackage(pattern(65536 - 12))) << 65536u << 0 << pattern(65536 - 12);
        // Room 5 exactly fits "hello"; the 70000 trailing bytes must be left unread and must not
        // reach the buffer.
        QTest::newRow("bytes beyond the package")
            << send(peerPackage(hello) + QByteArray(70000, 'Z')) << 5u << 0 << hello;
        QTest::newRow("wrong checksum") << send(badCrc) << 100u << int(NET_CRC_ERROR) << QByteArray();
        QTest::newRow("total length 65,537") << send(header65537) << 100u << int(NET_HEADER_INVALID) << QByteArray();
        QTest::newRow("total length below the header")
            << send(header11) << 100u << int(NET_HEADER_INVALID) << QByteArray();
        // Room 4 is one below the 5-byte payload.
        QTest::newRow("payload above the room")
            << send(peerPackage(hello)) << 4u << int(NET_BUFFER_TOO_SMALL) << QByteArray();
        // A close before any reply byte is reported as a receive timeout, not as a separate error.
        QTest::newRow("closed before the reply")
            << send(QByteArray(), PeerReply::SendThenClose) << 100u << int(NET_RECEIVE_TIMEOUT) << QByteArray();
        // 14 bytes are the 12-byte header plus two payload bytes, then the close.
        QTest::newRow("closed inside the package") << send(peerPackage(hello).left(14), PeerReply::SendThenClose)
                                                   << 100u << int(NET_RECEIVE_TIMEOUT) << QByteArray();
        QTest::newRow("silence") << send(QByteArray(), PeerReply::Silence) << 100u << int(NET_RECEIVE_TIMEOUT)
                                 << QByteArray();
    }

    // One exchange: what comes back, and no byte written past the room.
    void replyChecks()
    {
        QFETCH(PeerReply, reply);
        QFETCH(unsigned, room);
        QFETCH(int, expected);
        QFETCH(QByteArray, payload);
        // Every request gets the same reply, whatever its index.
        ScriptedPeer peer([reply](const PeerRequest&, int) { return reply; });
        QVERIFY(peer.listen());
        TcpClient client;
        client.setWaitTimeout(kWaitMs);
        QCOMPARE(client.connect_server("127.0.0.1", peer.port()), 0);

        // 64 guard bytes of 0x7E past the room reveal any write beyond the length the client was
        // given.
        std::vector<char> buffer(room + 64, '\x7E');
        unsigned int length = room;
        QElapsedTimer clock;
        clock.start();
        // The last argument is the last-request flag, read back on the peer side below.
        QCOMPARE(client.sync_send("ask", 3, buffer.data(), &length, 1), expected);
        // Three waits at most. A refused header is refused before any wait
        // for the rest, which never comes (waiting would end in 10).
        QVERIFY(clock.elapsed() < 3 * kWaitMs + 1500);
        if (expected == 0) {
            QCOMPARE(length, unsigned(payload.size()));
            QCOMPARE(QByteArray(buffer.data(), payload.size()), payload);
        }
        // On success the payload prefix was compared above, so the guard check starts after it; on
        // failure the whole buffer, the room included, must be untouched.
        for (size_t i = (expected == 0 ? payload.size() : 0); i < buffer.size(); ++i)
            QCOMPARE(buffer[i], '\x7E');
        const QList<PeerRequest> requests = peer.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().payload, QByteArray("ask"));
        QCOMPARE(requests.first().header.lastRequest, 1u);
        // The total counts the 12-byte header plus the 3-byte payload: 12 + 3 = 15.
        QCOMPARE(requests.first().header.totalLength, 15u);
    }

    // A 65537-byte payload is refused before anything is sent, so the peer sees only the following
    // 65536-byte request, which succeeds.
    void sendLimit()
    {
        ScriptedPeer peer([](const PeerRequest&, int) { return PeerReply{PeerReply::Send, peerPackage("ok")}; });
        QVERIFY(peer.listen());
        TcpClient client;
        client.setWaitTimeout(kWaitMs);
        QCOMPARE(client.connect_server("127.0.0.1", peer.port()), 0);
        const QByteArray big = pattern(65537);
        char reply[16];
        unsigned int length = sizeof reply;
        QCOMPARE(client.sync_send(big.constData(), 65537, reply, &length, 0), int(NET_DATA_TOO_LONG));
        length = sizeof reply;
        QCOMPARE(client.sync_send(big.constData(), 65536, reply, &length, 0), 0);
        QCOMPARE(QByteArray(reply, int(length)), QByteArray("ok"));
        QCOMPARE(peer.requests().size(), 1);
        QCOMPARE(peer.requests().first().payload, big.left(65536));
    }

    void connectFailure()
    {
        // The peer is destroyed at the end of this block; the test relies on its port being closed
        // afterwards, so connecting there must fail.
        quint16 closedPort = 0;
        {
            ScriptedPeer peer([](const PeerRequest&, int) { return PeerReply(); });
            QVERIFY(peer.listen());
            closedPort = peer.port();
        }
        UpdateServerAddress address;
        address.port = closedPort;
        address.waitTimeoutMs = kWaitMs;
        QByteArray out(64, '\0');
        QCOMPARE(TcpSendRecvData(address).SendDealDownloadFw(kName, 64, 7, out.data()), int(NET_CONNECT_FAILED));
        TcpClient client;
        // Port 0 must fail to connect as well.
        QCOMPARE(client.connect_server("127.0.0.1", 0), int(NET_CONNECT_FAILED));
    }

    // Chunks are 32768 bytes: 70000 splits into 32768 + 32768 + 4464, and only the final request
    // carries the last-request flag. A total of 0 sends no request at all.
    void downloadChunks_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<QList<uint>>>("expected"); // offset, length, last-request flag
        QTest::newRow("70,000 bytes") << 70000
                                      << QList<QList<uint>>{{0, 32768, 0}, {32768, 32768, 0}, {65536, 4464, 1}};
        QTest::newRow("exactly one chunk") << 32768 << QList<QList<uint>>{{0, 32768, 1}};
        QTest::newRow("one byte over a chunk") << 32769 << QList<QList<uint>>{{0, 32768, 0}, {32768, 1, 1}};
        QTest::newRow("one byte") << 1 << QList<QList<uint>>{{0, 1, 1}};
        QTest::newRow("nothing") << 0 << QList<QList<uint>>{};
    }

    void downloadChunks()
    {
        QFETCH(int, total);
        QFETCH(QList<QList<uint>>, expected);
        const QByteArray firmware = pattern(total);
        ScriptedPeer peer(chunkServer(firmware));
        QVERIFY(peer.listen());
        // 16 guard bytes of 0x55 past the total check that the download writes no more than the
        // total.
        QByteArray out(total + 16, '\x55');
        // 0xBEEF does not fit a short and wraps to a negative value; its 16 bits must reach the
        // peer unchanged as the echo checked below.
        QCOMPARE(TcpSendRecvData(addressOf(peer)).SendDealDownloadFw(kName, total, short(0xBEEF), out.data()), 0);
        QCOMPARE(out.left(total), firmware);
        QCOMPARE(out.mid(total), QByteArray(16, '\x55'));

        const QList<ChunkSeen> seen = chunksSeen(peer);
        QCOMPARE(seen.size(), expected.size());
        for (int i = 0; i < seen.size(); ++i) {
            QCOMPARE(seen[i].offset, expected[i][0]);
            QCOMPARE(seen[i].length, expected[i][1]);
            QCOMPARE(seen[i].last, expected[i][2]);
        }
        // Each chunk request is a 1028-byte payload on connection 1, so the whole download runs
        // over one connection.
        for (const PeerRequest& request : peer.requests()) {
            QCOMPARE(request.payload.size(), 1028);
            QCOMPARE(request.connection, 1);
            cilentrequest_s r;
            std::memcpy(r.bytes, request.payload.constData(), sizeof r);
            QCOMPARE(requestCommand(r), kCommandChunk);
            QCOMPARE(QByteArray(r.chunk.name), QByteArray(kName));
            QCOMPARE(chunkEcho(r), uint16_t(0xBEEF));
            // Bytes 526 to 1027 must be zero: only the chunk fields are filled in.
            QCOMPARE(QByteArray(reinterpret_cast<char*>(r.bytes) + 526, 502), QByteArray(502, '\0'));
        }
    }

    // The request counts are what the peer sees, and its index counts requests, not chunks. With
    // one checksum fault at index 1, the requests are chunk 1, chunk 2 twice, chunk 3 = 4. With
    // two faults the count is 5. With three in a row the chunk fails after three attempts, again
    // after 4 requests.
    void downloadFaults_data()
    {
        QTest::addColumn<int>("spoiltRequest"); // index of the request that is spoilt
        QTest::addColumn<int>("times");         // how often in a row
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("requests"); // requests the peer sees in all
        QTest::newRow("chunk status 19") << 1 << 1 << "status" << int(NET_CHUNK_REFUSED) << 2;
        QTest::newRow("first chunk refused") << 0 << 1 << "status" << int(NET_CHUNK_REFUSED) << 1;
        QTest::newRow("chunk shorter than asked") << 1 << 1 << "short" << int(NET_CHUNK_SHORT) << 2;
        QTest::newRow("only the status") << 1 << 1 << "nodata" << int(NET_CHUNK_SHORT) << 2;
        QTest::newRow("last chunk short") << 2 << 1 << "short" << int(NET_CHUNK_SHORT) << 3;
        QTest::newRow("checksum wrong once") << 1 << 1 << "crc" << 0 << 4;
        QTest::newRow("checksum wrong twice") << 1 << 2 << "crc" << 0 << 5;
        QTest::newRow("checksum wrong three times") << 1 << 3 << "crc" << int(NET_CRC_ERROR) << 4;
        QTest::newRow("connection dropped") << 1 << 1 << "drop" << int(NET_SEND_FAILED) << 2;
        QTest::newRow("silence") << 1 << 1 << "silence" << int(NET_RECEIVE_TIMEOUT) << 2;
    }

    // A spoilt chunk ends the download: no further chunk is asked for.
    void downloadFaults()
    {
        QFETCH(int, spoiltRequest);
        QFETCH(int, times);
        QFETCH(QString, fault);
        QFETCH(int, expected);
        QFETCH(int, requests);
        const QByteArray firmware = pattern(70000);
        // Only requests with index in [spoiltRequest, spoiltRequest + times) are changed; all
        // others get the good reply.
        ScriptedPeer peer(chunkServer(firmware, [=](int index, const PeerReply& good) {
            if (index < spoiltRequest || index >= spoiltRequest + times)
                return good;
            PeerReply bad = good;
            // Strips the 12-byte header; the payload is the 4-byte status followed by the data.
            QByteArray payload = good.bytes.mid(12);
            // Each fault rebuilds the reply so that only one check fails: status 19 with the same
            // data, one data byte missing, the status with no data, a flipped header bit, half the
            // package followed by a close, or silence.
            if (fault == QLatin1String("status"))
                bad.bytes = peerPackage(chunkReply(19, payload.mid(4)));
            else if (fault == QLatin1String("short"))
                bad.bytes = peerPackage(payload.left(payload.size() - 1));
            else if (fault == QLatin1String("nodata"))
                bad.bytes = peerPackage(payload.left(4));
            else if (fault == QLatin1String("crc"))
                bad.bytes[5] = char(bad.bytes[5] ^ 0x40);
            else if (fault == QLatin1String("drop"))
                bad = PeerReply{PeerReply::SendThenClose, good.bytes.left(good.bytes.size() / 2)};
            else
                bad = PeerReply{PeerReply::Silence, QByteArray()};
            return bad;
        }));
        QVERIFY(peer.listen());
        QByteArray out(70000, '\0');
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(TcpSendRecvData(addressOf(peer)).SendDealDownloadFw(kName, 70000, 1, out.data()), expected);
        // Allows three attempts of three waits each, plus slack, so that a retry loop waiting too
        // long fails here.
        QVERIFY(clock.elapsed() < 3 * 3 * kWaitMs + 2000);
        QCOMPARE(peer.requests().size(), requests);
        if (expected == 0)
            QCOMPARE(out, firmware);
    }

    void inquiry()
    {
        // Status 0, a name, a version, length 70000 and echo 0x4242, each read back below through
        // the response accessors.
        QByteArray reply = inquiryReply(0, "R420E_VT130.sfb", "VT1.3.0", 70000, 0x4242);
        ScriptedPeer peer([reply](const PeerRequest&, int) { return PeerReply{PeerReply::Send, peerPackage(reply)}; });
        QVERIFY(peer.listen());
        serverresponse_s response;
        // Pre-filled with 0x6B so that the zero check below proves the client clears whatever the
        // server did not send.
        std::memset(&response, 0x6B, sizeof response);
        char device[] = "/dev/sda";
        QCOMPARE(TcpSendRecvData(addressOf(peer)).SendDealInquery(device, response), 0);
        QCOMPARE(responseStatus(response), 0);
        QCOMPARE(responseFirmwareName(response), std::string("R420E_VT130.sfb"));
        QCOMPARE(responseVersion(response), std::string("VT1.3.0"));
        QCOMPARE(responseFirmwareLength(response), 70000);
        QCOMPARE(responseEcho(response), uint16_t(0x4242));
        // Beyond what the server sent the response is zero.
        QCOMPARE(QByteArray(reinterpret_cast<char*>(response.bytes) + 534, 100), QByteArray(100, '\0'));

        // No disk service here: the inquiry still goes, with zero areas.
        const QList<PeerRequest> requests = peer.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().header.lastRequest, 1u);
        QCOMPARE(requests.first().payload.size(), 1028);
        // Command 1, little-endian, followed by 1024 zero bytes, since with no disk service there
        // are no areas to report.
        QCOMPARE(requests.first().payload.left(4), QByteArray::fromHex("01000000"));
        QCOMPARE(requests.first().payload.mid(4), QByteArray(1024, '\0'));
    }

    // An inquiry is tried twice at most: one bad reply is recovered from, while a second ends with
    // NET_CRC_ERROR, in both cases after two requests.
    void inquiryRetries_data()
    {
        QTest::addColumn<int>("badReplies");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("requests");
        QTest::newRow("first reply spoilt") << 1 << 0 << 2;
        QTest::newRow("both replies spoilt") << 2 << int(NET_CRC_ERROR) << 2;
    }

    void inquiryRetries()
    {
        QFETCH(int, badReplies);
        QFETCH(int, expected);
        QFETCH(int, requests);
        // A status-19 reply; after a good exchange, the check below expects kStatusNoNewer.
        const QByteArray reply = peerPackage(inquiryReply(19, QByteArray(), QByteArray(), 0, 0));
        ScriptedPeer peer([=](const PeerRequest&, int index) {
            QByteArray bytes = reply;
            if (index < badReplies)
                bytes[4] = char(bytes[4] ^ 0x01);
            return PeerReply{PeerReply::Send, bytes};
        });
        QVERIFY(peer.listen());
        serverresponse_s response;
        char device[] = "/dev/sda";
        QCOMPARE(TcpSendRecvData(addressOf(peer)).SendDealInquery(device, response), expected);
        QCOMPARE(peer.requests().size(), requests);
        if (expected == 0)
            QCOMPARE(responseStatus(response), kStatusNoNewer);
    }

    // length is what the inquiry announces, capacity is the caller's buffer. Lengths of 0, below
    // 0, above kMaxFirmwareLength or above capacity are refused before any chunk is asked for. An
    // empty name returns 0 but downloads nothing.
    void firmwareLengthChecks_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("downloaded");
        QTest::newRow("fits") << QByteArray("a.sfb") << 40000 << 40000 << 0 << 40000;
        QTest::newRow("length 0") << QByteArray("a.sfb") << 0 << 40000 << int(NET_FW_LENGTH_ERROR) << 0;
        QTest::newRow("negative length") << QByteArray("a.sfb") << -5 << 40000 << int(NET_FW_LENGTH_ERROR) << 0;
        QTest::newRow("above the limit") << QByteArray("a.sfb") << kMaxFirmwareLength + 1 << kMaxFirmwareLength + 1
                                         << int(NET_FW_LENGTH_ERROR) << 0;
        QTest::newRow("above the room") << QByteArray("a.sfb") << 40001 << 40000 << int(NET_FW_LENGTH_ERROR) << 0;
        QTest::newRow("no name") << QByteArray() << 40000 << 40000 << 0 << 0;
    }

    // Nothing is downloaded unless the announced length fits.
    void firmwareLengthChecks()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, length);
        QFETCH(int, capacity);
        QFETCH(int, expected);
        QFETCH(int, downloaded);
        const QByteArray firmware = pattern(40000);
        const PeerScript chunks = chunkServer(firmware);
        // Connection 1 carries the inquiry, and every later connection is served as the chunk
        // download.
        ScriptedPeer peer([=](const PeerRequest& request, int index) {
            if (request.connection == 1)
                return PeerReply{PeerReply::Send, peerPackage(inquiryReply(0, name, "VT1.3.0", length, 9))};
            return chunks(request, index);
        });
        QVERIFY(peer.listen());
        // Capped at 40001 so the above-the-limit row does not allocate kMaxFirmwareLength + 1
        // bytes; a larger capacity is passed only in rows that must be refused before any write.
        QByteArray out(qMin(capacity, 40001), '\0');
        char device[] = "/dev/sda";
        char nameOut[kFirmwareNameSize];
        // Preset to -1 so the check proves the count is written even when nothing is downloaded.
        int got = -1;
        QCOMPARE(TcpSendRecvData(addressOf(peer)).GetUpdateFW(device, out.data(), capacity, nameOut, &got), expected);
        QCOMPARE(got, downloaded);
        QCOMPARE(QByteArray(nameOut), name);
        // A refused length means no second connection is opened.
        QCOMPARE(peer.connections(), downloaded > 0 ? 2 : 1);
        if (downloaded > 0)
            QCOMPARE(out.left(downloaded), firmware);
    }

    // NETFLASH_NOTHING_OFFERED covers both 19 and any other non-zero status.
    void secondInquiryStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("expected");
        QTest::newRow("an offer is downloaded") << 0 << 0;
        QTest::newRow("nothing newer is not downloaded") << 19 << int(NETFLASH_NOTHING_OFFERED);
        QTest::newRow("any other status is not downloaded") << 1 << int(NETFLASH_NOTHING_OFFERED);
    }

    // The inquiry inside GetUpdateFW is checked like the first one: a
    // status other than 0 downloads nothing, whatever the rest says.
    void secondInquiryStatus()
    {
        QFETCH(int, status);
        QFETCH(int, expected);
        const QByteArray firmware = pattern(40000);
        const PeerScript chunks = chunkServer(firmware);
        ScriptedPeer peer([=](const PeerRequest& request, int index) {
            if (request.connection == 1)
                return PeerReply{PeerReply::Send, peerPackage(inquiryReply(status, "a.sfb", "VT1.3.0", 40000, 9))};
            return chunks(request, index);
        });
        QVERIFY(peer.listen());
        QByteArray out(40000, '\0');
        char device[] = "/dev/sda";
        char name[kFirmwareNameSize];
        int got = -1;
        QCOMPARE(TcpSendRecvData(addressOf(peer)).GetUpdateFW(device, out.data(), 40000, name, &got), expected);
        // Only a status of 0 leads to a download, and with it a second connection.
        QCOMPARE(got, expected == 0 ? 40000 : 0);
        QCOMPARE(peer.connections(), expected == 0 ? 2 : 1);
    }
};

QTEST_GUILESS_MAIN(NetflashClient)
#include "tst_netflash_client.moc"
