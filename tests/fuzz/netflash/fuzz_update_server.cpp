// libFuzzer target: the update server's request reader (morvik-update-server's
// sessions, catalogue lookup and IDENTIFY decoding), fed the input as the
// bytes a client sends on one connection. The server runs in this process on
// a thread of its own, on the loopback interface, with a catalogue of one
// firmware file.
//
// The input is a list of pieces, each
//   byte 0     bit 0: wrap the bytes as a package with the right length and
//              checksum (else sent as they are)
//              bit 1: make the bytes a whole request payload first (cut or
//              padded with zeros to 1,028 bytes)
//              bit 2: with bit 1, put the catalogue's file name and echo word
//              in the chunk request fields
//   bytes 1-2  length, little-endian, cut to what is left of the input
//   bytes      the piece
//
// Checked against a model of the framing: the server answers every complete
// well-formed request in order with one well-formed package, an inquiry with
// status 0 or 19, a chunk with a refusal status or exactly the file's bytes
// asked for, and closes the connection at the first malformed package.
#include "catalogue.h"
#include "faultplan.h"
#include "lmcrc32.h"
#include "netmessages.h"
#include "netpackage.h"
#include "requestlog.h"
#include "serversession.h"
#include "updateserver.h"

#include "fuzz_check.h"
#include "quiet_qt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <vector>

namespace {

const char kFirmwareFile[] = "R420E_VT130.sfb";
const int kFirmwareSize = 40000;
const uint32_t kRequestPackage = kPackageHeaderSize + sizeof(cilentrequest_s);
const int kReadTimeoutMs = 5000;

struct ServerInfo {
    quint16 port = 0;
    uint16_t echo = 0;
};

// Owns the catalogue, log and server on its own thread's event loop.
class ServerThread : public QThread
{
public:
    explicit ServerThread(const QString& directory)
        : m_directory(directory)
    {
    }

    std::promise<ServerInfo> ready;

protected:
    void run() override
    {
        Catalogue catalogue;
        RequestLog log;
        QString error;
        ServerInfo info;
        if (catalogue.load(m_directory, &error) && log.open(QStringLiteral("/dev/null"), &error)
            && catalogue.entries().size() == 1) {
            UpdateServer server(catalogue, FaultPlan(), log);
            if (server.listen(QHostAddress::LocalHost, 0, &error)) {
                info = {server.port(), catalogue.entries().first().echo};
                ready.set_value(info);
                exec();
                return;
            }
        }
        ready.set_value(info);
    }

private:
    QString m_directory;
};

ServerInfo g_server;
std::vector<unsigned char> g_firmware;
// Live for the whole run.
QCoreApplication* g_application = nullptr;
QTemporaryDir* g_directory = nullptr;
ServerThread* g_thread = nullptr;

std::vector<unsigned char> package(const std::vector<unsigned char>& payload)
{
    std::vector<unsigned char> out(kPackageHeaderSize + payload.size());
    writePackage(out.data(), out.size(), payload.data(), payload.size(), 1);
    return out;
}

// The bytes the client sends, built from the input's pieces.
std::vector<unsigned char> buildStream(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> stream;
    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t flags = data[at];
        size_t length = size_t(data[at + 1]) | size_t(data[at + 2]) << 8;
        at += 3;
        length = std::min(length, size - at);
        std::vector<unsigned char> piece(data + at, data + at + length);
        at += length;
        if (flags & 2) {
            piece.resize(sizeof(cilentrequest_s), 0);
            if (flags & 4) {
                cilentrequest_s request;
                std::memcpy(request.bytes, piece.data(), sizeof request.bytes);
                std::memset(request.chunk.name, 0, sizeof request.chunk.name);
                std::memcpy(request.chunk.name, kFirmwareFile, sizeof kFirmwareFile - 1);
                setChunkFields(request, chunkOffset(request), chunkLength(request), g_server.echo);
                std::memcpy(piece.data(), request.bytes, sizeof request.bytes);
            }
        }
        if (flags & 1)
            piece = package(piece);
        stream.insert(stream.end(), piece.begin(), piece.end());
    }
    return stream;
}

struct Expected {
    std::vector<cilentrequest_s> requests; // the complete, well-formed ones, in order
    bool refused = false;                  // a malformed package follows them
};

// How the server must read the stream.
Expected modelServer(const std::vector<unsigned char>& stream)
{
    Expected expected;
    size_t at = 0;
    while (stream.size() - at >= kPackageHeaderSize) {
        const PackageHeader header = readPackageHeader(stream.data() + at);
        if (header.totalLength != kRequestPackage) {
            expected.refused = true;
            break;
        }
        if (stream.size() - at < kRequestPackage)
            break;
        const unsigned char* payload = stream.data() + at + kPackageHeaderSize;
        cilentrequest_s request;
        std::memcpy(request.bytes, payload, sizeof request.bytes);
        if (lm_CRC32(0, payload, sizeof request.bytes) != header.checksum
            || (requestCommand(request) != kCommandInquiry && requestCommand(request) != kCommandChunk)) {
            expected.refused = true;
            break;
        }
        expected.requests.push_back(request);
        at += kRequestPackage;
    }
    return expected;
}

// Reads exactly `length` bytes; 1 when read, 0 at the end of the connection,
// -1 on a time-out.
int readExactly(int fd, unsigned char* out, size_t length)
{
    // libFuzzer's timer signal interrupts waits and reads: those are retried.
    while (length > 0) {
        pollfd waiting = {fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, kReadTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready != 1)
            return -1;
        const ssize_t n = read(fd, out, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (n < 0 && errno == ECONNRESET))
            return 0;
        if (n < 0)
            return -1;
        out += n;
        length -= size_t(n);
    }
    return 1;
}

