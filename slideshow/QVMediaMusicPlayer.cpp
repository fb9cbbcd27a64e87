#include "slideshow/QVMediaSoundPlayer.h"

#include <QAudioOutput>
#include <QLoggingCategory>
#include <QMediaPlayer>
#include <QUrl>

namespace {
Q_LOGGING_CATEGORY(lcSound, "quorvel.slideshow.music", QtInfoMsg)
}

QVMediaSoundPlayer::QVMediaSoundPlayer()
    : mOutput(std::make_unique<QAudioOutput>())
    , mPlayer(std::make_unique<QMediaPlayer>())
{
    mPlayer->setAudioOutput(mOutput.get());
    mPlayer->setLoops(QMediaPlayer::Infinite);
    QObject::connect(mPlayer.get(), &QMediaPlayer::errorOccurred, mPlayer.get(),
        [](QMediaPlayer::Error, const QString& text) { qCWarning(lcSound).noquote() << "music:" << text; });
}

QVMediaSoundPlayer::~QVMediaSoundPlayer()
{
    mPlayer->stop();
    mPlayer->setAudioOutput(nullptr);
}

void QVMediaSoundPlayer::playLooping(const QString& path)
{
    mPlayer->stop();
    mPlayer->setSource(QUrl::fromLocalFile(path));
    mPlayer->play();
}

void QVMediaSoundPlayer::stop()
{
    mPlayer->stop();
}
