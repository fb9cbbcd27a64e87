#pragma once

#include "slideshow/SoundPlayer.h"

#include <memory>

class QAudioOutput;
class QMediaPlayer;

// The slideshow's music through Qt Multimedia. Main thread.
class QVMediaSoundPlayer : public SoundPlayer {
public:
    QVMediaSoundPlayer();
    ~QVMediaSoundPlayer() override;

    void playLooping(const QString& path) override;
    void stop() override;

private:
    std::unique_ptr<QAudioOutput> mOutput;
    std::unique_ptr<QMediaPlayer> mPlayer;
};
