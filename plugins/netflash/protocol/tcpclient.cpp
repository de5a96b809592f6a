/*
 * Frames requests into packages and reads one reply package back over a blocking QTcpSocket, all
 * on the calling thread. connect_server allocates the two package buffers once and opens the
 * connection. sync_send drops stale bytes, writes the framed package and waits for it to leave;
 * receive then reads the header, exactly the announced length and checks the CRC. The waits share
 * one budget started by startBudget: each wait gets at most the timeout, and all of them together
 * at most the timeout times the attempts. m_held carries the count of package bytes read from fill
 * through receive to sync_send.
 */
#include "tcpclient.h"

#include "neterrors.h"
#include "netpackage.h"
#include "lmcrc32.h"

#include <QDebug>
#include <QThread>

#include <cstring>
#include <new>

namespace {

// Short slices let an interruption request be noticed within about 100 ms, even when the whole
// wait is much longer.
const int kWaitSliceMs = 100;

} // namespace

TcpClient::TcpClient() = default;

TcpClient::~TcpClient()
{
    // Closes the connection at once, discarding unsent bytes, before the buffers are freed.
    abort();
    delete[] m_sendBuffer;
    delete[] m_receiveBuffer;
}

void TcpClient::setWaitTimeout(int milliseconds)
{
    // Zero or negative values are ignored, so the timeout keeps its last valid value (30000 ms
    // until set).
    if (milliseconds > 0)
        m_waitTimeout = milliseconds;
}

void TcpClient::startBudget()
{
    m_clock.start();
}

int TcpClient::remainingBudget() const
{
    // Example: with the 30000 ms timeout and 3 attempts the budget is 90000 ms; 85000 ms in, 5000
    // remain and the next wait gets 5000, while early on each wait is capped at 30000. With no
    // clock started the whole budget counts as left.
    const qint64 budget = qint64(m_waitTimeout) * m_waitAttempts;
    const qint64 left = m_clock.isValid() ? budget - m_clock.elapsed() : budget;
    return left > 0 ? int(qMin<qint64>(left, m_waitTimeout)) : 0;
}

int TcpClient::connect_server(const std::string& host, unsigned int port)
{
    // The buffers are allocated on the first connect and reused on reconnects; nothrow turns a
    // failed allocation into NET_MALLOC_FAILED instead of an exception.
    if (m_sendBuffer == nullptr)
        m_sendBuffer = new (std::nothrow) unsigned char[kPackageBufferSize];
    if (m_receiveBuffer == nullptr)
        m_receiveBuffer = new (std::nothrow) unsigned char[kPackageBufferSize];
    if (m_sendBuffer == nullptr || m_receiveBuffer == nullptr) {
        qWarning() << "malloc net package failed.";
        return NET_MALLOC_FAILED;
    }
    // Drops any earlier connection, so a reconnect starts from a closed socket.
    abort();
    // The socket keeps at most two packages' worth of unread bytes.
    setReadBufferSize(2 * kPackageBufferSize);
    // The port is cast to quint16 below, where a value above 65535 would wrap, so it is refused
    // here.
    if (port == 0 || port > 65535) {
        qWarning() << "connect server failed. socket error str:"
                   << "invalid port" << port;
        return NET_CONNECT_FAILED;
    }
    connectToHost(QString::fromStdString(host), quint16(port), QIODevice::ReadWrite);
    // Connecting gets one plain timeout, not the shared budget of send and receive.
    if (!waitForConnected(m_waitTimeout)) {
        qWarning() << "connect server failed. socket error str:" << errorString();
        abort();
        return NET_CONNECT_FAILED;
    }
    // Requests and replies alternate; none should wait for more to send.
    setSocketOption(QAbstractSocket::LowDelayOption, 1);
    qInfo() << "connect server success";
    return NET_SUCCESS;
}

void TcpClient::disconnect_server()
{
    abort();
}

// Waits up to `milliseconds` in short slices, so that a request to end the
// thread (QThread::requestInterruption) ends the wait soon; false when the
// time ran out, the thread is asked to end or the connection closed.
bool TcpClient::waitSliced(bool forReading, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const QThread* thread = QThread::currentThread();
        const qint64 left = milliseconds - clock.elapsed();
        if (left <= 0 || (thread != nullptr && thread->isInterruptionRequested())
            || state() != QAbstractSocket::ConnectedState)
            return false;
        // Nothing left to write counts as written at once, without waiting for a signal that may
        // never come.
        if (!forReading && bytesToWrite() == 0)
            return true;
        const int slice = int(qMin<qint64>(left, kWaitSliceMs));
        if (forReading ? waitForReadyRead(slice) : waitForBytesWritten(slice))
            return true;
    }
}

int TcpClient::wait_socket_bytes_written()
{
    // Each attempt waits only what the budget still allows, so the attempts together never exceed
    // timeout times attempts.
    for (int attempt = 0; attempt < m_waitAttempts && bytesToWrite() > 0; ++attempt) {
        const int wait = remainingBudget();
        if (wait <= 0 || !waitSliced(false, wait))
            break;
    }
    // The result comes from what is still queued, not from the answer of the last wait.
    return bytesToWrite() > 0 ? NET_SEND_TIMEOUT : NET_SUCCESS;
}

