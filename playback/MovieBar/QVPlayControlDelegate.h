#pragma once

// What the movie bar's slider and hold buttons ask of the player they drive (the movie controller).
class QVPlayControlDelegate {
public:
    virtual ~QVPlayControlDelegate() = default;

    // Whether the transport's playing flag is set.
    virtual bool getPlayState() const = 0;
    virtual void setPlayState(bool playing) = 0;
    virtual void setPlayPauseImage() = 0;
    virtual void playFromCurrentPosition() = 0;
    // A held button's level n (1 to 3) each held interval.
    virtual void fastForward(int level) = 0;
    virtual void fastRewind(int level) = 0;
    virtual void playWithNormalRate() = 0;
    virtual bool isMovieDone() const = 0;
    // A held rewind reached the start of the movie.
    virtual bool isMovieStarted() const = 0;
    virtual void onForwardBtnClk() = 0;
    virtual void onRewindBtnClk() = 0;
};
