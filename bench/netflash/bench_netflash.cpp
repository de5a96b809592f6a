// Download speed of the update-server protocol against a plain TCP transfer
// of the same bytes over loopback, in the same run, and their ratio
// (plain / netflash time; 1.0 = as fast as plain TCP).
//
//   morvik-bench-netflash [MiB] [RUNS]
//
// The firmware (16 MiB unless told) is served by the real
// morvik-update-server on a free loopback port and fetched with
// TcpSendRecvData::SendDealDownloadFw: 32 KiB chunks, each a request and a
// checked reply. The plain transfer sends the bytes in one stream from a
// thread of this process and reads them as they come. Each side runs RUNS
// times (3 unless told), alternating; the best time of each counts.
#include "lmcrc32.h"
#include "netmessages.h"
#include "tcpclient.h"
#include "tcpsendrecvdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#ifndef MORVIK_UPDATE_SERVER
#error "MORVIK_UPDATE_SERVER must name the morvik-update-server binary"
#endif

namespace {

// Fills the buffer with the top byte of each step of a linear congruential generator from a fixed
// start, so every run serves the same firmware.
QByteArray makeFirmware(int bytes)
{
    QByteArray firmware(bytes, '\0');
    uint32_t x = 0x12345678u;
    for (int i = 0; i < bytes; ++i) {
        x = x * 1664525u + 1013904223u;
        firmware[i] = char(x >> 24);
    }
    return firmware;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The update server on a free port; 0 when it does not listen.
quint16 startServer(QProcess* server, const QString& directory)
{
    // Port 0 asks the server to choose a free port, which the loop below reads back from its
    // standard output.
    server->start(QStringLiteral(MORVIK_UPDATE_SERVER),
                  {"--port", "0", "--log", QDir(directory).filePath("requests.log"), "--exit-after", "600", directory});
    QByteArray line;
    QElapsedTimer clock;
    clock.start();
    // Reads until a full line arrives, ten seconds pass or the server exits; if no matching line
    // comes, the result is 0.
    while (!line.contains('\n') && clock.elapsed() < 10000 && server->state() != QProcess::NotRunning) {
        server->waitForReadyRead(200);
        line += server->readAllStandardOutput();
    }
    const QRegularExpressionMatch m = QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)").match(QString(line));
    return m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
}

// The offer for a disk that says nothing, which the catalogue's one entry fits.
bool inquire(quint16 port, serverresponse_s* offer)
{
    cilentrequest_s request;
    // Zeroing leaves every field but the command empty, which is the disk that says nothing.
    std::memset(&request, 0, sizeof request);
    setRequestCommand(request, kCommandInquiry);
    TcpClient client;
    std::vector<char> reply(65536);
    // length goes in as the buffer size, and the reply's length is read back from it below.
    unsigned int length = unsigned(reply.size());
    if (client.connect_server("127.0.0.1", port) != 0
        || client.sync_send(reinterpret_cast<const char*>(request.bytes), sizeof request.bytes, reply.data(), &length,
                            1)
            != 0)
        return false;
    std::memset(offer, 0, sizeof *offer);
    // A reply longer than the response structure is cut to its size; a shorter one leaves the rest
    // zero.
    std::memcpy(offer->bytes, reply.data(), std::min<size_t>(length, sizeof offer->bytes));
    return responseStatus(*offer) == kStatusAvailable;
}

// Sends `bytes` once to the first client, then ends.
class PlainSender : public QThread
{
public:
    explicit PlainSender(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }
    quint16 listen()
    {
        start();
        // Waits until run() has published its port, or returns 0 when the thread stopped because
        // listen failed.
        while (m_port == 0 && isRunning())
            QThread::msleep(1);
        return m_port;
    }

protected:
    void run() override
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            return;
        m_port = server.serverPort();
        if (!server.waitForNewConnection(10000))
            return;
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        socket->write(m_bytes);
        // Flushes the whole buffer before disconnecting, since this thread has no event loop to
        // write it later.
        while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(10000)) {}
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->waitForDisconnected(10000);
    }

private:
    QByteArray m_bytes;
    // Atomic because run() writes it on the sender thread while listen() polls it on the caller's
    // thread.
    std::atomic<quint16> m_port{0};
};

