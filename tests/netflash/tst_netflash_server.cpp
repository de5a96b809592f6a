// morvik-update-server as the plug-in sees it: which firmware it offers to
// which disk, the chunk replies and refusals, its log, its catalogue checks
// and the faults it shows on request, and the signature files it offers
// when it has a signing key.
#include "bytes.h"
#include "identify_sector.h"
#include "neterrors.h"
#include "netmessages.h"
#include "netpackage.h"
#include "signingkey.h"
#include "trustedkeys.h"
#include "tcpclient.h"
#include "tcpsendrecvdata.h"
#include "updateserverprocess.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cstring>
#include <vector>

namespace {

// Used both by ask() and by address(), so every client in this file waits the same short time
// before giving up.
const int kWaitMs = 300;

// rc starts at -1 and keeps the connect or send result; payload is filled only when rc is 0.
struct Reply {
    int rc = -1;
    QByteArray payload;
};

// One exchange on a connection of its own.
Reply ask(quint16 port, const cilentrequest_s& request, int lastRequest = 1)
{
    // A new TcpClient per call, so each exchange gets a fresh connection and no state carries over
    // from an earlier one.
    TcpClient client;
    client.setWaitTimeout(kWaitMs);
    Reply reply;
    reply.rc = client.connect_server("127.0.0.1", port);
    // When connect fails, the reply goes back with that rc and an empty payload.
    if (reply.rc != 0)
        return reply;
    // 65536 bytes is room for the largest reply here, a 32768-byte chunk plus its 4 status bytes;
    // length goes in as the capacity and comes back as the size received.
    std::vector<char> buffer(65536);
    unsigned int length = unsigned(buffer.size());
    // lastRequest is passed straight through; chunkReplies passes 0, while every other caller
    // keeps the default of 1.
    reply.rc = client.sync_send(reinterpret_cast<const char*>(request.bytes), sizeof request.bytes, buffer.data(),
                                &length, lastRequest);
    if (reply.rc == 0)
        reply.payload = QByteArray(buffer.data(), int(length));
    return reply;
}

// The IDENTIFY data of a disk with these strings; the product marker as it
// is at byte 480, at most 14 bytes.
QByteArray identifyBytes(const QByteArray& model, const QByteArray& serial, const QByteArray& firmware,
                         const QByteArray& marker)
{
    // A marker longer than 14 bytes is cut by left(14) before it is written; "R420E-SATA3" is 11
    // bytes, so it goes in whole.
    return testing::IdentifySector()
        .text(10, 10, serial)
        .text(23, 4, firmware)
        .text(27, 20, model)
        .raw(480, marker.left(14))
        .bytes();
}

cilentrequest_s inquiryFor(const QByteArray& identify)
{
    // The whole request is zeroed first, so fields that are never set, such as the FD page, go out
    // as zeros.
    cilentrequest_s request;
    std::memset(&request, 0, sizeof request);
    setRequestCommand(request, kCommandInquiry);
    // Exactly 512 bytes are copied, so identify must be at least that long; identifyBytes and
    // QByteArray(512, '\0') both meet this.
    std::memcpy(request.inquiry.identify, identify.constData(), 512);
    return request;
}

cilentrequest_s chunkRequest(const QByteArray& name, uint offset, uint length, uint16_t echo)
{
    cilentrequest_s request;
    std::memset(&request, 0, sizeof request);
    setRequestCommand(request, kCommandChunk);
    // No terminator is copied; the earlier memset supplies it, as long as the name is shorter than
    // the field.
    std::memcpy(request.chunk.name, name.constData(), size_t(name.size()));
    setChunkFields(request, offset, length, echo);
    return request;
}

serverresponse_s responseOf(const QByteArray& payload)
{
    serverresponse_s response;
    std::memset(&response, 0, sizeof response);
    // A 4-byte refusal fills only the status and leaves the rest zero, and a longer payload is cut
    // to the size of the struct.
    std::memcpy(response.bytes, payload.constData(), size_t(qMin(payload.size(), int(sizeof response))));
    return response;
}

// This model does not match the "VELTA SSD 1T*" pattern, so this disk gets the R420E line file
// rather than the 1 TB one.
const QByteArray kVelta512 = "VELTA SSD 512G";

} // namespace

