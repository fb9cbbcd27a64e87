#pragma once

#include "platform/SoundPlayer.h"

#include <QHash>
#include <QString>

class QSoundEffect;

// Plays the WAV files of the resources' "sounds" folder by name; each sound is loaded on its first use and kept.
// Main thread only.
class QVSoundEffectPlayer : public SoundPlayer {
public:
    QVSoundEffectPlayer();
    ~QVSoundEffectPlayer() override;

    void play(const QString& name) override;

private:
    QHash<QString, QSoundEffect*> mEffects;
};
