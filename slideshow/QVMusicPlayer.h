#pragma once

#include <QString>

// Music under a slideshow. The player only needs to start a file looping and to stop it; tests give it a
// recording fake, the program a QMediaPlayer (QVMediaSoundPlayer).
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Plays the file from its start and again from its start each time it ends, until stop(); replaces what
    // played before. A file that cannot be played gives silence.
    virtual void playLooping(const QString& path) = 0;
    virtual void stop() = 0;
};