// init() clears the log before every test function and before every data row, so each count of log
// lines covers only the row being run.
class NetflashServer : public QObject
{
    Q_OBJECT

    UpdateServerProcess m_server;
    // 70000 bytes is two full 32768-byte chunks plus 4464 bytes (70000 - 65536), which makes the
    // last chunk a short one.
    QByteArray m_r420e = testing::firmwarePattern(70000, 3);

    UpdateServerAddress address(quint16 port) const
    {
        // The port plus the same wait timeout, for the TcpSendRecvData downloads.
        UpdateServerAddress a;
        a.port = port;
        a.waitTimeoutMs = kWaitMs;
        return a;
    }

    // The offer the server makes to a R420E disk of the default catalogue.
    serverresponse_s offerFor(quint16 port)
    {
        // On the default catalogue, VT1.2.0 falls under "VT1.1.* VT1.2.*", so this yields
        // R420E_VT130.sfb of 70000 bytes. chunkReplies and downloadInChunks depend on that offer.
        const Reply reply = ask(port, inquiryFor(identifyBytes(kVelta512, "S1", "VT1.2.0", "R420E-SATA3")));
        return responseOf(reply.payload);
    }

private slots:
    // Every test in this class that has no server of its own uses the one started here. The
    // R420E_VT1100.sfb entry has version VT1.10.0 and must win over VT1.3.0 for a 1 TB model, so
    // versions compare part by part and not as text. The unmarked "any disk" entry is the fallback
    // for disks that no marked entry matches.
    void initTestCase()
    {
        QVERIFY(m_server.addFile("R420E_VT130.sfb", m_r420e));
        QVERIFY(m_server.addFile("R420E_VT1100.sfb", testing::firmwarePattern(40000, 5)));
        QVERIFY(m_server.addFile("R410E_VT200.bin", testing::firmwarePattern(65536, 7)));
        QVERIFY(m_server.addFile("generic.bin", testing::firmwarePattern(1000, 9)));
        QVERIFY(m_server.setCatalogue(
            QStringLiteral("# firmware of the test server\n")
            + catalogueEntry("R420E line", "R420E_VT130.sfb", "VT1.3.0", "R420E", QString(), "VT1.1.* VT1.2.*")
            + catalogueEntry("R420E 1 TB", "R420E_VT1100.sfb", "VT1.10.0", "R420E", "VELTA SSD 1T*")
            + catalogueEntry("R410E", "R410E_VT200.bin", "VT2.0.0", "R410E")
            + catalogueEntry("any disk", "generic.bin", "VT0.9.0")));
        // If the server fails to start, the failure message shows its error text.
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    }

    void cleanupTestCase() { m_server.stop(); }

    // Clears the log so that inquiryLines() and chunks() only hold what the current row caused.
    void init() { m_server.clearLog(); }

