// libFuzzer target: the client side of the update-server conversation as the
// plug-in runs it (TcpSendRecvData::GetUpdateFW over the real TcpClient),
// against a server on the loopback interface whose replies are the input.
//
// The input is a list of replies, each
//   byte 0     bit 0: wrap the bytes as a package with the right length and
//              checksum (else sent as they are, and the connection is then
//              closed, since nothing can follow bytes of unknown framing)
//   bytes 1-2  length, little-endian, cut to what is left of the input
//   bytes      the reply
// The server answers every request the client sends with the next reply and
// closes the connection when none is left.
//
// Checked: the result is one of the client's codes; on success the length is
// within the room given, and every firmware byte the client returns is the
// byte the server sent for that offset.
#include "neterrors.h"
#include "netmessages.h"
#include "netpackage.h"
#include "result_codes.h"
#include "tcpsendrecvdata.h"

#include "fuzz_check.h"
#include "quiet_qt.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const int kCapacity = 4 * int(kChunkSize); // room the client is given for firmware

struct Reply {
    bool wrapped = false;
    std::vector<unsigned char> bytes;
};

// A chunk the server answered with a whole, well-formed package.
struct SentChunk {
    uint32_t offset = 0;
    std::vector<unsigned char> payload;
};

class FakeServer
{
public:
    bool start()
    {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0
            || listen(m_listener, 4) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return false;
        m_port = ntohs(address.sin_port);
        std::thread([this] { serve(); }).detach();
        return true;
    }

    unsigned int port() const { return m_port; }

    void load(std::deque<Reply> replies)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies = std::move(replies);
        m_sent.clear();
    }

    // Waits until the server is back at accept(): the client has closed its
    // connections, so nothing of this input is still being served.
    std::vector<SentChunk> finish()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idleChanged.wait(lock, [this] { return !m_busy; });
        m_replies.clear();
        return m_sent;
    }

private:
    void serve()
    {
        for (;;) {
            const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            setBusy(true);
            const int one = 1;
            setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            while (answerOne(connection)) {}
            close(connection);
            setBusy(false);
        }
    }

    void setBusy(bool busy)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_busy = busy;
        m_idleChanged.notify_all();
    }

    static bool readAll(int fd, unsigned char* out, size_t length)
    {
        while (length > 0) {
            const ssize_t n = read(fd, out, length);
            if (n < 0 && errno == EINTR) // libFuzzer's timer signal
                continue;
            if (n <= 0)
                return false;
            out += n;
            length -= size_t(n);
        }
        return true;
    }

    static bool writeAll(int fd, const unsigned char* bytes, size_t length)
    {
        while (length > 0) {
            const ssize_t n = send(fd, bytes, length, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            bytes += n;
            length -= size_t(n);
        }
        return true;
    }

    // Reads one request and answers it; false when the connection ends.
    bool answerOne(int fd)
    {
        std::vector<unsigned char> request(kPackageBufferSize);
        if (!readAll(fd, request.data(), kPackageHeaderSize))
            return false;
        const PackageHeader header = readPackageHeader(request.data());
        // The client only sends requests it framed itself.
        FUZZ_CHECK(header.totalLength == kPackageHeaderSize + sizeof(cilentrequest_s));
        if (!readAll(fd, request.data() + kPackageHeaderSize, sizeof(cilentrequest_s)))
            return false;
        cilentrequest_s parsed;
        std::memcpy(parsed.bytes, request.data() + kPackageHeaderSize, sizeof parsed.bytes);

        Reply reply;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_replies.empty())
                return false;
            reply = std::move(m_replies.front());
            m_replies.pop_front();
        }
        if (!reply.wrapped) {
            writeAll(fd, reply.bytes.data(), reply.bytes.size());
            return false;
        }
        std::vector<unsigned char> package(kPackageHeaderSize + reply.bytes.size());
        writePackage(package.data(), package.size(), reply.bytes.data(), reply.bytes.size(), 0);
        if (requestCommand(parsed) == kCommandChunk) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sent.push_back({chunkOffset(parsed), reply.bytes});
        }
        return writeAll(fd, package.data(), package.size());
    }

    int m_listener = -1;
    unsigned int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_idleChanged;
    bool m_busy = false;
    std::deque<Reply> m_replies;
    std::vector<SentChunk> m_sent;
};

// Live for the whole run.
QCoreApplication* g_application = nullptr;
FakeServer* g_server = nullptr;

std::deque<Reply> splitReplies(const uint8_t* data, size_t size)
{
    std::deque<Reply> replies;
    size_t at = 0;
    while (at + 3 <= size) {
        Reply reply;
        reply.wrapped = (data[at] & 1) != 0;
        size_t length = size_t(data[at + 1]) | size_t(data[at + 2]) << 8;
        at += 3;
        length = std::min(length, size - at);
        // A wrapped reply must fit one package, as the server would send it.
        if (reply.wrapped)
            length = std::min<size_t>(length, kMaxPackagePayload);
        reply.bytes.assign(data + at, data + at + length);
        at += length;
        replies.push_back(std::move(reply));
    }
    return replies;
}

bool knownCode(int rc)
{
    switch (rc) {
    case NET_SUCCESS:
    case NET_CONNECT_FAILED:
    case NET_SEND_FAILED:
    case NET_SEND_TIMEOUT:
    case NET_RECEIVE_TIMEOUT:
    case NET_HEADER_INVALID:
    case NET_CRC_ERROR:
    case NET_BUFFER_TOO_SMALL:
    case NET_FW_LENGTH_ERROR:
    case NET_CHUNK_REFUSED:
    case NET_CHUNK_SHORT:
    case NETFLASH_NOTHING_OFFERED: // the second inquiry offers nothing
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // No system bus: the inquiry goes out without the disk's IDENTIFY data.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/morvik-fuzz-bus", 1);
    quietQtMessages();
    g_application = new QCoreApplication(*argc, *argv);
    g_server = new FakeServer;
    FUZZ_CHECK(g_server->start());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_server->load(splitReplies(data, size));
    UpdateServerAddress address;
    address.port = g_server->port();
    // Replies that announce more than they hold end only when the server
    // closes; a short wait keeps a stalled read from slowing the run.
    address.waitTimeoutMs = 2000;
    TcpSendRecvData conversation(address);

    std::vector<char> firmware(kCapacity, '\x5A');
    std::vector<char> name(kFirmwareNameSize + 1, '\0');
    int length = -1;
    char device[] = "/dev/sda";
    const int rc = conversation.GetUpdateFW(device, firmware.data(), kCapacity, name.data(), &length);
    const std::vector<SentChunk> sent = g_server->finish();

    FUZZ_CHECK(knownCode(rc));
    FUZZ_CHECK(rc == NET_SUCCESS || length == 0);
    FUZZ_CHECK(length >= 0 && length <= kCapacity);
    FUZZ_CHECK(name[kFirmwareNameSize] == '\0');
    if (rc != NET_SUCCESS || length == 0)
        return 0;
    // Every byte returned came from a chunk the server sent for its offset.
    std::vector<bool> covered(size_t(length), false);
    for (const SentChunk& chunk : sent) {
        for (size_t i = kChunkResponseHeader; i < chunk.payload.size(); ++i) {
            const size_t at = chunk.offset + (i - kChunkResponseHeader);
            if (at >= size_t(length))
                break;
            FUZZ_CHECK(firmware[at] == char(chunk.payload[i]));
            covered[at] = true;
        }
    }
    for (bool byte : covered)
        FUZZ_CHECK(byte);
    return 0;
}
