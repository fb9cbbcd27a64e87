/*
 * Plays movie files through QMediaPlayer and reports results as signals. mStatus decides what
 * counts: a load goes from Loading to Loaded or Failed, the end of the movie makes it Ended, and
 * late or repeated backend signals are dropped by checking it. Negative rates do not use the
 * player's own playback; the player stays paused while a timer moves its position back.
 */
#include "playback/Movie/QtMovieEngine.h"

#include "playback/Movie/QVPlaybackTexts.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoSink>

#include <algorithm>

QtMovieEngine::QtMovieEngine(Sound sound, QObject* parent)
    : MovieEngine(parent)
    , mPlayer(new QMediaPlayer(this))
    , mSink(new QVideoSink(this))
    , mLoadWatchdog(new QTimer(this))
    , mRewindTimer(new QTimer(this))
{
    mRewindTimer->setInterval(kRewindTickMs);
    connect(mRewindTimer, &QTimer::timeout, this, &QtMovieEngine::rewindTick);
    mLoadWatchdog->setSingleShot(true);
    mLoadWatchdog->setInterval(kDefaultLoadTimeoutMs);
    // Ends a load for which the backend reports neither success nor an error; a timeout after the
    // load was settled does nothing.
    connect(mLoadWatchdog, &QTimer::timeout, this, [this] {
        if (mStatus == Status::Loading)
            fail(QVPlaybackTexts::unsupportedFormat());
    });
    mPlayer->setVideoSink(mSink);
    // With no output device, or when the caller wants no sound, mAudio stays null and the volume
    // and mute setters only store their values.
    if (sound == Sound::WhenDeviceExists && !QMediaDevices::defaultAudioOutput().isNull()) {
        mAudio = new QAudioOutput(this);
        mPlayer->setAudioOutput(mAudio);
    }
    connect(mSink, &QVideoSink::videoFrameChanged, this, &MovieEngine::frameChanged);
    connect(mPlayer, &QMediaPlayer::mediaStatusChanged, this, &QtMovieEngine::onMediaStatusChanged);
    connect(mPlayer, &QMediaPlayer::positionChanged, this, &MovieEngine::positionChanged);
    connect(mPlayer, &QMediaPlayer::playbackStateChanged, this,
        [this](QMediaPlayer::PlaybackState state) { Q_EMIT playingChanged(state == QMediaPlayer::PlayingState); });
    connect(mPlayer, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString& detail) {
        if (error == QMediaPlayer::NoError)
            return;
        fail(error == QMediaPlayer::FormatError ? QVPlaybackTexts::unsupportedFormat()
                                                : QVPlaybackTexts::cannotPlay(detail));
    });
}

QtMovieEngine::~QtMovieEngine()
{
    // No signal may reach the players while the media objects go away.
    disconnect(mPlayer, nullptr, this, nullptr);
    disconnect(mSink, nullptr, this, nullptr);
}

void QtMovieEngine::load(const QString& path)
{
    unload();
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile() || !file.isReadable()) {
        // Reported from the event loop, as every load result is.
        mStatus = Status::Loading;
        QMetaObject::invokeMethod(
            this, [this] { fail(QVPlaybackTexts::fileMissing()); }, Qt::QueuedConnection);
        return;
    }
    // Status and watchdog are set before the source, so a status or error that arrives during
    // setSource already belongs to this load.
    mStatus = Status::Loading;
    mLoadWatchdog->start();
    mPlayer->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
}

void QtMovieEngine::setLoadTimeout(int ms)
{
    mLoadWatchdog->setInterval(ms);
}

void QtMovieEngine::unload()
{
    mLoadWatchdog->stop();
    mRewindTimer->stop();
    // Set before the player is stopped and emptied, so that signals caused by those calls are
    // ignored as belonging to no load.
    mStatus = Status::NoMedia;
    mRate = 1.0;
    mPlayer->setPlaybackRate(1.0);
    mPlayer->stop();
    mPlayer->setSource(QUrl());
}

void QtMovieEngine::onMediaStatusChanged()
{
    switch (mPlayer->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
        // The backend can report LoadedMedia again later; only the first report after a load emits
        // loaded().
        if (mStatus == Status::Loading) {
            mLoadWatchdog->stop();
            mStatus = Status::Loaded;
            Q_EMIT loaded();
        }
        break;
    case QMediaPlayer::EndOfMedia:
        if (mStatus == Status::Loaded) {
            mStatus = Status::Ended;
            Q_EMIT ended();
        }
        break;
    case QMediaPlayer::InvalidMedia:
        fail(QVPlaybackTexts::unsupportedFormat());
        break;
    default:
        break;
    }
}

