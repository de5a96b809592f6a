/*
 * Handles one client connection. Socket bytes collect in m_package until a whole request package
 * (header plus one cilentrequest_s) is present; its length and CRC are then checked, and the
 * request goes to answerInquiry or answerChunk. Each answer passes through sendPayload, which
 * wraps it in a package and applies whatever fault the FaultState hands out. That FaultState and
 * the RequestLog are shared by every session of one server, so a fault spent on one connection is
 * gone for later ones. A malformed package, an unknown command or the idle timeout aborts the
 * socket.
 */
#include "serversession.h"

#include "catalogue.h"
#include "diskidentity.h"
#include "lmcrc32.h"
#include "netpackage.h"
#include "requestlog.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>

#include <cstring>
#include <limits>

namespace {

// A request package is always the header plus exactly one cilentrequest_s; any other total length
// is refused.
const int kRequestPackage = int(kPackageHeaderSize + sizeof(cilentrequest_s));
// The status word written over the real one by the Status fault.
const int32_t kFaultStatus = 1;

// Renders the inquiry's fd block for the log: "none" when all kSectorBytes bytes are zero,
// otherwise the hex of its first 16 bytes.
QString fdText(const unsigned char* fd)
{
    bool empty = true;
    for (unsigned int i = 0; i < kSectorBytes && empty; ++i)
        empty = fd[i] == 0;
    if (empty)
        return QStringLiteral("none");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(fd), 16).toHex());
}

