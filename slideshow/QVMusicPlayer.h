#pragma once

#include <QString>

// Music under a slideshow: any file, looping until stopped. Short interface sounds by name are another job and go
// through platform/SoundPlayer. Tests give the view a recording fake, the program a QMediaPlayer
// (QVMediaMusicPlayer).
class QVMusicPlayer {
public:
    virtual ~QVMusicPlayer() = default;
    // Plays the file from its start and again from its start each time it ends, until stop(); replaces what
    // played before. A file that cannot be played gives silence.
    virtual void playLooping(const QString& path) = 0;
    virtual void stop() = 0;
};