void QtMovieEngine::fail(const QString& message)
{
    // One report per load: the backend often sends both an error and an invalid-media status.
    if (mStatus == Status::Failed || mStatus == Status::NoMedia)
        return;
    mLoadWatchdog->stop();
    mRewindTimer->stop();
    // Set before stop(), so an error raised while stopping cannot report a second time.
    mStatus = Status::Failed;
    mPlayer->stop();
    Q_EMIT failed(message);
}

void QtMovieEngine::play()
{
    if (mStatus == Status::Ended)
        mStatus = Status::Loaded; // play() after the end starts again from the beginning
    if (mStatus != Status::Loaded)
        return;
    // Rewinding needs the player paused, since running playback would move forward between the
    // ticks.
    if (mRate < 0) {
        mPlayer->pause();
        mRewindTimer->start();
    } else {
        mPlayer->play();
    }
}

void QtMovieEngine::pause()
{
    mRewindTimer->stop();
    if (mStatus == Status::Loaded)
        mPlayer->pause();
}

bool QtMovieEngine::isPlaying() const
{
    // The player itself is paused during a rewind, so the timer has to count as playing too.
    return mPlayer->playbackState() == QMediaPlayer::PlayingState || mRewindTimer->isActive();
}

void QtMovieEngine::rewindTick()
{
    if (mStatus != Status::Loaded || mRate >= 0) {
        mRewindTimer->stop();
        return;
    }
    // The negative rate is turned into a distance: at -2 each tick goes back twice the tick's own
    // length, and the new position stops at 0.
    const qint64 back = static_cast<qint64>(-mRate * kRewindTickMs);
    mPlayer->setPosition(std::max<qint64>(0, mPlayer->position() - back));
}

qint64 QtMovieEngine::position() const
{
    return mStatus == Status::NoMedia ? 0 : mPlayer->position();
}

void QtMovieEngine::setPosition(qint64 ms)
{
    // Only a move to before the end leaves the Ended state; a move to the end itself keeps it.
    if (mStatus == Status::Ended && ms < mPlayer->duration()) {
        mStatus = Status::Loaded;
        // At its end the player has stopped, and a stopped player shows nothing: paused, it shows the frame
        // it is moved to.
        if (mPlayer->playbackState() == QMediaPlayer::StoppedState)
            mPlayer->pause();
    }
    mPlayer->setPosition(std::max<qint64>(0, ms));
}

qint64 QtMovieEngine::duration() const
{
    return mStatus == Status::Loaded || mStatus == Status::Ended ? mPlayer->duration() : 0;
}

void QtMovieEngine::setPlaybackRate(double rate)
{
    // Taken before the timer or the player changes, so a new negative rate starts the rewind only
    // if the movie was already running.
    const bool running = isPlaying();
    mRate = rate;
    if (rate < 0) {
        if (running) {
            mPlayer->pause();
            mRewindTimer->start();
        }
        return;
    }
    const bool wasRewinding = mRewindTimer->isActive();
    mRewindTimer->stop();
    if (rate > 0)
        mPlayer->setPlaybackRate(rate);
    // The rewind left the player paused, so a forward rate has to start it again. A movie that was
    // paused without rewinding stays paused and only takes the new rate.
    if (wasRewinding && rate > 0)
        mPlayer->play();
    else if (rate == 0)
        mPlayer->pause();
}

double QtMovieEngine::playbackRate() const
{
    return mRate;
}

qint64 QtMovieEngine::frameDuration() const
{
    const double fps = mPlayer->metaData().value(QMediaMetaData::VideoFrameRate).toDouble();
    // 25 frames a second give 40 ms and 29.97 give 33. Missing metadata reads as 0 and takes the
    // default, and the minimum of 1 keeps very high rates from giving 0.
    return fps > 0 ? std::max<qint64>(1, qRound64(1000.0 / fps)) : kDefaultFrameMs;
}

float QtMovieEngine::outputVolumeFor(float volume)
{
    // QAudioOutput takes 0 to 1, while volumes here run up to kMaximumVolume; half of that maximum
    // becomes 0.5.
    return std::clamp(volume, 0.0f, kMaximumVolume) / kMaximumVolume;
}

void QtMovieEngine::setVolume(float volume)
{
    // The clamped volume is stored on the engine's own scale and converted only for the output.
    mVolume = std::clamp(volume, 0.0f, kMaximumVolume);
    if (mAudio)
        mAudio->setVolume(outputVolumeFor(mVolume));
}

void QtMovieEngine::setMuted(bool muted)
{
    mMuted = muted;
    if (mAudio)
        mAudio->setMuted(muted);
}

bool QtMovieEngine::hasAudio() const
{
    // Tells whether the media has an audio track, not whether an output device is attached.
    return mPlayer->hasAudio();
}