int TcpClient::wait_socket_ready_read()
{
    for (int attempt = 0; attempt < m_waitAttempts; ++attempt) {
        const int wait = remainingBudget();
        if (wait <= 0)
            break;
        if (waitSliced(true, wait))
            return NET_SUCCESS;
        // A closed connection brings nothing more, and an ended thread
        // waits no longer.
        if (state() != QAbstractSocket::ConnectedState || QThread::currentThread()->isInterruptionRequested())
            break;
    }
    return NET_RECEIVE_TIMEOUT;
}

int TcpClient::fill(unsigned int wanted, const char* what, unsigned int counted)
{
    while (m_held < wanted) {
        // Bytes already buffered are read first; the socket is waited on only when it holds
        // nothing.
        if (bytesAvailable() <= 0 && wait_socket_ready_read() != NET_SUCCESS) {
            qWarning() << "wait receive net package timeout. socket error str:" << errorString();
            return NET_RECEIVE_TIMEOUT;
        }
        // At most the missing bytes are asked for, so a read never takes bytes of the next
        // package. A read of 0 just loops to wait again.
        const qint64 n = read(reinterpret_cast<char*>(m_receiveBuffer) + m_held, qint64(wanted - m_held));
        if (n < 0) {
            qWarning() << "wait receive net package timeout. socket error str:" << errorString();
            return NET_RECEIVE_TIMEOUT;
        }
        m_held += unsigned(n);
        qDebug() << what << m_held - counted;
    }
    return NET_SUCCESS;
}

int TcpClient::receive()
{
    // Each package is read into an empty buffer with a fresh budget.
    m_held = 0;
    startBudget();
    if (m_receiveBuffer == nullptr)
        return NET_MALLOC_FAILED;
    int rc = fill(kPackageHeaderSize, "receive header size:", 0);
    if (rc != NET_SUCCESS)
        return rc;
    const PackageHeader header = readPackageHeader(m_receiveBuffer);
    // The announced length is bounded before the body is read, so fill never reads past the limit
    // the header allows.
    if (header.totalLength > kMaxReceivedPackage || header.totalLength < kPackageHeaderSize) {
        qWarning() << "receive header invalid. length:" << header.totalLength;
        return NET_HEADER_INVALID;
    }
    rc = fill(header.totalLength, "receive data size:", kPackageHeaderSize);
    if (rc != NET_SUCCESS)
        return rc;
    // The CRC covers only the body after the header. A package of header length alone has a CRC
    // over zero bytes.
    const uint32_t crc = lm_CRC32(0, m_receiveBuffer + kPackageHeaderSize, header.totalLength - kPackageHeaderSize);
    if (crc != header.checksum) {
        qWarning() << "net package data crc error. crc:" << header.checksum << "->" << crc;
        return NET_CRC_ERROR;
    }
    return NET_SUCCESS;
}

void TcpClient::dropStaleBytes()
{
    // Left over from an exchange that failed half-way; they belong to no
    // request of ours.
    const QByteArray stale = readAll();
    if (!stale.isEmpty())
        qDebug() << "drop stale bytes:" << stale.size();
}

int TcpClient::sync_send(const char* data, unsigned int length, char* reply, unsigned int* replyLength, int lastRequest)
{
    // An oversized payload is refused before anything is dropped or sent.
    if (length > kMaxPackagePayload) {
        qWarning() << "data length more than max length. input length:" << length;
        return NET_DATA_TOO_LONG;
    }
    if (m_sendBuffer == nullptr)
        return NET_MALLOC_FAILED;
    // Dropped before writing, so a late reply to an earlier failed request is not taken as this
    // request's answer.
    dropStaleBytes();
    if (state() != QAbstractSocket::ConnectedState) {
        qWarning() << "send net package failed. socket error str:" << errorString();
        return NET_SEND_FAILED;
    }
    const size_t total = writePackage(m_sendBuffer, kPackageBufferSize, data, length, uint32_t(lastRequest));
    if (write(reinterpret_cast<const char*>(m_sendBuffer), qint64(total)) != qint64(total)) {
        qWarning() << "send net package failed. socket error str:" << errorString();
        return NET_SEND_FAILED;
    }
    // The send wait gets a budget of its own; receive starts another one for the reply.
    startBudget();
    if (wait_socket_bytes_written() != NET_SUCCESS) {
        qWarning() << "wait send net package timeout. socket error str:" << errorString();
        return NET_SEND_TIMEOUT;
    }
    const int rc = receive();
    if (rc != NET_SUCCESS)
        return rc;
    // After a successful receive m_held equals the announced total length, so this is the body
    // length.
    const unsigned int payload = m_held - kPackageHeaderSize;
    if (payload > *replyLength) {
        qWarning() << "buffer insufficient space. length:" << *replyLength << " package length:" << payload;
        return NET_BUFFER_TOO_SMALL;
    }
    // An empty reply copies nothing but still reports length 0.
    if (payload > 0)
        std::memcpy(reply, m_receiveBuffer + kPackageHeaderSize, payload);
    *replyLength = payload;
    return NET_SUCCESS;
}
