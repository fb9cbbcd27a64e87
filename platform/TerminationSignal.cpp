/*
 * Turns process signals into Qt signals. The handler writes the signal's number as one byte into a
 * socket pair, and a notifier on the other end wakes the event loop, where readSignal emits it.
 * The pair is global because a signal handler can be given no object.
 */
#include "platform/TerminationSignal.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array kSignals { SIGTERM, SIGINT, SIGHUP };

// The write end is used by the handler, the read end by the main thread.
int gSignalPipe[2] = { -1, -1 };

extern "C" void forwardSignal(int signalNumber)
{
    // Only async-signal-safe calls here: one byte into the pipe.
    const int saved = errno;
    const char byte = char(signalNumber);
    // The socket does not block, so with a full buffer the byte is dropped instead of hanging the
    // interrupted thread.
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignal::TerminationSignal(QObject* parent)
    : QObject(parent)
{
    // A descriptor already open means another instance is at work; this one then stays
    // uninstalled.
    if (gSignalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalPipe) != 0) {
        qWarning("Cannot watch for the signals that end the program");
        return;
    }
    mNotifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &TerminationSignal::readSignal);
    // Handlers go in last, when the pair they write to and its reader exist.
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

TerminationSignal::~TerminationSignal()
{
    if (!mNotifier)
        return;
    // Default handling returns before the descriptors close, so forwardSignal is no longer
    // installed when they go.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : kSignals)
        ::sigaction(number, &action, nullptr);
    delete mNotifier;
    mNotifier = nullptr;
    ::close(gSignalPipe[0]);
    ::close(gSignalPipe[1]);
    // Back to -1, so that a later instance can install itself.
    gSignalPipe[0] = gSignalPipe[1] = -1;
}

void TerminationSignal::readSignal()
{
    char byte = 0;
    // Several signals may wait behind one wake-up; the loop ends when the non-blocking read finds
    // nothing.
    while (::read(gSignalPipe[0], &byte, 1) == 1)
        Q_EMIT received(int(byte));
}
