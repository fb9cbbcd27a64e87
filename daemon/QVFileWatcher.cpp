/*
 * Turns inotify events on one path into a signal without blocking the event loop: a socket
 * notifier on the descriptor calls the reader, which empties the queue and emits once. If inotify
 * cannot be opened, the object stays inert and watchPath returns false.
 */
#include "daemon/QVFileWatcher.h"

#include <QDebug>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

QVFileWatcher::QVFileWatcher(QObject* parent)
    : QObject(parent)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        qWarning("No inotify (errno %d): the installation is not watched", errno);
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QVFileWatcher::onReadable);
}

QVFileWatcher::~QVFileWatcher()
{
    // The notifier must go before its descriptor is closed, or it would still be registered on a
    // dead number.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

bool QVFileWatcher::watchPath(const QString& path)
{
    if (m_fd < 0 || path.isEmpty())
        return false;
    if (m_watch >= 0)
        ::inotify_rm_watch(m_fd, m_watch);
    constexpr uint32_t mask = IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE
        | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), mask);
    m_Path = m_watch >= 0 ? path : QString();
    return m_watch >= 0;
}

void QVFileWatcher::onReadable()
{
    // Drain whatever is queued; the listener re-examines the path itself, so one report per batch suffices.
    alignas(inotify_event) char buffer[8192];
    bool any = false;
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        // The descriptor is non-blocking, so an empty queue ends the loop with an error instead of
        // stalling the thread.
        if (got <= 0)
            break;
        any = true;
    }
    if (any)
        Q_EMIT receivedNotification(m_Path);
}
