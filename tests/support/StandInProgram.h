#pragma once

// A stand-in for an outside program that takes its time, and the checks that go with it: that the caller's
// event loop keeps turning while it runs, and that a stop leaves no process behind.

#include "support/TestUtil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace qvtest {

// Writes an executable shell script at path: it records its process id in "<path>.pid" (the "exec" keeps that
// id for what runs next), then runs body with the script's arguments.
inline QString writeStandIn(const QString& path, const QString& body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(QStringLiteral("#!/bin/sh\necho $$ > '%1.pid'\n%2\n").arg(path, body).toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// The id the stand-in recorded; 0 until it ran.
inline qint64 standInPid(const QString& path)
{
    QFile file(path + QStringLiteral(".pid"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

inline bool processAlive(qint64 pid)
{
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Waits until the process is gone (reaped or never there).
inline bool processGone(qint64 pid)
{
    return waitUntil([pid] { return !processAlive(pid); });
}

// Measures whether the calling thread's event loop turns: a repeating timer notes the longest gap between its
// ticks. A loop blocked by a waiting call shows the whole wait as one gap.
class LoopTurns {
public:
    explicit LoopTurns(int intervalMs = 20)
    {
        mSince.start();
        QObject::connect(&mTimer, &QTimer::timeout, &mTimer, [this] {
            mLongestGapMs = std::max(mLongestGapMs, mSince.restart());
            ++mTicks;
        });
        mTimer.start(intervalMs);
    }
    // The longest gap so far, counting the time since the last tick.
    qint64 longestGapMs() const { return std::max(mLongestGapMs, mSince.elapsed()); }
    int ticks() const { return mTicks; }

private:
    QTimer mTimer;
    QElapsedTimer mSince;
    qint64 mLongestGapMs = 0;
    int mTicks = 0;
};

// A gap a loaded two-core machine may show without anything blocking; far below the stand-ins' sleeps.
inline constexpr qint64 kLoopGapLimitMs = 1500;

} // namespace qvtest
