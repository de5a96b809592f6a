#pragma once

#include "catalogue.h"
#include "faultplan.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

class RequestLog;

// Listens for clients and gives each connection a session that answers from
// the catalogue.
class UpdateServer : public QObject
{
    Q_OBJECT

public:
    UpdateServer(const Catalogue& catalogue, const FaultPlan& faults, RequestLog& log);

    bool listen(const QHostAddress& address, quint16 port, QString* error);
    QHostAddress address() const { return m_server.serverAddress(); }
    quint16 port() const { return m_server.serverPort(); }

private slots:
    void onNewConnection();

private:
    const Catalogue& m_catalogue;
    FaultState m_faults;
    RequestLog& m_log;
    QTcpServer m_server;
};
