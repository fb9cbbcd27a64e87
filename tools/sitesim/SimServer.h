#pragma once

#include <QTcpServer>

#include <memory>

namespace qvsim {

struct SimState;

// The listening socket. Lives on the thread that serves; every connection is its child.
class SimServer : public QTcpServer {
    Q_OBJECT

public:
    SimServer(std::shared_ptr<SimState> state, QObject* parent = nullptr);
    ~SimServer() override;

    bool listenOnLoopback(quint16 port);
    bool setAccepting(bool accepting);

private:
    void acceptPending();

    std::shared_ptr<SimState> m_state;
    quint16 m_port = 0;
};

} // namespace qvsim
