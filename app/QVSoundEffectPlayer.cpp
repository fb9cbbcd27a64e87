/*
 * Keeps one QSoundEffect per name in a hash that owns them, so a repeated name replays the same
 * object; a name without a path plays nothing and is looked up again.
 */
#include "app/QVSoundEffectPlayer.h"

#include "core/QVSoundStore.h"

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
        const QString path = QVSoundStore::pathForSoundNamed(name);
        if (path.isEmpty())
            return;
        effect = new QSoundEffect;
        effect->setSource(QUrl::fromLocalFile(path));
        mEffects.insert(name, effect);
    }
    effect->play();
}
