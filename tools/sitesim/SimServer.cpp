#include "tools/sitesim/SimServer.h"

#include "tools/sitesim/SimConnection.h"
#include "tools/sitesim/SimState.h"

#include <QTcpSocket>

namespace qvsim {

SimServer::SimServer(std::shared_ptr<SimState> state, QObject* parent)
    : QTcpServer(parent)
    , m_state(std::move(state))
{
    connect(this, &QTcpServer::newConnection, this, &SimServer::acceptPending);
}

SimServer::~SimServer()
{
    close();
    // Connections first, while the state they log into is certainly alive.
    const QList<SimConnection*> connections = findChildren<SimConnection*>(Qt::FindDirectChildrenOnly);
    qDeleteAll(connections);
}

bool SimServer::listenOnLoopback(quint16 port)
{
    // Loopback only: the simulator must never be reachable from another machine.
    if (!listen(QHostAddress::LocalHost, port))
        return false;
    m_port = serverPort();
    return true;
}

bool SimServer::setAccepting(bool accepting)
{
    if (accepting == isListening())
        return true;
    if (!accepting) {
        close();
        return true;
    }
    return listen(QHostAddress::LocalHost, m_port);
}

void SimServer::acceptPending()
{
    while (QTcpSocket* socket = nextPendingConnection())
        new SimConnection(socket, m_state, this);
}

} // namespace qvsim
