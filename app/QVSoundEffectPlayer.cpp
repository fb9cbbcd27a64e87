#include "app/QVSoundEffectPlayer.h"

#include "platform/AppPaths.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

QVSoundEffectPlayer::QVSoundEffectPlayer() = default;

QVSoundEffectPlayer::~QVSoundEffectPlayer()
{
    qDeleteAll(mEffects);
}

void QVSoundEffectPlayer::play(const QString& name)
{
    QSoundEffect* effect = mEffects.value(name);
    if (effect == nullptr) {
        const QString path = AppPaths::resourcesDir() + QStringLiteral("/sounds/") + name + QStringLiteral(".wav");
        if (!QFileInfo::exists(path))
            return;
        effect = new QSoundEffect;
        effect->setSource(QUrl::fromLocalFile(path));
        mEffects.insert(name, effect);
    }
    effect->play();
}