    void offers_data()
    {
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<QByteArray>("firmware");
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<QString>("file"); // empty: nothing newer
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("length");
        // Each row gives the disk's model, firmware and marker, then the file, version and length
        // expected in the offer.
        QTest::newRow("R420E on VT1.2.0")
            << kVelta512 << QByteArray("VT1.2.0") << QByteArray("R420E-SATA3") << "R420E_VT130.sfb"
            << "VT1.3.0" << 70000;
        QTest::newRow("R420E 1 TB: the newest that applies")
            << QByteArray("VELTA SSD 1TB") << QByteArray("VT1.2.0") << QByteArray("R420E-SATA3") << "R420E_VT1100.sfb"
            << "VT1.10.0" << 40000;
        QTest::newRow("R420E already on VT1.3.0")
            << kVelta512 << QByteArray("VT1.3.0") << QByteArray("R420E-SATA3") << QString() << QString() << 0;
        // VT1.0.5 is not in the entry's list of versions to replace, and generic VT0.9.0 is older,
        // so nothing is offered.
        QTest::newRow("R420E on a revision the file does not replace")
            << kVelta512 << QByteArray("VT1.0.5") << QByteArray("R420E-SATA3") << QString() << QString() << 0;
        // The marker "xR410E" still selects the R410E entry, so a match does not need the entry's
        // marker at the very start of the field.
        QTest::newRow("R410E") << kVelta512 << QByteArray("VT1.0.0") << QByteArray("xR410E") << "R410E_VT200.bin"
                               << "VT2.0.0" << 65536;
        // "r420e" matches no entry, and VT1.2.0 is newer than the generic VT0.9.0, so the reply is
        // "no newer".
        QTest::newRow("marker is case-sensitive")
            << kVelta512 << QByteArray("VT1.2.0") << QByteArray("r420e") << QString() << QString() << 0;
        QTest::newRow("other disk, old firmware")
            << QByteArray("OTHER SSD") << QByteArray("VT0.1") << QByteArray("OTHER") << "generic.bin"
            << "VT0.9.0" << 1000;
        // An all-zero IDENTIFY falls through to the unmarked generic entry.
        QTest::newRow("a disk that says nothing") << QByteArray() << QByteArray() << QByteArray() << "generic.bin"
                                                  << "VT0.9.0" << 1000;
    }

    void offers()
    {
        QFETCH(QByteArray, model);
        QFETCH(QByteArray, firmware);
        QFETCH(QByteArray, marker);
        QFETCH(QString, file);
        QFETCH(QString, version);
        QFETCH(int, length);
        // When both model and marker are empty, the IDENTIFY is all zeros rather than a built
        // sector, so the serial number is left out as well.
        const QByteArray identify = marker.isEmpty() && model.isEmpty()
            ? QByteArray(512, '\0')
            : identifyBytes(model, "SER1", firmware, marker);
        const Reply reply = ask(m_server.port(), inquiryFor(identify));
        QCOMPARE(reply.rc, 0);
        QCOMPARE(reply.payload.size(), int(kInquiryResponseLength));
        const serverresponse_s response = responseOf(reply.payload);
        if (file.isEmpty()) {
            QCOMPARE(responseStatus(response), kStatusNoNewer);
            // A "no newer" reply carries nothing after its 4 status bytes, so no name, version or
            // length is left over from an earlier offer.
            QCOMPARE(reply.payload.mid(4), QByteArray(int(kInquiryResponseLength) - 4, '\0'));
        } else {
            QCOMPARE(responseStatus(response), kStatusAvailable);
            QCOMPARE(QString::fromStdString(responseFirmwareName(response)), file);
            QCOMPARE(QString::fromStdString(responseVersion(response)), version);
            QCOMPARE(responseFirmwareLength(response), length);
            // A real offer never has an echo word of 0; every chunk request has to send this word
            // back.
            QVERIFY(responseEcho(response) != 0);
        }
        const QStringList lines = m_server.inquiryLines();
        QCOMPARE(lines.size(), 1);
        // The log quotes the marker and the firmware exactly as the disk sent them, for example
        // "marker 'xR410E'", and also quotes them when they are empty.
        QVERIFY2(lines.first().contains(QStringLiteral("marker '%1'").arg(QString::fromLatin1(marker))),
                 qPrintable(lines.first()));
        QVERIFY(lines.first().contains(QStringLiteral("firmware '%1'").arg(QString::fromLatin1(firmware))));
    }

