#pragma once

#include "netmessages.h"
#include "updateserveraddress.h"

#include <functional>

class TcpClient;

// The two requests of the update-server conversation: the inquiry, which
// sends the disk's IDENTIFY data and FD page and learns whether newer
// firmware exists, and the chunked download of that firmware. Each inquiry
// and each download uses a connection of its own. Results are 0 or a code of
// neterrors.h.
class TcpSendRecvData
{
public:
    // The server named by the program's configuration.
    TcpSendRecvData();
    explicit TcpSendRecvData(const UpdateServerAddress& address);

    // Copy at most 512 bytes of the disk's IDENTIFY data / FD page to `out`
    // (512 bytes): 0, or -1 when the service returned nothing.
    int GetIdentify(const char* devName, char* out);
    int GetFD(const char* devName, char* out);
    // Fills an inquiry; 17 when IDENTIFY failed, 16 when only the FD page did
    // (the areas the disk did not give stay zero).
    int BuildInqueryData(const char* devName, cilentrequest_s& request);
    int SendDealInquery(char* devName, serverresponse_s& response);
    // Fills a chunk request; `name` holds the 512-byte name of the inquiry
    // response.
    int BuildDownloadFwData(int offset, char* name, int length, cilentrequest_s& request);
    // Downloads `total` bytes into `out`, which has room for them. A chunk
    // that the server refuses or answers short ends the download with an
    // error; `out` then holds no firmware to use.
    int SendDealDownloadFw(char* name, int total, short echo, char* out);
    // Inquiry and download: the firmware goes to `out` (room for `capacity`
    // bytes), its 512-byte name to `name` and its length to *length (0 when
    // the server named no firmware). An inquiry status other than 0 answers
    // NETFLASH_NOTHING_OFFERED (result_codes.h) and downloads nothing. The
    // offer's echo word goes to *echo when given, for further files of the
    // offer.
    int GetUpdateFW(char* devName, char* out, int capacity, char* name, int* length, short* echo = nullptr);

    // Called after each chunk of a download with the bytes received so far
    // and the total, on the downloading thread.
    void setChunkProgress(std::function<void(int received, int total)> progress);

    const UpdateServerAddress& address() const { return m_address; }

private:
    int connectServer(TcpClient& client);
    int exchange(TcpClient& client, const cilentrequest_s& request, int lastRequest, serverresponse_s& response,
                 unsigned int* responseLength, int attempts);

    UpdateServerAddress m_address;
    std::function<void(int, int)> m_chunkProgress;
};
