#pragma once

#include "faultplan.h"
#include "netmessages.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

class Catalogue;
class QTcpSocket;
class RequestLog;

// One client connection: reads request packages (an inquiry or chunk
// requests) and answers each with one response package. A package that is
// not a well-formed request ends the connection. The session deletes itself
// with its socket.
class ServerSession : public QObject
{
    Q_OBJECT

public:
    // Chunk statuses of refused requests.
    static const int32_t kStatusUnknownFirmware = 20;
    static const int32_t kStatusOutOfRange = 21;
    static const int32_t kStatusWrongEcho = 22;
    static const int32_t kStatusUnreadable = 23;
    // A connection without a request for this long is closed.
    static const int kIdleMs = 120000;

    ServerSession(QTcpSocket* socket, const Catalogue& catalogue, FaultState& faults, RequestLog& log);

private slots:
    void onReadyRead();
    void onIdle();

private:
    // Moves socket bytes into the package being read; false when the
    // connection was ended.
    bool readPackage();
    void handleRequest(const cilentrequest_s& request, uint32_t lastRequest);
    void answerInquiry(const cilentrequest_s& request);
    void answerChunk(const cilentrequest_s& request, uint32_t lastRequest);
    void sendPayload(const QByteArray& payload, FaultKind fault);
    void refuse(const QString& reason);

    QTcpSocket* m_socket;
    const Catalogue& m_catalogue;
    FaultState& m_faults;
    RequestLog& m_log;
    QString m_peer;
    QByteArray m_package;
    bool m_silent = false;
    QTimer m_idle;
};
