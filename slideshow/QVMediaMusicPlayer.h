#pragma once

#include "slideshow/QVMusicPlayer.h"

#include <memory>

class QAudioOutput;
class QMediaPlayer;

// The slideshow's music through Qt Multimedia. Main thread.
class QVMediaMusicPlayer : public QVMusicPlayer {
public:
    QVMediaMusicPlayer();
    ~QVMediaMusicPlayer() override;

    void playLooping(const QString& path) override;
    void stop() override;

private:
    std::unique_ptr<QAudioOutput> mOutput;
    std::unique_ptr<QMediaPlayer> mPlayer;
};
