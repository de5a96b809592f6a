/*
 * Lets one running copy take a "show" request over a local socket and lets a later start send it.
 * The listening side reads exactly the request's length from each connection, disconnects it and
 * emits showRequested on a match. The sending side retries the connection for a while, writes the
 * request and reports whether it was flushed.
 */
#include "instancechannel.h"

#include <QLocalSocket>
#include <QThread>

namespace {

const QByteArray kShowRequest("show\n");
const int kConnectAttempts = 50;
const int kAttemptPauseMs = 100;
const int kIoTimeoutMs = 1000;

} // namespace

InstanceChannel::InstanceChannel(QObject* parent)
    : QObject(parent)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceChannel::onNewConnection);
}

bool InstanceChannel::listen(const QString& socketPath)
{
    if (socketPath.isEmpty())
        return false;
    QLocalServer::removeServer(socketPath);
    return m_server.listen(socketPath);
}

// Each connection carries one request; anything else is dropped.
void InstanceChannel::onNewConnection()
{
    // Drains every pending connection, since a single newConnection signal can stand for several.
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A request that is still partial waits for the next readyRead; only the first five
            // bytes are compared, and anything after them is dropped with the disconnect.
            if (socket->bytesAvailable() < kShowRequest.size())
                return;
            const QByteArray request = socket->read(kShowRequest.size());
            socket->disconnectFromServer();
            if (request == kShowRequest)
                emit showRequested();
        });
    }
}

bool InstanceChannel::askToShow(const QString& socketPath)
{
    if (socketPath.isEmpty())
        return false;
    // 50 attempts with a 100 ms pause each take at least five seconds, plus up to a second for
    // each failed connect wait.
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(kIoTimeoutMs)) {
            socket.write(kShowRequest);
            const bool sent = socket.waitForBytesWritten(kIoTimeoutMs);
            socket.disconnectFromServer();
            // Returns after the first connection whether or not the write finished; only failed
            // connects are retried.
            return sent;
        }
        QThread::msleep(kAttemptPauseMs);
    }
    return false;
}
