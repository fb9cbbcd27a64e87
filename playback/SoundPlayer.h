#pragma once

#include <QString>

// Plays the interface sounds by their file name ("Cut.aiff", "empty trash.aif"); the program supplies one that
// plays its WAV versions, tests a recording fake. Main thread.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void playSound(const QString& name) = 0;
};
