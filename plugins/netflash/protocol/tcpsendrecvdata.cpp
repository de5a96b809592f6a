/*
 * Carries the update-server conversation over TcpClient: an inquiry carrying the disk's IDENTIFY
 * and FD data, then a chunked download of the offered firmware. GetUpdateFW runs SendDealInquery,
 * checks the offer's status, length and name, then calls SendDealDownloadFw with the offer's name
 * and echo word. Each of those opens its own TcpClient through connectServer, which applies the
 * configured wait timeout. Requests go through exchange, which retries and copies the reply into a
 * zeroed response. The callback set by setChunkProgress is called after each chunk.
 */
#include "tcpsendrecvdata.h"

#include "diskinterface.h"
#include "neterrors.h"
#include "netpackage.h"
#include "result_codes.h"
#include "tcpclient.h"

#include <QByteArray>
#include <QDebug>
#include <QString>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Tries for connecting, for the inquiry and for each chunk; the last failure is returned.
const int kConnectAttempts = 2;
const int kInquiryAttempts = 2;
const int kChunkAttempts = 3;

int copySector(const QByteArray& data, char* out)
{
    // Empty data means the disk service returned nothing.
    if (data.isEmpty())
        return -1;
    // At most one sector is copied; shorter data leaves the rest of `out` as it was, which is zero
    // inside a request built by BuildInqueryData.
    std::memcpy(out, data.constData(), size_t(qMin(data.size(), int(kSectorBytes))));
    return 0;
}

} // namespace

TcpSendRecvData::TcpSendRecvData()
    : m_address(readUpdateServerAddress())
{
}

TcpSendRecvData::TcpSendRecvData(const UpdateServerAddress& address)
    : m_address(address)
{
}

void TcpSendRecvData::setChunkProgress(std::function<void(int, int)> progress)
{
    m_chunkProgress = std::move(progress);
}

int TcpSendRecvData::GetIdentify(const char* devName, char* out)
{
    return copySector(DiskInterface::GetInstance()->getIdentify(QString::fromUtf8(devName), 0), out);
}

int TcpSendRecvData::GetFD(const char* devName, char* out)
{
    return copySector(DiskInterface::GetInstance()->getFd(QString::fromUtf8(devName), 0), out);
}

int TcpSendRecvData::BuildInqueryData(const char* devName, cilentrequest_s& request)
{
    // Zeroed first, so areas the disk does not give stay zero.
    std::memset(&request, 0, sizeof request);
    setRequestCommand(request, kCommandInquiry);
    // IDENTIFY is asked first; when it fails the function returns before the FD page is asked for.
    if (GetIdentify(devName, reinterpret_cast<char*>(request.inquiry.identify)) != 0) {
        qDebug() << "send identify cmd failed";
        return NET_IDENTIFY_FAILED;
    }
    if (GetFD(devName, reinterpret_cast<char*>(request.inquiry.fd)) != 0) {
        qDebug() << "send fd cmd failed";
        return NET_FD_FAILED;
    }
    return NET_SUCCESS;
}

int TcpSendRecvData::connectServer(TcpClient& client)
{
    client.setWaitTimeout(m_address.waitTimeoutMs);
    int rc = NET_CONNECT_FAILED;
    // connect_server closes a failed connection itself, so each try starts fresh.
    for (int attempt = 0; attempt < kConnectAttempts && rc != NET_SUCCESS; ++attempt)
        rc = client.connect_server(m_address.host.toStdString(), m_address.port);
    return rc;
}

// Sends one request and receives the reply's payload into `response` (the
// rest of it zero), up to `attempts` times.
int TcpSendRecvData::exchange(TcpClient& client, const cilentrequest_s& request, int lastRequest,
                              serverresponse_s& response, unsigned int* responseLength, int attempts)
{
    std::vector<char> reply(kMaxPackagePayload);
    int rc = NET_SEND_FAILED;
    unsigned int length = 0;
    for (int attempt = 0; attempt < attempts && rc != NET_SUCCESS; ++attempt) {
        // The room is reset before each try, because sync_send overwrites it with the payload
        // length.
        length = unsigned(reply.size());
        rc = client.sync_send(reinterpret_cast<const char*>(request.bytes), sizeof request.bytes, reply.data(), &length,
                              lastRequest);
    }
    if (rc != NET_SUCCESS)
        return rc;
    std::memset(&response, 0, sizeof response);
    *responseLength = qMin<unsigned int>(length, sizeof response.bytes);
    std::memcpy(response.bytes, reply.data(), *responseLength);
    return NET_SUCCESS;
}

int TcpSendRecvData::SendDealInquery(char* devName, serverresponse_s& response)
{
    cilentrequest_s request;
    if (BuildInqueryData(devName, request) == NET_FD_FAILED)
        qWarning() << "Get FD buf error" << NET_FD_FAILED;
    TcpClient client;
    int rc = connectServer(client);
    if (rc != NET_SUCCESS) {
        qWarning() << "Connect server failed:" << rc;
        return rc;
    }
    unsigned int length = 0;
    // The inquiry is the only request on its connection, so it carries the last-request flag.
    rc = exchange(client, request, 1, response, &length, kInquiryAttempts);
    if (rc != NET_SUCCESS) {
        qWarning() << "Request data failed:" << rc;
        return rc;
    }
    return NET_SUCCESS;
}

