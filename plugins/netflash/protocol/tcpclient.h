#pragma once

#include <QElapsedTimer>
#include <QTcpSocket>

#include <string>

// One connection to the update server, used synchronously on one thread:
// each sync_send() frames a payload into a package, sends it and receives
// one package back, checking its length and checksum. Only the bytes a
// package announces are read from the socket, so nothing is ever written past
// the receive buffer; whatever a peer sends beyond a package is dropped
// before the next request.
class TcpClient : public QTcpSocket
{
    Q_OBJECT

public:
    TcpClient();
    ~TcpClient() override;

    int connect_server(const std::string& host, unsigned int port);
    // Sends `length` payload bytes with the last-request flag and receives the
    // reply's payload into `reply`; *replyLength holds its room on entry and
    // the payload length on success.
    int sync_send(const char* data, unsigned int length, char* reply, unsigned int* replyLength, int lastRequest);
    int wait_socket_bytes_written();
    int wait_socket_ready_read();
    int receive();
    void disconnect_server();

    // Each wait lasts up to the wait timeout, and a whole send or receive is
    // given at most the timeout times the number of attempts. A wait ends
    // early when the thread is asked to end (QThread::requestInterruption).
    void setWaitTimeout(int milliseconds);
    int waitTimeout() const { return m_waitTimeout; }

private:
    bool waitSliced(bool forReading, int milliseconds);
    void startBudget();
    int remainingBudget() const;
    // Reads from the socket until `wanted` package bytes are held; logs
    // `what` with the bytes held beyond the first `counted`.
    int fill(unsigned int wanted, const char* what, unsigned int counted);
    void dropStaleBytes();

    int m_waitTimeout = 30000;
    int m_waitAttempts = 3;
    unsigned char* m_sendBuffer = nullptr;
    unsigned char* m_receiveBuffer = nullptr;
    unsigned int m_held = 0; // bytes of the current package in the receive buffer
    QElapsedTimer m_clock;
};
