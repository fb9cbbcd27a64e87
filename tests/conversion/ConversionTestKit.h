#pragma once

// Pieces shared by the conversion tests: a delegate that records what it is told, a worker thread with its own
// event loop (as a pool worker has), fake encoders written as small shell scripts, and request building.

#include "core/contract/QVConversionDelegate.h"
#include "core/contract/QVPluginContract.h"
#include "core/contract/QVRequestInfo.h"
#include "platform/QueuedCall.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <QThread>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace convkit {

class RecordingDelegate : public QVConversionDelegate {
public:
    void didConversionEndAtPath(const QString& path) override
    {
        std::lock_guard guard(mLock);
        mEnded.push_back(path);
        mThreads.push_back(QThread::currentThread());
    }
    void didConversionErrorOccured(const QVError& error) override
    {
        std::lock_guard guard(mLock);
        mErrors.push_back(error);
        mThreads.push_back(QThread::currentThread());
    }

    std::vector<QString> ended() const
    {
        std::lock_guard guard(mLock);
        return mEnded;
    }
    std::vector<QVError> errors() const
    {
        std::lock_guard guard(mLock);
        return mErrors;
    }
    std::vector<QThread*> threads() const
    {
        std::lock_guard guard(mLock);
        return mThreads;
    }
    int calls() const
    {
        std::lock_guard guard(mLock);
        return static_cast<int>(mEnded.size() + mErrors.size());
    }

private:
    mutable std::mutex mLock;
    std::vector<QString> mEnded;
    std::vector<QVError> mErrors;
    std::vector<QThread*> mThreads;
};

// A thread running its own event loop; run() posts a function to it.
class EventLoopThread {
public:
    EventLoopThread()
    {
        mContext = new QObject;
        mContext->moveToThread(&mThread);
        QObject::connect(&mThread, &QThread::finished, mContext, &QObject::deleteLater);
        mThread.start();
    }
    ~EventLoopThread()
    {
        mThread.quit();
        mThread.wait();
    }
    EventLoopThread(const EventLoopThread&) = delete;
    EventLoopThread& operator=(const EventLoopThread&) = delete;

    template <class Fn> void run(Fn fn) { QueuedCall::post(mContext, std::move(fn)); }
    QThread* thread() { return &mThread; }

private:
    QThread mThread;
    QObject* mContext = nullptr;
};

inline QVRequestInfoPtr conversionInfo(
    const QString& source, const QString& dest, int quality, const std::shared_ptr<QVConversionDelegate>& delegate)
{
    auto info = std::make_shared<QVRequestInfo>();
    info->setValue(QVContract::kMediaSourcePath, source);
    info->setValue(QVContract::kMediaDestPath, dest);
    info->setValue(QVContract::kMediaQuality, quality);
    info->setConversionDelegate(delegate);
    return info;
}

// Writes an executable shell script. Its arguments are logged, one a line, to <script>.log before `body` runs
// with the same arguments ("$2" is the source, "$3" the output).
inline QString writeFakeEncoder(const QString& path, const QString& body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    const QString script = QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '") + path + QStringLiteral(".log'\n")
        + body + QLatin1Char('\n');
    file.write(script.toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

inline QStringList fakeEncoderLog(const QString& script)
{
    QFile file(script + QStringLiteral(".log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace convkit
