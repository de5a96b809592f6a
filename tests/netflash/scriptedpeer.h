#pragma once

#include "netpackage.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <functional>

// A request package as the peer received it.
struct PeerRequest {
    PackageHeader header;
    QByteArray payload;
    int connection = 0; // from 1
};

// What the peer does about one request.
struct PeerReply {
    enum Kind {
        Send,          // write `bytes`
        SendInPieces,  // write `bytes` in three pieces, 30 ms apart
        SendThenClose, // write `bytes`, then close the connection
        Silence,       // answer nothing, ever, on this connection
    };
    Kind kind = Send;
    QByteArray bytes;
};

using PeerScript = std::function<PeerReply(const PeerRequest& request, int index)>;

// A well-formed package around `payload`.
QByteArray peerPackage(const QByteArray& payload, uint32_t lastRequest = 0);
// Payloads of the two responses.
QByteArray inquiryReply(int32_t status, const QByteArray& name, const QByteArray& version, int32_t length,
                        uint16_t echo);
QByteArray chunkReply(int32_t status, const QByteArray& data);

// A scripted update-server stand-in on a loopback port, on a thread of its
// own: it reads request packages and answers each as the script says, so the
// client can be shown exact bytes. It serves one connection after the other
// and stops when told, or by itself after a minute.
class ScriptedPeer : public QThread
{
public:
    explicit ScriptedPeer(PeerScript script);
    ~ScriptedPeer() override;

    bool listen();
    quint16 port() const { return m_port; }
    QList<PeerRequest> requests() const;
    int connections() const { return m_connections; }
    void stop();

protected:
    void run() override;

private:
    void serve(class QTcpSocket& socket);
    bool readRequest(class QTcpSocket& socket, PeerRequest* out);
    bool stopping() const;

    PeerScript m_script;
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<bool> m_listening{false};
    mutable QMutex m_mutex;
    QList<PeerRequest> m_requests;
};
