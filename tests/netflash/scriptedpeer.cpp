/*
 * A scripted TCP server on its own thread stands in for the update server. listen() starts the
 * thread and waits up to 5 s for it to bind a free loopback port; run() accepts connections one
 * after another for up to 60 s, and serve() reads length-prefixed packages and hands each, with
 * its running index, to the script, whose reply decides what is written back. Requests are stored
 * under a mutex so the test thread can read them through requests() while the peer runs.
 */
#include "scriptedpeer.h"

#include "netmessages.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstring>

namespace {

// Caps the thread at 60 s even if stop() is never called.
const int kLifetimeMs = 60000;
// Every wait returns within 20 ms, so the stop flag is noticed promptly.
const int kPollMs = 20;
// Requests are at most one full package.
const uint32_t kLargestRequest = kPackageBufferSize;

} // namespace

QByteArray peerPackage(const QByteArray& payload, uint32_t lastRequest)
{
    QByteArray out(payload.size() + int(kPackageHeaderSize), '\0');
    writePackage(reinterpret_cast<unsigned char*>(out.data()), size_t(out.size()), payload.constData(),
                 size_t(payload.size()), lastRequest);
    return out;
}

QByteArray inquiryReply(int32_t status, const QByteArray& name, const QByteArray& version, int32_t length,
                        uint16_t echo)
{
    serverresponse_s response;
    std::memset(&response, 0, sizeof response);
    setInquiryResponse(response, status, name.toStdString(), version.toStdString(), length, echo);
    return QByteArray(reinterpret_cast<const char*>(response.bytes), int(kInquiryResponseLength));
}

QByteArray chunkReply(int32_t status, const QByteArray& data)
{
    // A little-endian 32-bit status followed by the data; status 0 with 10 data bytes gives 14
    // bytes.
    QByteArray out(4, '\0');
    writeLe32(reinterpret_cast<unsigned char*>(out.data()), uint32_t(status));
    return out + data;
}

ScriptedPeer::ScriptedPeer(PeerScript script)
    : m_script(std::move(script))
{
}

ScriptedPeer::~ScriptedPeer()
{
    stop();
}

void ScriptedPeer::stop()
{
    // Sets the flag, then joins the thread; the destructor goes through here, so the thread ends
    // before the members go.
    m_stop = true;
    wait();
}

bool ScriptedPeer::stopping() const
{
    return m_stop;
}

bool ScriptedPeer::listen()
{
    start();
    QElapsedTimer clock;
    clock.start();
    // Gives up if the thread has already ended, meaning the bind failed, or after 5 s.
    while (!m_listening && isRunning() && clock.elapsed() < 5000)
        QThread::msleep(5);
    return m_listening && m_port != 0;
}

QList<PeerRequest> ScriptedPeer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void ScriptedPeer::run()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return;
    m_port = server.serverPort();
    m_listening = true;
    QElapsedTimer clock;
    clock.start();
    while (!stopping() && clock.elapsed() < kLifetimeMs) {
        if (!server.waitForNewConnection(kPollMs))
            continue;
        // Connections are served one at a time: a second client waits until serve() returns for
        // the first.
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            // Counted before serving, so requests carry the 1-based number of their connection.
            ++m_connections;
            serve(*socket);
            socket->abort();
            delete socket;
        }
    }
}

bool ScriptedPeer::readRequest(QTcpSocket& socket, PeerRequest* out)
{
    QByteArray bytes;
    uint32_t total = kPackageHeaderSize;
    // Reads the header first, then takes the package's total length, header included, from its
    // first 4 bytes and reads up to that; a length below the header size or above one package
    // drops the connection.
    while (uint32_t(bytes.size()) < total) {
        if (socket.bytesAvailable() <= 0) {
            if (stopping() || socket.state() != QAbstractSocket::ConnectedState)
                return false;
            socket.waitForReadyRead(kPollMs);
            continue;
        }
        // Reads no more than the rest of this package, so bytes of the next request stay in the
        // socket.
        bytes += socket.read(qint64(total) - bytes.size());
        if (total == kPackageHeaderSize && bytes.size() == int(kPackageHeaderSize)) {
            total = readLe32(reinterpret_cast<const unsigned char*>(bytes.constData()));
            if (total < kPackageHeaderSize || total > kLargestRequest)
                return false;
        }
    }
    out->header = readPackageHeader(reinterpret_cast<const unsigned char*>(bytes.constData()));
    out->payload = bytes.mid(int(kPackageHeaderSize));
    out->connection = m_connections;
    return true;
}

void ScriptedPeer::serve(QTcpSocket& socket)
{
    bool silent = false;
    PeerRequest request;
    while (readRequest(socket, &request)) {
        // After a Silence reply, further requests are read and dropped without being recorded
        // until the client goes away.
        if (silent)
            continue;
        int index = 0;
        {
            QMutexLocker lock(&m_mutex);
            index = m_requests.size();
            m_requests << request;
        }
        const PeerReply reply = m_script(request, index);
        switch (reply.kind) {
        case PeerReply::Silence:
            silent = true;
            break;
        case PeerReply::SendInPieces: {
            // E.g. 100 bytes give step 34 and pieces of 34, 34 and 32, each followed by a 30 ms
            // pause, so the client sees partial reads.
            const int step = reply.bytes.size() / 3 + 1;
            for (int at = 0; at < reply.bytes.size(); at += step) {
                socket.write(reply.bytes.mid(at, step));
                socket.waitForBytesWritten(1000);
                QThread::msleep(30);
            }
            break;
        }
        case PeerReply::Send:
        case PeerReply::SendThenClose:
            socket.write(reply.bytes);
            // Flushes everything before a possible close, so the whole reply leaves before the
            // disconnect.
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(1000)) {}
            if (reply.kind == PeerReply::SendThenClose) {
                socket.disconnectFromHost();
                if (socket.state() != QAbstractSocket::UnconnectedState)
                    socket.waitForDisconnected(1000);
                return;
            }
            break;
        }
    }
}