QString quoted(const QString& text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

// The session is a QObject child of the socket, so the socket's deleteLater on disconnect deletes
// the session too. The idle timer starts here and is restarted by each complete request.
ServerSession::ServerSession(QTcpSocket* socket, const Catalogue& catalogue, FaultState& faults, RequestLog& log)
    : QObject(socket)
    , m_socket(socket)
    , m_catalogue(catalogue)
    , m_faults(faults)
    , m_log(log)
{
    m_peer = QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
    // Turns off delaying of small writes, so each short response is sent at once instead of being
    // held back to combine with later data.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &ServerSession::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    m_idle.setSingleShot(true);
    m_idle.setInterval(kIdleMs);
    connect(&m_idle, &QTimer::timeout, this, &ServerSession::onIdle);
    m_idle.start();
}

void ServerSession::onIdle()
{
    m_log.write(QStringLiteral("idle connection from %1 closed").arg(m_peer));
    // abort drops the connection immediately, discarding any unsent data.
    m_socket->abort();
}

void ServerSession::refuse(const QString& reason)
{
    m_log.write(QStringLiteral("refused from %1: %2").arg(m_peer, reason));
    m_socket->abort();
}

void ServerSession::onReadyRead()
{
    // Loops while connected and bytes remain, so several requests arriving in one readyRead are
    // all answered; it stops once an answer has closed the socket.
    while (m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesAvailable() > 0) {
        // After a Silence fault the session reads and discards all further input and never answers
        // again on this connection.
        if (m_silent) {
            m_socket->readAll();
            return;
        }
        if (!readPackage())
            return;
    }
}

bool ServerSession::readPackage()
{
    // Reads only up to the header first and then up to the end of the request, so bytes of a
    // following package stay in the socket for the next pass. Example: with 3 bytes held it asks
    // for kPackageHeaderSize - 3; once the header is complete it asks for the rest of
    // kRequestPackage.
    const int wanted = m_package.size() < int(kPackageHeaderSize) ? int(kPackageHeaderSize) : kRequestPackage;
    m_package += m_socket->read(wanted - m_package.size());
    if (m_package.size() < int(kPackageHeaderSize))
        return true;
    const PackageHeader header = readPackageHeader(reinterpret_cast<const unsigned char*>(m_package.constData()));
    // The length is checked as soon as the header is in, before the payload arrives, so a wrong
    // length never makes the session wait for or buffer more bytes.
    if (header.totalLength != uint32_t(kRequestPackage)) {
        refuse(QStringLiteral("package of %1 bytes; a request has %2").arg(header.totalLength).arg(kRequestPackage));
        return false;
    }
    if (m_package.size() < kRequestPackage)
        return true;
    const unsigned char* payload = reinterpret_cast<const unsigned char*>(m_package.constData()) + kPackageHeaderSize;
    // The checksum covers the payload only, with the CRC started from 0.
    const uint32_t crc = lm_CRC32(0, payload, sizeof(cilentrequest_s));
    if (crc != header.checksum) {
        refuse(QStringLiteral("checksum 0x%1, payload gives 0x%2")
                   .arg(header.checksum, 8, 16, QLatin1Char('0'))
                   .arg(crc, 8, 16, QLatin1Char('0')));
        return false;
    }
    cilentrequest_s request;
    std::memcpy(request.bytes, payload, sizeof request.bytes);
    // Cleared before answering, so the next package always starts from an empty buffer.
    m_package.clear();
    // Only a complete, valid request counts as activity; partial bytes do not restart the idle
    // timer.
    m_idle.start();
    handleRequest(request, header.lastRequest);
    // False when answering ended the connection (a refusal or a Drop fault), which stops the read
    // loop.
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void ServerSession::handleRequest(const cilentrequest_s& request, uint32_t lastRequest)
{
    const uint32_t command = requestCommand(request);
    if (command == kCommandInquiry)
        answerInquiry(request);
    else if (command == kCommandChunk)
        answerChunk(request, lastRequest);
    else
        refuse(QStringLiteral("unknown command %1").arg(command));
}

void ServerSession::answerInquiry(const cilentrequest_s& request)
{
    // The disk is decoded from its IDENTIFY data and the catalogue picks the entry; null means
    // nothing applies, and the answer is then kStatusNoNewer.
    const DiskIdentity disk = decodeIdentify(request.inquiry.identify);
    const FirmwareEntry* entry = m_catalogue.select(disk);
    serverresponse_s response;
    std::memset(&response, 0, sizeof response);
    QString outcome;
    if (entry != nullptr) {
        // An inquiry fault is taken only when there is an entry to offer; HugeLength announces the
        // largest int32_t as the file length instead of the real size.
        const FaultKind fault = m_faults.takeForInquiry();
        const int32_t length =
            fault == FaultKind::HugeLength ? std::numeric_limits<int32_t>::max() : int32_t(entry->size);
        setInquiryResponse(response, kStatusAvailable, entry->file.toStdString(), entry->version.toStdString(), length,
                           entry->echo);
        outcome = QStringLiteral("status 0 file %1 version %2 length %3 echo 0x%4")
                      .arg(quoted(entry->file), quoted(entry->version))
                      .arg(length)
                      .arg(entry->echo, 4, 16, QLatin1Char('0'));
        if (fault != FaultKind::None)
            outcome += QStringLiteral(" fault ") + faultName(fault);
    } else {
        setResponseStatus(response, kStatusNoNewer);
        outcome = QStringLiteral("status %1 (nothing newer)").arg(kStatusNoNewer);
    }
    m_log.write(QStringLiteral("inquiry from %1 model %2 serial %3 firmware %4 marker %5 fd %6 -> %7")
                    .arg(m_peer, quoted(disk.model), quoted(disk.serial), quoted(disk.firmware),
                         quoted(disk.productMarker), fdText(request.inquiry.fd), outcome));
    // The inquiry answer always goes out with FaultKind::None and at the fixed
    // kInquiryResponseLength; only its announced length can be faulted.
    sendPayload(QByteArray(reinterpret_cast<const char*>(response.bytes), kInquiryResponseLength), FaultKind::None);
}

void ServerSession::answerChunk(const cilentrequest_s& request, uint32_t lastRequest)
{
    const QString name = QString::fromStdString(chunkName(request));
    const uint32_t offset = chunkOffset(request);
    const uint32_t length = chunkLength(request);
    const uint16_t echo = chunkEcho(request);
    const FirmwareEntry* entry = m_catalogue.byName(name);
    // A signature file is served from memory, with its firmware's echo word.
    const FirmwareEntry* signedEntry = entry == nullptr ? m_catalogue.bySignatureName(name) : nullptr;
    const FirmwareEntry* served = entry != nullptr ? entry : signedEntry;
    // Size bounds the range check: the file size for firmware, the signature's length for a
    // signature file, and 0 for an unknown name.
    const qint64 size = entry != nullptr ? entry->size : signedEntry != nullptr ? signedEntry->signature.size() : 0;
    int32_t status = kStatusAvailable;
    QByteArray data;
    // Checks run in order: known name, matching echo word, then a range that is non-empty, at most
    // kChunkSize and inside size. The 64-bit sum keeps offset + length from wrapping; offset 99000
    // with length 2000 on a 100000-byte file gives 101000, so kStatusOutOfRange.
    if (served == nullptr)
        status = kStatusUnknownFirmware;
    else if (echo != served->echo)
        status = kStatusWrongEcho;
    else if (length == 0 || length > kChunkSize || quint64(offset) + length > quint64(size))
        status = kStatusOutOfRange;
    else if (signedEntry != nullptr)
        data = signedEntry->signature.mid(int(offset), int(length));
    else {
        // The file is opened afresh for each request; any read shorter than length, including a
        // failed open or seek, gives kStatusUnreadable.
        QFile file(entry->path);
        if (file.open(QIODevice::ReadOnly) && file.seek(offset))
            data = file.read(length);
        if (data.size() != int(length))
            status = kStatusUnreadable;
    }
    // Faults hit the firmware's own chunks only.
    const FaultKind fault = status == kStatusAvailable && entry != nullptr
        ? m_faults.takeForChunk(int(offset / kChunkSize) + 1)
        : FaultKind::None;
    // Faulted chunks are counted from 1 by offset: offset 0 is chunk 1, an offset of one
    // kChunkSize is chunk 2. The log records the request as received, plus the fault taken.
    QString line = QStringLiteral("chunk from %1 file %2 offset %3 length %4 last %5 echo 0x%6 -> status %7")
                       .arg(m_peer, quoted(name))
                       .arg(offset)
                       .arg(length)
                       .arg(lastRequest)
                       .arg(echo, 4, 16, QLatin1Char('0'))
                       .arg(status);
    if (fault != FaultKind::None)
        line += QStringLiteral(" fault ") + faultName(fault);
    m_log.write(line);
    // A chunk answer is a kChunkResponseHeader-sized header whose first 32 bits hold the
    // little-endian status; data follows only with kStatusAvailable, so refusals carry the header
    // alone.
    QByteArray payload(int(kChunkResponseHeader), '\0');
    writeLe32(reinterpret_cast<unsigned char*>(payload.data()), uint32_t(status));
    if (status == kStatusAvailable)
        payload += data;
    sendPayload(payload, fault);
}

void ServerSession::sendPayload(const QByteArray& payload, FaultKind fault)
{
    QByteArray body = payload;
    // Short keeps the whole header and half the data, rounded down: 1001 data bytes keep 500.
    if (fault == FaultKind::Short)
        body.truncate(int(kChunkResponseHeader) + (body.size() - int(kChunkResponseHeader)) / 2);
    // Status overwrites the status word while leaving any data attached, so the client sees
    // kFaultStatus.
    if (fault == FaultKind::Status)
        writeLe32(reinterpret_cast<unsigned char*>(body.data()), uint32_t(kFaultStatus));
    QByteArray package(int(kPackageHeaderSize) + body.size(), '\0');
    unsigned char* out = reinterpret_cast<unsigned char*>(package.data());
    // writePackage fills the header from the body; the faults below then alter the finished
    // package.
    writePackage(out, size_t(package.size()), body.constData(), size_t(body.size()), 0);
    switch (fault) {
    case FaultKind::Checksum:
        // Checksum inverts every bit of the 32-bit header field at byte 4, so it can never match
        // the payload.
        writeLe32(out + 4, ~readLe32(out + 4));
        break;
    case FaultKind::Oversize:
        // Oversize claims a total length one past kMaxReceivedPackage and sends the header alone.
        writeLe32(out, kMaxReceivedPackage + 1);
        package.truncate(int(kPackageHeaderSize));
        break;
    case FaultKind::Drop:
        // Drop sends the first half of the package, then closes the connection.
        m_socket->write(package.left(package.size() / 2));
        m_socket->disconnectFromHost();
        return;
    case FaultKind::Silence:
        // Silence sends nothing now and makes the session swallow all later input.
        m_silent = true;
        return;
    default:
        break;
    }
    m_socket->write(package);
}