    // The echo word of a file is the same in every offer, and the FD page is
    // logged when the disk gave one.
    void echoAndFdPage()
    {
        // The two offers come over separate connections, so the echo word does not depend on the
        // connection.
        const serverresponse_s first = offerFor(m_server.port());
        const serverresponse_s second = offerFor(m_server.port());
        QCOMPARE(responseEcho(first), responseEcho(second));
        cilentrequest_s request = inquiryFor(identifyBytes(kVelta512, "S1", "VT1.2.0", "R420E"));
        // These 8 bytes should appear in the log as 16 hex digits.
        std::memcpy(request.inquiry.fd, "VLFD\x01\x00\x00\x02", 8);
        QCOMPARE(ask(m_server.port(), request).rc, 0);
        const QStringList lines = m_server.inquiryLines();
        // Two plain offers and then this one; the first had no FD page, so it was logged as " fd
        // none ".
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(0).contains(QLatin1String(" fd none ")));
        QVERIFY2(lines.at(2).contains(QLatin1String(" fd 564c464401000002")), qPrintable(lines.at(2)));
    }

    // The rows show the status codes: 0 when the chunk is served, 20 for a file the server does
    // not offer, 21 for a bad range and 22 for a wrong echo word.
    void chunkReplies_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<uint>("offset");
        QTest::addColumn<uint>("length");
        QTest::addColumn<int>("echoChange");
        QTest::addColumn<int>("status");
        QTest::newRow("first chunk") << QByteArray("R420E_VT130.sfb") << 0u << 32768u << 0 << 0;
        // 65536 + 4464 = 70000 ends exactly at the end of the file, while the "past the end" row
        // asks for one byte more.
        QTest::newRow("last chunk") << QByteArray("R420E_VT130.sfb") << 65536u << 4464u << 0 << 0;
        QTest::newRow("one byte at the end") << QByteArray("R420E_VT130.sfb") << 69999u << 1u << 0 << 0;
        QTest::newRow("unknown file") << QByteArray("../catalogue.conf") << 0u << 100u << 0 << 20;
        QTest::newRow("wrong echo word") << QByteArray("R420E_VT130.sfb") << 0u << 100u << 1 << 22;
        QTest::newRow("past the end") << QByteArray("R420E_VT130.sfb") << 65536u << 4465u << 0 << 21;
        QTest::newRow("offset beyond the file") << QByteArray("R420E_VT130.sfb") << 70000u << 1u << 0 << 21;
        // 0xFFFFFFF0 + 32 wraps to 0x10 in 32 bits, and it must still be refused rather than read
        // as a small range.
        QTest::newRow("offset wraps 32 bits") << QByteArray("R420E_VT130.sfb") << 0xFFFFFFF0u << 32u << 0 << 21;
        QTest::newRow("length 0") << QByteArray("R420E_VT130.sfb") << 0u << 0u << 0 << 21;
        // 32769 is one byte more than the 32768-byte chunks that downloads use, and it is refused.
        QTest::newRow("longer than a chunk") << QByteArray("R420E_VT130.sfb") << 0u << 32769u << 0 << 21;
    }

    void chunkReplies()
    {
        QFETCH(QByteArray, name);
        QFETCH(uint, offset);
        QFETCH(uint, length);
        QFETCH(int, echoChange);
        QFETCH(int, status);
        // A fresh offer supplies the real echo word, and echoChange of 1 spoils it; the uint16_t
        // cast wraps 65535 + 1 to 0, which still differs.
        const uint16_t echo = uint16_t(responseEcho(offerFor(m_server.port())) + echoChange);
        const Reply reply = ask(m_server.port(), chunkRequest(name, offset, length, echo), 0);
        QCOMPARE(reply.rc, 0);
        QCOMPARE(responseStatus(responseOf(reply.payload)), status);
        if (status == 0) {
            // A served chunk is the 4 status bytes followed by exactly the requested slice of the
            // file; a refusal is the 4 status bytes alone.
            QCOMPARE(reply.payload.size(), int(4 + length));
            QCOMPARE(reply.payload.mid(4), m_r420e.mid(int(offset), int(length)));
        } else {
            QCOMPARE(reply.payload.size(), 4);
        }
        const QList<LoggedChunk> chunks = m_server.chunks();
        // The offer is not logged as a chunk, so only the one request is in this list, and it
        // keeps the requested offset and length even when refused.
        QCOMPARE(chunks.size(), 1);
        QCOMPARE(chunks.first().offset, offset);
        QCOMPARE(chunks.first().length, length);
        QCOMPARE(chunks.first().status, status);
    }

    // The whole download as the client does it, seen in the server's log.
    void downloadInChunks()
    {
        const serverresponse_s offer = offerFor(m_server.port());
        char name[kFirmwareNameSize];
        // The whole name field of the offer is copied, so its zero padding comes along with the
        // name.
        std::memcpy(name, offer.inquiry.name, sizeof name);
        QByteArray out(70000, '\0');
        QCOMPARE(TcpSendRecvData(address(m_server.port()))
                     .SendDealDownloadFw(name, responseFirmwareLength(offer), short(responseEcho(offer)), out.data()),
                 0);
        QCOMPARE(out, m_r420e);
        const QList<LoggedChunk> chunks = m_server.chunks();
        QCOMPARE(chunks.size(), 3);
        // Each row is {offset, length, last}: two full 32768-byte chunks, then 4464 bytes with the
        // last flag set only on the third chunk.
        const uint expected[3][3] = {{0, 32768, 0}, {32768, 32768, 0}, {65536, 4464, 1}};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(chunks[i].file, QStringLiteral("R420E_VT130.sfb"));
            QCOMPARE(chunks[i].offset, expected[i][0]);
            QCOMPARE(chunks[i].length, expected[i][1]);
            QCOMPARE(chunks[i].last, expected[i][2]);
            QCOMPARE(chunks[i].echo, uint(responseEcho(offer)));
            QCOMPARE(chunks[i].status, 0);
        }
    }

    void malformedRequestsEndTheConnection_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<QString>("logged");
        cilentrequest_s inquiry = inquiryFor(QByteArray(512, '\0'));
        // Each package here is a 12-byte header and a body; this one is a valid inquiry of 1028
        // body bytes.
        QByteArray good(12 + 1028, '\0');
        writePackage(reinterpret_cast<unsigned char*>(good.data()), size_t(good.size()), inquiry.bytes, 1028, 1);
        QByteArray badCrc = good;
        // Byte 100 is past the 12 header bytes, so one flipped bit in the body has to be caught by
        // the checksum.
        badCrc[100] = char(badCrc[100] ^ 1);
        // The logged size of 112 is the 12 header bytes plus the 100 body bytes.
        QByteArray shortPackage(12 + 100, '\0');
        writePackage(reinterpret_cast<unsigned char*>(shortPackage.data()), size_t(shortPackage.size()), inquiry.bytes,
                     100, 1);
        cilentrequest_s unknown = inquiry;
        setRequestCommand(unknown, 7);
        QByteArray unknownCommand(12 + 1028, '\0');
        writePackage(reinterpret_cast<unsigned char*>(unknownCommand.data()), size_t(unknownCommand.size()),
                     unknown.bytes, 1028, 1);
        QByteArray huge = good.left(12);
        // Only the 12-byte header is sent, with its first 32-bit field set to 0x7FFFFFFF; the
        // server must refuse it without waiting for that many bytes.
        writeLe32(reinterpret_cast<unsigned char*>(huge.data()), 0x7FFFFFFF);
        QTest::newRow("wrong checksum") << badCrc << "checksum";
        QTest::newRow("short request") << shortPackage << "package of 112 bytes";
        QTest::newRow("huge length field") << huge << "package of 2147483647 bytes";
        QTest::newRow("unknown command") << unknownCommand << "unknown command 7";
    }

    void malformedRequestsEndTheConnection()
    {
        QFETCH(QByteArray, package);
        QFETCH(QString, logged);
        // A raw socket sends the bytes exactly as built, with no client framing or retries.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server.port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(package);
        QVERIFY(socket.waitForBytesWritten(5000));
        QElapsedTimer clock;
        clock.start();
        // Waits up to 5 s for the server to close the connection; waitForReadyRead also picks up
        // the disconnect.
        while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 5000)
            socket.waitForReadyRead(100);
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        // A refused package gets no reply at all, only the closed connection.
        QCOMPARE(socket.readAll(), QByteArray());
        const QStringList refused = m_server.logLines().filter(QStringLiteral("refused from"));
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused.first().contains(logged), qPrintable(refused.first()));
        // One bad client must leave the shared server running for the tests that follow.
        QVERIFY(m_server.running());
    }

    void catalogueErrors_data()
    {
        // The message column holds text that must appear in the server's error.
        QTest::addColumn<QString>("catalogue"); // "-": no catalogue file
        QTest::addColumn<QString>("message");
        QTest::newRow("no catalogue") << "-"
                                      << "catalogue.conf";
        QTest::newRow("no entries") << "# nothing here\n"
                                    << "no firmware entries";
        QTest::newRow("missing file") << catalogueEntry("a", "absent.bin", "V1") << "cannot read";
        // A path that leaves the firmware folder is refused in the catalogue check, before any
        // file is read.
        QTest::newRow("file in another folder") << catalogueEntry("a", "../fw.bin", "V1") << "'file' must name";
        QTest::newRow("no version") << "[a]\nfile = fw.bin\n"
                                    << "'version' must have";
        // "V12345678901" is 12 bytes and is refused with the same message as a missing version.
        QTest::newRow("version of 12 bytes") << catalogueEntry("a", "fw.bin", "V12345678901") << "'version' must have";
        QTest::newRow("empty firmware") << catalogueEntry("a", "empty.bin", "V1") << "has 0 bytes";
        QTest::newRow("unknown key") << "[a]\nfile = fw.bin\nversion = V1\ncolour = red\n"
                                     << "unknown key 'colour'";
        QTest::newRow("key outside an entry") << "file = fw.bin\n"
                                              << "line 1: expected [name]";
    }

    // Each row gets a server of its own: fw.bin holds 8 bytes and empty.bin holds none. start()
    // must fail with exit code 1 and the expected message.
    void catalogueErrors()
    {
        QFETCH(QString, catalogue);
        QFETCH(QString, message);
        UpdateServerProcess server;
        QVERIFY(server.addFile("fw.bin", "firmware"));
        QVERIFY(server.addFile("empty.bin", QByteArray()));
        // With "-" no catalogue is written at all, which gives the "catalogue.conf" error.
        if (catalogue != QLatin1String("-"))
            QVERIFY(server.setCatalogue(catalogue));
        QVERIFY(!server.start());
        QVERIFY2(server.error().contains(message), qPrintable(server.error()));
        QCOMPARE(server.exitCode(), 1);
    }

    void faults_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("expected");
        // The offsets list every chunk request that reached the server, in order, retries
        // included.
        QTest::addColumn<QList<uint>>("offsets"); // chunk requests the server saw
        // Chunk 2 is at offset 32768; the client asks for it three times and then stops with
        // NET_CRC_ERROR.
        QTest::newRow("wrong checksum on chunk 2") << QStringList{"--fault", "crc", "--fault-chunk", "2"}
                                                   << int(NET_CRC_ERROR) << QList<uint>{0, 32768, 32768, 32768};
        // With --fault-times 1 only the first copy is spoilt, so the retry succeeds and the
        // download goes on to 65536.
        QTest::newRow("wrong checksum once")
            << QStringList{"--fault", "crc", "--fault-chunk", "2", "--fault-times", "1"} << 0
            << QList<uint>{0, 32768, 32768, 65536};
        // The client asks three times at offset 0 and then reports NET_HEADER_INVALID.
        QTest::newRow("length field above 65,536")
            << QStringList{"--fault", "oversize"} << int(NET_HEADER_INVALID) << QList<uint>{0, 0, 0};
        QTest::newRow("dropped mid-download")
            << QStringList{"--fault", "drop", "--fault-chunk", "2"} << int(NET_SEND_FAILED) << QList<uint>{0, 32768};
        QTest::newRow("chunk status") << QStringList{"--fault", "status", "--fault-chunk", "3"}
                                      << int(NET_CHUNK_REFUSED) << QList<uint>{0, 32768, 65536};
        QTest::newRow("short chunk") << QStringList{"--fault", "short", "--fault-chunk", "2"} << int(NET_CHUNK_SHORT)
                                     << QList<uint>{0, 32768};
        QTest::newRow("silence") << QStringList{"--fault", "silence"} << int(NET_RECEIVE_TIMEOUT) << QList<uint>{0};
    }

    void faults()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, expected);
        QFETCH(QList<uint>, offsets);
        UpdateServerProcess server;
        QVERIFY(server.addFile("fw.sfb", m_r420e));
        QVERIFY(server.setCatalogue(catalogueEntry("a", "fw.sfb", "VT9.0.0")));
        // The fault arguments go on the server's command line, and the chunk numbers count from 1.
        QVERIFY2(server.start(arguments), qPrintable(server.error()));
        const serverresponse_s offer = offerFor(server.port());
        QCOMPARE(responseFirmwareLength(offer), 70000);
        char name[kFirmwareNameSize];
        std::memcpy(name, offer.inquiry.name, sizeof name);
        QByteArray out(70000, '\0');
        QCOMPARE(TcpSendRecvData(address(server.port()))
                     .SendDealDownloadFw(name, 70000, short(responseEcho(offer)), out.data()),
                 expected);
        // The firmware is only compared on success; on a fault, out may be partly written.
        if (expected == 0)
            QCOMPARE(out, m_r420e);
        QList<uint> seen;
        int spoilt = 0;
        for (const LoggedChunk& chunk : server.chunks()) {
            seen << chunk.offset;
            spoilt += chunk.fault.isEmpty() ? 0 : 1;
        }
        QCOMPARE(seen, offsets);
        // Proves that the fault really fired, so the expected result cannot come from a clean run.
        QVERIFY(spoilt > 0);
    }

    void hugeLengthInTheOffer()
    {
        UpdateServerProcess server;
        QVERIFY(server.addFile("fw.sfb", m_r420e));
        QVERIFY(server.setCatalogue(catalogueEntry("a", "fw.sfb", "VT9.0.0")));
        // --fault-times 1 spoils only the first offer, so the second offer gives the true length.
        QVERIFY(server.start({"--fault", "huge-length", "--fault-times", "1"}));
        QCOMPARE(responseFirmwareLength(offerFor(server.port())), 0x7FFFFFFF);
        QCOMPARE(responseFirmwareLength(offerFor(server.port())), 70000);
        // The fault is named at the end of the inquiry's log line.
        QVERIFY(server.inquiryLines().first().endsWith(QLatin1String("fault huge-length")));
    }

    void signatureFiles_data()
    {
        QTest::addColumn<bool>("signs");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<uint>("offset");
        QTest::addColumn<uint>("length");
        QTest::addColumn<int>("echoChange");
        QTest::addColumn<int>("status");
        const QByteArray sig("R420E_VT130.sfb.sig");
        QTest::newRow("the signature") << true << sig << 0u << 64u << 0 << 0;
        // Offset 32 with 32 bytes is the second half of the 64-byte signature.
        QTest::newRow("its second half") << true << sig << 32u << 32u << 0 << 0;
        QTest::newRow("past its end") << true << sig << 0u << 65u << 0 << 21;
        QTest::newRow("wrong echo word") << true << sig << 0u << 64u << 1 << 22;
        QTest::newRow("signature of an unknown file") << true << QByteArray("absent.sfb.sig") << 0u << 64u << 0 << 20;
        // Without a signing key the .sig file is not offered at all, so the request gets status
        // 20.
        QTest::newRow("server without a key") << false << sig << 0u << 64u << 0 << 20;
    }

    // The signature is offered as a file of its own, with its firmware's
    // echo word, and verifies against the public half of the server's key.
    void signatureFiles()
    {
        QFETCH(bool, signs);
        QFETCH(QByteArray, name);
        QFETCH(uint, offset);
        QFETCH(uint, length);
        QFETCH(int, echoChange);
        QFETCH(int, status);
        SigningKey key;
        UpdateServerProcess server;
        QVERIFY(server.addFile("R420E_VT130.sfb", m_r420e));
        QVERIFY(server.setCatalogue(catalogueEntry("a", "R420E_VT130.sfb", "VT9.0.0")));
        // An empty key is accepted here; with it the server starts without offering signatures.
        QVERIFY(server.setSigningKey(signs ? key.privatePem() : QByteArray()));
        QVERIFY2(server.start(), qPrintable(server.error()));
        const uint16_t echo = uint16_t(responseEcho(offerFor(server.port())) + echoChange);
        // The default lastRequest of 1 is used here, unlike in chunkReplies.
        const Reply reply = ask(server.port(), chunkRequest(name, offset, length, echo));
        QCOMPARE(reply.rc, 0);
        QCOMPARE(responseStatus(responseOf(reply.payload)), status);
        QCOMPARE(reply.payload.size(), status == 0 ? int(4 + length) : 4);
        // Only the full 64 bytes can be checked, so partial reads are compared by size and status
        // alone.
        if (status == 0 && length == 64) {
            TrustedKeys keys;
            QVERIFY(keys.addPem(key.publicPem()));
            QVERIFY(keys.verifies(m_r420e, reply.payload.mid(4)));
        }
        QCOMPARE(server.chunks().size(), 1);
        // The request is logged under the .sig name, not under the firmware it belongs to.
        QCOMPARE(server.chunks().first().file, QString::fromLatin1(name));
        QCOMPARE(server.chunks().first().status, status);
    }

    void signingKeyErrors_data()
    {
        QTest::addColumn<QByteArray>("keyPem");
        QTest::addColumn<QString>("message");
        SigningKey key;
        QTest::newRow("a public key") << key.publicPem() << "no Ed25519 private key";
        QTest::newRow("not a key") << QByteArray("not a key\n") << "no Ed25519 private key";
    }

    void signingKeyErrors()
    {
        QFETCH(QByteArray, keyPem);
        QFETCH(QString, message);
        UpdateServerProcess server;
        QVERIFY(server.addFile("fw.bin", "firmware"));
        QVERIFY(server.setCatalogue(catalogueEntry("a", "fw.bin", "V1")));
        // setSigningKey takes any bytes; the key is only checked when the server starts, which
        // then fails with exit code 1.
        QVERIFY(server.setSigningKey(keyPem));
        QVERIFY(!server.start());
        QVERIFY2(server.error().contains(message), qPrintable(server.error()));
        QCOMPARE(server.exitCode(), 1);
    }

    void usage()
    {
        QProcess process;
        // The binary is run directly with an unknown fault name. It must exit with 2 and print
        // usage text, which keeps these mistakes apart from exit code 1 for a bad configuration.
        process.start(UpdateServerProcess::binary(), {"--fault", "nonsense", m_server.directory()});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().contains("usage: morvik-update-server"));
    }
};

// Runs the test without a GUI application object.
QTEST_GUILESS_MAIN(NetflashServer)
#include "tst_netflash_server.moc"
