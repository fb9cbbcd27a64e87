#include "slideshow/QVMediaMusicPlayer.h"

#include <QAudioOutput>
#include <QLoggingCategory>
#include <QMediaPlayer>
#include <QUrl>

namespace {
Q_LOGGING_CATEGORY(lcSound, "quorvel.slideshow.music", QtInfoMsg)
}

QVMediaMusicPlayer::QVMediaMusicPlayer()
    : mOutput(std::make_unique<QAudioOutput>())
    , mPlayer(std::make_unique<QMediaPlayer>())
{
    mPlayer->setAudioOutput(mOutput.get());
    mPlayer->setLoops(QMediaPlayer::Infinite);
    QObject::connect(mPlayer.get(), &QMediaPlayer::errorOccurred, mPlayer.get(),
        [](QMediaPlayer::Error, const QString& text) { qCWarning(lcSound).noquote() << "music:" << text; });
}

QVMediaMusicPlayer::~QVMediaMusicPlayer()
{
    mPlayer->stop();
    mPlayer->setAudioOutput(nullptr);
}

void QVMediaMusicPlayer::playLooping(const QString& path)
{
    mPlayer->stop();
    mPlayer->setSource(QUrl::fromLocalFile(path));
    mPlayer->play();
}

void QVMediaMusicPlayer::stop()
{
    mPlayer->stop();
}