int TcpSendRecvData::BuildDownloadFwData(int offset, char* name, int length, cilentrequest_s& request)
{
    std::memset(&request, 0, sizeof request);
    setRequestCommand(request, kCommandChunk);
    // The name is copied up to its first zero or the field size, whichever comes first.
    const size_t nameLength = strnlen(name, kFirmwareNameSize);
    std::memcpy(request.chunk.name, name, nameLength);
    // The echo word is set by the caller with setChunkFields.
    setChunkFields(request, uint32_t(offset), uint32_t(length), 0);
    return NET_SUCCESS;
}

int TcpSendRecvData::SendDealDownloadFw(char* name, int total, short echo, char* out)
{
    TcpClient client;
    int rc = connectServer(client);
    if (rc != NET_SUCCESS) {
        qWarning() << "Connect server failed" << rc;
        return rc;
    }
    // A total of 0 sends no chunk and answers success.
    if (total < 0 || total > kMaxFirmwareLength) {
        qWarning() << "Fw length error" << total;
        return NET_FW_LENGTH_ERROR;
    }
    // One response on the heap is reused for every chunk.
    const std::unique_ptr<serverresponse_s> response(new serverresponse_s);
    int offset = 0;
    while (offset < total) {
        const int remaining = total - offset;
        // Every chunk is full but the last; a total of two and a half chunks gives two full chunks
        // and a half one.
        const int length = qMin(remaining, int(kChunkSize));
        cilentrequest_s request;
        BuildDownloadFwData(offset, name, length, request);
        setChunkFields(request, uint32_t(offset), uint32_t(length), uint16_t(echo));
        unsigned int received = 0;
        // Only the chunk that reaches the end carries the last-request flag.
        rc = exchange(client, request, remaining <= int(kChunkSize) ? 1 : 0, *response, &received, kChunkAttempts);
        // A status other than available is NET_CHUNK_REFUSED; downloadSignature reads that code as
        // the server having no signature.
        if (rc == NET_SUCCESS && responseStatus(*response) != kStatusAvailable) {
            qWarning() << "chunk refused by the server. offset:" << offset << "status:" << responseStatus(*response);
            rc = NET_CHUNK_REFUSED;
        } else if (rc == NET_SUCCESS && received < kChunkResponseHeader + unsigned(length)) {
            qWarning() << "chunk shorter than asked. offset:" << offset << "length:" << length
                       << "received:" << received;
            rc = NET_CHUNK_SHORT;
        }
        if (rc == NET_SUCCESS) {
            qDebug() << "the total download size:%d, the request len %d" << offset << length;
            // Each chunk lands at its offset, so `out` must have room for the whole total.
            std::memcpy(out + offset, response->chunk.data, size_t(length));
        }
        if (rc != NET_SUCCESS) {
            qWarning() << "Net download fw failed" << rc;
            return rc;
        }
        offset += length;
        // The callback gets the bytes received so far, ending with offset equal to total.
        if (m_chunkProgress)
            m_chunkProgress(offset, total);
    }
    return NET_SUCCESS;
}

int TcpSendRecvData::GetUpdateFW(char* devName, char* out, int capacity, char* name, int* length, short* echo)
{
    *length = 0;
    const std::unique_ptr<serverresponse_s> response(new serverresponse_s);
    int rc = SendDealInquery(devName, *response);
    if (rc != NET_SUCCESS) {
        qWarning() << "Send Deal Inquery failed:" << rc;
        return rc;
    }
    // The name is copied before the status check, so the caller gets it even when nothing is
    // offered.
    std::memcpy(name, response->inquiry.name, kFirmwareNameSize);
    // Checked as the first inquiry was: only an offer is downloaded.
    if (responseStatus(*response) != kStatusAvailable) {
        qWarning() << "Inquery status:" << responseStatus(*response);
        return NETFLASH_NOTHING_OFFERED;
    }
    const int total = responseFirmwareLength(*response);
    const short offerEcho = short(responseEcho(*response));
    // The echo is handed out before the length check, so a caller has it even when the length is
    // refused.
    if (echo != nullptr)
        *echo = offerEcho;
    // The offered length must lie between 1 and the firmware maximum and fit the caller's buffer.
    if (total < 1 || total > kMaxFirmwareLength || total > capacity) {
        qWarning() << "Fw length error" << total;
        return NET_FW_LENGTH_ERROR;
    }
    // An offer with an empty name answers success with *length 0 and downloads nothing.
    if (strnlen(name, kFirmwareNameSize) == 0)
        return NET_SUCCESS;
    rc = SendDealDownloadFw(name, total, offerEcho, out);
    if (rc != NET_SUCCESS) {
        qWarning() << "Send Deal DownloadFw failed:" << rc;
        return rc;
    }
    *length = total;
    return NET_SUCCESS;
}
