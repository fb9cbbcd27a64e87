#include "TestUtil.h"

#include "QuietWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace qvtest {

bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

bool staysTrueFor(const std::function<bool()>& pred, std::chrono::milliseconds quiet)
{
    QDeadlineTimer deadline(quiet);
    while (!deadline.hasExpired()) {
        if (!pred())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return pred();
}

QString fixturesDir()
{
    const QByteArray src = qgetenv("QUORVEL_SOURCE_DIR");
    if (!src.isEmpty())
        return QString::fromLocal8Bit(src) + QStringLiteral("/tests/fixtures");
    return QStringLiteral(QUORVEL_SOURCE_DIR_FALLBACK "/tests/fixtures");
}

} // namespace qvtest
