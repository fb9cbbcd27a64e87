/*
 * Prepares a test process's surroundings and lets tests wait on asynchronous work or find files.
 * Both waits poll a predicate on the calling thread, handling its pending events between checks,
 * so timers and queued calls can change the answer. The path lookups keep no state and read the
 * environment or the disk on each call.
 */
#include "TestUtil.h"

#include "QuietWait.h"
#include "core/contract/QVPluginContract.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cstdlib>

#include <sys/stat.h>

namespace qvtest {

void pointUserFoldersAt(const std::string& home)
{
    const std::string runtime = home + "/runtime";
    ::mkdir(runtime.c_str(), 0700);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("XDG_DOCUMENTS_DIR");
}

bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!pred()) {
        // One last check counts a change made during the final round.
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending; the sleep avoids a busy loop.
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
    // Also covers a zero `quiet`, which skips the loop.
    return pred();
}

QString fixturesDir()
{
    const QByteArray src = qgetenv("QUORVEL_SOURCE_DIR");
    if (!src.isEmpty())
        return QString::fromLocal8Bit(src) + QStringLiteral("/tests/fixtures");
    return QStringLiteral(QUORVEL_SOURCE_DIR_FALLBACK "/tests/fixtures");
}

QString partialDownloadOf(const QString& finalPath)
{
    const QFileInfo target(finalPath);
    // For "a.flv" the pattern is ".a.flv", the infix, then anything; the leading dot needs
    // QDir::Hidden.
    const QStringList found = target.dir().entryList(
        { QLatin1Char('.') + target.fileName() + QVContract::kPartialDownloadInfix + QLatin1Char('*') },
        QDir::Files | QDir::Hidden);
    return found.size() == 1 ? target.dir().filePath(found.first()) : QString();
}

} // namespace qvtest