// Milliseconds for one plain transfer; -1 on failure.
double plainTransfer(const QByteArray& bytes, QByteArray* out)
{
    PlainSender sender(bytes);
    const quint16 port = sender.listen();
    QTcpSocket socket;
    QElapsedTimer clock;
    // The clock starts before connecting, so connection setup counts toward the plain time.
    clock.start();
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10000))
        return -1;
    out->resize(bytes.size());
    qint64 got = 0;
    while (got < bytes.size()) {
        // A ten-second stall ends the loop, and the short count then becomes -1 below.
        if (socket.bytesAvailable() <= 0 && !socket.waitForReadyRead(10000))
            break;
        got += socket.read(out->data() + got, bytes.size() - got);
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    sender.wait();
    return got == bytes.size() ? ms : -1;
}

double netflashTransfer(quint16 port, const serverresponse_s& offer, QByteArray* out)
{
    UpdateServerAddress address;
    address.port = port;
    char name[kFirmwareNameSize];
    // The name, the firmware length and the echo value are taken from the server's offer and
    // handed to the download unchanged.
    std::memcpy(name, offer.inquiry.name, sizeof name);
    const int total = responseFirmwareLength(offer);
    // Zero-filled, so bytes the download leaves unwritten show up in main's comparison with the
    // firmware.
    out->fill('\0', total);
    QElapsedTimer clock;
    clock.start();
    const int rc = TcpSendRecvData(address).SendDealDownloadFw(name, total, short(responseEcho(offer)), out->data());
    const double ms = clock.nsecsElapsed() / 1e6;
    return rc == 0 ? ms : -1;
}

void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Debug and info messages are dropped so they do not mix with the timings on stdout; warnings
    // and worse still reach stderr.
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    // At most 31 MiB, so mib << 20 stays within int; a non-number reads as 0 and is raised to 1.
    const int mib = argc > 1 ? std::max(1, std::min(31, std::atoi(argv[1]))) : 16;
    const int runs = argc > 2 ? std::max(1, std::min(20, std::atoi(argv[2]))) : 3;

    QTemporaryDir dir;
    const QByteArray firmware = makeFirmware(mib << 20);
    if (!dir.isValid() || !writeFile(dir.filePath("firmware.bin"), firmware)
        || !writeFile(dir.filePath("catalogue.conf"), "[bench]\nfile = firmware.bin\nversion = BENCH1\n")) {
        std::fprintf(stderr, "cannot write the firmware files\n");
        return 1;
    }
    QProcess server;
    const quint16 port = startServer(&server, dir.path());
    serverresponse_s offer;
    if (port == 0 || !inquire(port, &offer) || responseFirmwareLength(offer) != firmware.size()) {
        std::fprintf(stderr, "the update server did not offer the firmware\n%s",
                     server.readAllStandardError().constData());
        server.kill();
        server.waitForFinished(5000);
        return 1;
    }
    double bestNet = 1e30;
    double bestPlain = 1e30;
    bool ok = true;
    // Both transfers run within each run, so load on the machine affects them alike; the first
    // failure stops the loop.
    for (int run = 0; run < runs && ok; ++run) {
        QByteArray got;
        const double net = netflashTransfer(port, offer, &got);
        ok = net >= 0 && got == firmware;
        const double plain = ok ? plainTransfer(firmware, &got) : -1;
        ok = ok && plain >= 0 && got == firmware;
        if (ok) {
            bestNet = std::min(bestNet, net);
            bestPlain = std::min(bestPlain, plain);
            std::printf("run %d: netflash %.1f ms, plain TCP %.1f ms\n", run + 1, net, plain);
        }
    }
    server.terminate();
    server.waitForFinished(5000);
    if (!ok) {
        std::fprintf(stderr, "a transfer failed or brought other bytes\n");
        return 1;
    }
    const double mb = double(firmware.size()) / (1 << 20);
    // The chunk count is rounded up: 16 MiB is 16777216 bytes, which gives 512 chunks.
    std::printf("firmware: %d MiB in %d chunks of 32 KiB\n", mib, (firmware.size() + 32767) / 32768);
    std::printf("netflash download: %.1f ms (%.1f MiB/s)\n", bestNet, mb / (bestNet / 1000));
    std::printf("plain TCP:         %.1f ms (%.1f MiB/s)\n", bestPlain, mb / (bestPlain / 1000));
    // A ratio below 1.0 means netflash is slower: plain 40 ms against netflash 80 ms prints 0.500,
    // and 2.00 times as long.
    std::printf("ratio plain/netflash: %.3f (netflash takes %.2f times as long)\n", bestPlain / bestNet,
                bestNet / bestPlain);
    return 0;
}
