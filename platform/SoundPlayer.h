#pragma once

#include <QString>

#include <memory>

// Interface sounds go through this one seam: the program installs a player of the WAV files in its resources,
// tests install a recorder. Callers decide whether sounds are wanted ("PlaySoundEffects"). Main thread only.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // Plays the sound with this name (the file name the windows give, with or without its extension); an unknown
    // name plays nothing.
    virtual void play(const QString& name) = 0;

    // The installed player; before one is installed, sounds are silent.
    static SoundPlayer& shared();
    static void setShared(std::shared_ptr<SoundPlayer> player);
};
