#pragma once

#include "slideshow/QVMusicPlayer.h"

#include <QString>

#include <memory>

class QAudioOutput;
class QMediaPlayer;

// The slideshow's music through Qt Multimedia; silent on a machine without a sound device. Main thread.
class QVMediaMusicPlayer : public QVMusicPlayer {
public:
    QVMediaMusicPlayer();
    ~QVMediaMusicPlayer() override;

    void playLooping(const QString& path) override;
    void stop() override;
    // The file playing now (asked to play, whether or not a sound device takes it); empty when stopped.
    QString playingFile() const { return mPlaying; }

private:
    QString mPlaying;
    std::unique_ptr<QAudioOutput> mOutput;
    std::unique_ptr<QMediaPlayer> mPlayer;
};
