#pragma once

#include "tools/sitesim/SimFault.h"
#include "tools/sitesim/SimRequest.h"
#include "tools/sitesim/SimResponse.h"

#include <QByteArray>
#include <QObject>

#include <memory>

class QFile;
class QTcpSocket;
class QTimer;

namespace qvsim {

struct SimState;

// One accepted connection: reads one request, answers it (with any armed fault), closes. Lives on the
// server's thread only; it deletes itself when the connection is over.
class SimConnection : public QObject {
    Q_OBJECT

public:
    SimConnection(QTcpSocket* socket, std::shared_ptr<SimState> state, QObject* parent);
    ~SimConnection() override;

private:
    enum class Phase { Head, Body, Answering, Hanging, Closing, Done };
    enum class Source { None, Bytes, File, Generated };

    void onReadyRead();
    void onBytesWritten(qint64 count);
    void onDisconnected();
    void onSlowTick();
    bool parseHead(qsizetype headEnd);
    void dispatch();
    Response answerFor(const Fault* fault);
    void send(Response response, const Fault& fault);
    void writeBodyChunk(qint64 max);
    void pump();
    void finishSending();
    void reset();
    void finish();

    QTcpSocket* m_socket;
    std::shared_ptr<SimState> m_state;
    Phase m_phase = Phase::Head;
    QByteArray m_in;
    qint64 m_bodyExpected = 0;
    Request m_request;
    quint64 m_logId = 0;
    QTimer* m_timer; // head deadline, then the slow trickle, then the closing grace period

    Source m_source = Source::None;
    QByteArray m_bytes;
    std::unique_ptr<QFile> m_file;
    quint64 m_seed = 0;
    qint64 m_pos = 0; // next body byte of the source to send
    qint64 m_left = 0; // body bytes still to send
    bool m_chunked = false;
    bool m_complete = true; // the whole body will be sent (no short-body fault)
    qint64 m_slowBytes = -1;
    qint64 m_headSize = 0;
    qint64 m_written = 0;
};

} // namespace qvsim
