#pragma once

#include <QObject>
#include <QString>
#include <QVideoFrame>

// What the players need of a movie: load a file, run it, and hear of its frames, its time and its end. Loading is
// asynchronous: the duration and whether the file plays at all are known only when loaded() or failed() arrives.
// The players talk only to this interface; the program uses QtMovieEngine, unit tests a fake.
// Main thread only.
class MovieEngine : public QObject {
    Q_OBJECT
public:
    enum class Status { NoMedia, Loading, Loaded, Ended, Failed };

    using QObject::QObject;
    ~MovieEngine() override;

    // Starts loading the file; any earlier movie is dropped first. loaded() or failed() follows later, never
    // from inside this call.
    virtual void load(const QString& path) = 0;
    // Drops the movie (no signal follows).
    virtual void unload() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    virtual Status status() const = 0;

    // Times in milliseconds; 0 until loaded.
    virtual qint64 position() const = 0;
    virtual void setPosition(qint64 ms) = 0;
    virtual qint64 duration() const = 0;

    // Negative rates run the movie backwards; an engine whose backend cannot does it by timed seeks.
    virtual void setPlaybackRate(double rate) = 0;
    virtual double playbackRate() const = 0;
    // Moves by whole frames (negative: back) and leaves the movie paused there.
    virtual void stepFrames(int frames);
    // The length of one frame of the loaded movie; 40 ms when the file does not say.
    virtual qint64 frameDuration() const { return kDefaultFrameMs; }
    static constexpr qint64 kDefaultFrameMs = 40;
    // The logical volume (0 to kMaximumVolume, as the volume slider goes); an engine spreads this range over what
    // its sound output takes.
    virtual void setVolume(float volume) = 0;
    static constexpr float kMaximumVolume = 1.3f;
    virtual float volume() const = 0;
    virtual void setMuted(bool muted) = 0;
    virtual bool isMuted() const = 0;
    // Whether the loaded movie has a sound track.
    virtual bool hasAudio() const = 0;

Q_SIGNALS:
    void loaded();
    // A readable reason; the movie is unusable until the next load().
    void failed(const QString& message);
    void positionChanged(qint64 ms);
    void playingChanged(bool playing);
    void ended();
    void frameChanged(const QVideoFrame& frame);
};
