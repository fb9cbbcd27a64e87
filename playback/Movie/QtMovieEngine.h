#pragma once

#include "playback/Movie/MovieEngine.h"

class QAudioOutput;
class QMediaPlayer;
class QTimer;
class QVideoSink;

// The movie engine of the program: a QMediaPlayer whose frames go to a QVideoSink (drawn by MovieView), with a
// sound output only when the machine has an audio device. Without one, a player with a sound output stalls or
// fails on every file that has sound, so then the movie plays silently.
class QtMovieEngine : public MovieEngine {
    Q_OBJECT
public:
    enum class Sound { WhenDeviceExists, Never };

    explicit QtMovieEngine(Sound sound = Sound::WhenDeviceExists, QObject* parent = nullptr);
    ~QtMovieEngine() override;

    void load(const QString& path) override;
    void unload() override;
    void play() override;
    void pause() override;
    bool isPlaying() const override;
    Status status() const override { return mStatus; }
    qint64 position() const override;
    void setPosition(qint64 ms) override;
    qint64 duration() const override;
    void setPlaybackRate(double rate) override;
    double playbackRate() const override;
    qint64 frameDuration() const override;
    void setVolume(float volume) override;
    float volume() const override { return mVolume; }
    void setMuted(bool muted) override;
    bool isMuted() const override { return mMuted; }
    bool hasAudio() const override;

    bool hasSoundOutput() const { return mAudio != nullptr; }
    // The sound output's volume (0 to 1) for a logical volume: the slider's whole range maps onto it, its ends onto
    // silence and full volume, so that every step of the slider is heard.
    static float outputVolumeFor(float volume);
    // A load that has neither loaded nor failed after this long fails: the backend can wait forever on a
    // damaged file.
    static constexpr int kDefaultLoadTimeoutMs = 20000;
    static constexpr int kRewindTickMs = 200;
    void setLoadTimeout(int ms);

private:
    void onMediaStatusChanged();
    void fail(const QString& message);
    void rewindTick();

    QMediaPlayer* mPlayer = nullptr; // child
    QVideoSink* mSink = nullptr; // child
    QAudioOutput* mAudio = nullptr; // child; null without an audio device
    QTimer* mLoadWatchdog = nullptr; // child
    // Backends play backwards unreliably or not at all, so a negative rate pauses the player and seeks back
    // by the rate's share of each tick.
    QTimer* mRewindTimer = nullptr; // child
    double mRate = 1.0;
    Status mStatus = Status::NoMedia;
    float mVolume = 1.0f;
    bool mMuted = false;
};
