/*
 * Plays no media: it keeps a status, position and duration, and emits the engine signals when the
 * test or a player calls it. A load is answered later from the event loop with the outcome set
 * beforehand, and after that only the test moves time on.
 */
#include "FakeMovieEngine.h"

#include <QVideoFrameFormat>

#include <cstring>

// Also cancels a set failure. Either outcome stays in force for later loads until it is replaced,
// and is read when the queued answer runs, not when load() is called.
void FakeMovieEngine::setNextLoad(qint64 durationMs, bool withAudio)
{
    mNextDuration = durationMs;
    mNextAudio = withAudio;
    mFailure.clear();
}

void FakeMovieEngine::setNextFailure(const QString& message)
{
    mFailure = message;
}

void FakeMovieEngine::load(const QString& path)
{
    unload();
    ++mLoads;
    mPath = path;
    mStatus = Status::Loading;
    // Marks this load. Two loads in a row from a new engine take 2 and 4, because unload() counts
    // too, so the first answer finds 4 and is dropped.
    const quint64 generation = ++mGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation != mGeneration || mStatus != Status::Loading)
                return;
            if (!mFailure.isEmpty()) {
                mStatus = Status::Failed;
                Q_EMIT failed(mFailure);
                return;
            }
            mDuration = mNextDuration;
            mHasAudio = mNextAudio;
            mStatus = Status::Loaded;
            Q_EMIT loaded();
        },
        Qt::QueuedConnection);
}

void FakeMovieEngine::unload()
{
    ++mGeneration;
    mStatus = Status::NoMedia;
    mPlaying = false;
    mPosition = 0;
    mDuration = 0;
}

void FakeMovieEngine::play()
{
    if (mStatus == Status::Ended) {
        mStatus = Status::Loaded;
        mPosition = 0;
    }
    if (mStatus == Status::Loaded && !mPlaying) {
        mPlaying = true;
        Q_EMIT playingChanged(true);
    }
}

void FakeMovieEngine::pause()
{
    if (mPlaying) {
        mPlaying = false;
        Q_EMIT playingChanged(false);
    }
}

void FakeMovieEngine::setPosition(qint64 ms)
{
    mPosition = qBound<qint64>(0, ms, mDuration);
    Q_EMIT positionChanged(mPosition);
}

void FakeMovieEngine::advanceTo(qint64 ms)
{
    if (mStatus != Status::Loaded)
        return;
    QVideoFrame frame(QVideoFrameFormat(QSize(64, 48), QVideoFrameFormat::Format_BGRA8888));
    if (frame.map(QVideoFrame::WriteOnly)) {
        std::memset(frame.bits(0), 0x80, static_cast<size_t>(frame.mappedBytes(0)));
        frame.unmap();
    }
    Q_EMIT frameChanged(frame);
    setPosition(ms);
    // The position is already clamped: with a duration of 10000, advanceTo(12000) stops at 10000
    // and ends the movie. The status changes before the signals, so a slot that calls play()
    // restarts from 0.
    if (mPosition >= mDuration) {
        mPlaying = false;
        mStatus = Status::Ended;
        Q_EMIT playingChanged(false);
        Q_EMIT ended();
    }
}
