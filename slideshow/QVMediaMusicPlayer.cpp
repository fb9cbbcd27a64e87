#include "slideshow/QVMediaMusicPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace {
Q_LOGGING_CATEGORY(lcSound, "quorvel.slideshow.music", QtInfoMsg)
}

QVMediaMusicPlayer::QVMediaMusicPlayer()
{
    // Without a sound device there is nothing to play to, and a media player tied to no output fails on every
    // file: the show is silent then.
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        qCInfo(lcSound) << "no sound device: the slideshow plays without its music";
        return;
    }
    mOutput = std::make_unique<QAudioOutput>();
    mPlayer = std::make_unique<QMediaPlayer>();
    mPlayer->setAudioOutput(mOutput.get());
    mPlayer->setLoops(QMediaPlayer::Infinite);
    QObject::connect(mPlayer.get(), &QMediaPlayer::errorOccurred, mPlayer.get(),
        [](QMediaPlayer::Error, const QString& text) { qCWarning(lcSound).noquote() << "music:" << text; });
}

QVMediaMusicPlayer::~QVMediaMusicPlayer()
{
    if (!mPlayer)
        return;
    mPlayer->stop();
    mPlayer->setAudioOutput(nullptr);
}

void QVMediaMusicPlayer::playLooping(const QString& path)
{
    mPlaying = path;
    if (!mPlayer)
        return;
    mPlayer->stop();
    mPlayer->setSource(QUrl::fromLocalFile(path));
    mPlayer->play();
}

void QVMediaMusicPlayer::stop()
{
    mPlaying.clear();
    if (mPlayer)
        mPlayer->stop();
}
