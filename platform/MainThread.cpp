#include "MainThread.h"

#include "platform/QueuedCall.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace MainThread {

bool isMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void post(std::function<void()> fn)
{
    // The application object's event loop is the main thread's queue. Without one there is no main thread to
    // run on (start-up before it is made, or after it is gone), so nothing runs: callers must not rely on it then.
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !fn)
        return;
    QueuedCall::post(app, std::move(fn));
}

void invokeAndWait(const std::function<void()>& fn)
{
    if (!fn)
        return;
    if (isMainThread()) {
        fn();
        return;
    }
    // As with post: without an application object nothing runs.
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    QueuedCall::invokeAndWait(app, [&fn] { fn(); });
}

} // namespace MainThread
