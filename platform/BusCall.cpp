#include "platform/BusCall.h"

#include <QCoreApplication>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QThread>

namespace BusCall {

QDBusMessage waitForReply(const QDBusConnection& bus, const QDBusMessage& call, int timeoutMs)
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return bus.call(call, QDBus::Block, timeoutMs);
    QDBusPendingCall pending = bus.asyncCall(call, timeoutMs);
    if (!pending.isFinished()) {
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // Once the application is quitting a new loop returns at once: the rest is waited for here.
        pending.waitForFinished();
    }
    return pending.reply();
}

} // namespace BusCall
