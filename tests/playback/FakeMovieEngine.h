#pragma once

#include "playback/Movie/MovieEngine.h"

#include <QImage>

// A movie engine driven by the test: load() answers from the event loop as the real one does, and the test
// moves the time, finishes the movie or fails it.
class FakeMovieEngine : public MovieEngine {
    Q_OBJECT
public:
    using MovieEngine::MovieEngine;

    // What the next load() reports: loaded with this duration, or failed with the message.
    void setNextLoad(qint64 durationMs, bool withAudio = true);
    void setNextFailure(const QString& message);

    void load(const QString& path) override;
    void unload() override;
    void play() override;
    void pause() override;
    bool isPlaying() const override { return mPlaying; }
    Status status() const override { return mStatus; }
    qint64 position() const override { return mPosition; }
    void setPosition(qint64 ms) override;
    qint64 duration() const override { return mStatus == Status::Loaded || mStatus == Status::Ended ? mDuration : 0; }
    void setPlaybackRate(double rate) override { mRate = rate; }
    double playbackRate() const override { return mRate; }
    void setVolume(float volume) override { mVolume = volume; }
    float volume() const override { return mVolume; }
    void setMuted(bool muted) override { mMuted = muted; }
    bool isMuted() const override { return mMuted; }
    bool hasAudio() const override { return mHasAudio; }

    // Test controls.
    void advanceTo(qint64 ms); // emits a frame and the position; the end when ms reaches the duration
    QString loadedPath() const { return mPath; }
    int loadCount() const { return mLoads; }

private:
    Status mStatus = Status::NoMedia;
    QString mPath;
    QString mFailure;
    qint64 mNextDuration = 1000;
    bool mNextAudio = true;
    qint64 mDuration = 0;
    qint64 mPosition = 0;
    bool mPlaying = false;
    bool mHasAudio = false;
    double mRate = 1.0;
    float mVolume = 1.0f;
    bool mMuted = false;
    int mLoads = 0;
    quint64 mGeneration = 0;
};