// Reads and checks the answer to `request`; false when the connection ended
// before the whole answer arrived.
bool checkAnswer(int fd, const cilentrequest_s& request)
{
    unsigned char header[kPackageHeaderSize];
    int rc = readExactly(fd, header, sizeof header);
    FUZZ_CHECK(rc >= 0);
    if (rc == 0)
        return false;
    const PackageHeader parsed = readPackageHeader(header);
    FUZZ_CHECK(parsed.totalLength >= kPackageHeaderSize + 4 && parsed.totalLength <= kMaxReceivedPackage);
    std::vector<unsigned char> payload(parsed.totalLength - kPackageHeaderSize);
    rc = readExactly(fd, payload.data(), payload.size());
    FUZZ_CHECK(rc >= 0);
    if (rc == 0)
        return false;
    FUZZ_CHECK(lm_CRC32(0, payload.data(), payload.size()) == parsed.checksum);
    const int32_t status = int32_t(readLe32(payload.data()));
    if (requestCommand(request) == kCommandInquiry) {
        FUZZ_CHECK(payload.size() == kInquiryResponseLength);
        FUZZ_CHECK(status == kStatusAvailable || status == kStatusNoNewer);
        return true;
    }
    const uint32_t offset = chunkOffset(request);
    const uint32_t length = chunkLength(request);
    if (status != kStatusAvailable) {
        FUZZ_CHECK(status >= ServerSession::kStatusUnknownFirmware && status <= ServerSession::kStatusUnreadable);
        FUZZ_CHECK(payload.size() == kChunkResponseHeader);
        return true;
    }
    FUZZ_CHECK(chunkName(request) == kFirmwareFile && chunkEcho(request) == g_server.echo);
    FUZZ_CHECK(length >= 1 && length <= kChunkSize && uint64_t(offset) + length <= g_firmware.size());
    FUZZ_CHECK(payload.size() == kChunkResponseHeader + length);
    FUZZ_CHECK(std::memcmp(payload.data() + kChunkResponseHeader, g_firmware.data() + offset, length) == 0);
    return true;
}

// Hundreds of thousands of short connections in one run: libFuzzer's timer
// signal may interrupt a connect() that waits while the server's queue of
// connections is full (seen after some 400,000 inputs), and every loopback
// source port may for a moment still be held by a closed connection. Both
// are tried again on a new socket, the first such failure told once; any
// other failure stops the run with its reason.
int connectToServer()
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(g_server.port);
    for (int attempt = 0; attempt < 5000; ++attempt) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        FUZZ_CHECK(fd >= 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return fd;
        }
        const int error = errno;
        close(fd);
        if (error != EINTR && error != EADDRNOTAVAIL && error != EAGAIN) {
            std::fprintf(stderr, "connect to the update server: %s\n", std::strerror(error));
            FUZZ_CHECK(!"the update server took no connection");
        }
        static bool told = false;
        if (!told) {
            std::fprintf(stderr, "connect to the update server: %s; trying again\n", std::strerror(error));
            told = true;
        }
        usleep(1000);
    }
    FUZZ_CHECK(!"the update server took no connection in 5 s of tries");
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    quietQtMessages();
    g_application = new QCoreApplication(*argc, *argv);
    g_directory = new QTemporaryDir;
    g_firmware.resize(kFirmwareSize);
    for (int i = 0; i < kFirmwareSize; ++i)
        g_firmware[size_t(i)] = static_cast<unsigned char>(i * 7 + 3);
    QFile firmware(QDir(g_directory->path()).filePath(QString::fromLatin1(kFirmwareFile)));
    QFile catalogue(QDir(g_directory->path()).filePath(QString::fromLatin1(Catalogue::fileName())));
    FUZZ_CHECK(firmware.open(QIODevice::WriteOnly)
               && firmware.write(reinterpret_cast<const char*>(g_firmware.data()), kFirmwareSize) == kFirmwareSize);
    FUZZ_CHECK(catalogue.open(QIODevice::WriteOnly)
               && catalogue.write("[R420E VT1.3.0]\nfile = R420E_VT130.sfb\nversion = VT1.3.0\n"
                                  "product_marker = R420E\nmodel = VELTA SSD *\nfirmware = VT1.2.* VT1.1.*\n")
                   > 0);
    firmware.close();
    catalogue.close();
    g_thread = new ServerThread(g_directory->path());
    std::future<ServerInfo> ready = g_thread->ready.get_future();
    g_thread->start();
    g_server = ready.get();
    FUZZ_CHECK(g_server.port != 0);
    // The server's thread ends before the libraries' static objects go: left
    // running, it used a destroyed Qt mutex during the exit's leak check, and
    // the sanitizer's report of that crash waited for ever on the check.
    std::atexit([] {
        g_thread->quit();
        g_thread->wait();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<unsigned char> stream = buildStream(data, size);
    const Expected expected = modelServer(stream);
    const int fd = connectToServer();
    // The server reads while it answers (its answers wait in its own
    // buffer), so the whole stream goes out before any answer is read.
    size_t sent = 0;
    while (sent < stream.size()) {
        const ssize_t n = send(fd, stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    // A malformed package makes the server drop the connection at once, and
    // answers it had not sent yet go with it: then only the answers that
    // arrive are checked, and the connection must end.
    for (const cilentrequest_s& request : expected.requests) {
        const bool answered = checkAnswer(fd, request);
        FUZZ_CHECK(answered || expected.refused);
        if (!answered)
            break;
    }
    if (expected.refused) {
        unsigned char extra;
        FUZZ_CHECK(readExactly(fd, &extra, 1) == 0);
    }
    close(fd);
    return 0;
}
