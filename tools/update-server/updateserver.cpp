/*
 * Owns the listening socket and one FaultState built from the plan; each accepted connection gets
 * a ServerSession sharing that state, the catalogue and the log, so fault counts run across all
 * connections.
 */
#include "updateserver.h"

#include "serversession.h"

#include <QTcpSocket>

UpdateServer::UpdateServer(const Catalogue& catalogue, const FaultPlan& faults, RequestLog& log)
    : m_catalogue(catalogue)
    , m_faults(faults)
    , m_log(log)
{
    connect(&m_server, &QTcpServer::newConnection, this, &UpdateServer::onNewConnection);
}

bool UpdateServer::listen(const QHostAddress& address, quint16 port, QString* error)
{
    if (!m_server.listen(address, port)) {
        *error = m_server.errorString();
        return false;
    }
    return true;
}

void UpdateServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection())
        new ServerSession(socket, m_catalogue, m_faults, m_log);
}
