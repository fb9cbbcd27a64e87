/*
 * Turns a sound name into the path of an existing WAV file, so "Cut.aiff" looks for "Cut.wav" and
 * an empty name finds nothing.
 */
#include "core/QVSoundStore.h"

#include "platform/AppPaths.h"

#include <QFileInfo>

namespace QVSoundStore {

QString pathForSoundNamed(const QString& name)
{
    const QString base = QFileInfo(name).completeBaseName();
    if (base.isEmpty())
        return {};
    const QString path = AppPaths::resourcesDir() + QStringLiteral("/sounds/") + base + QStringLiteral(".wav");
    return QFileInfo(path).isFile() ? path : QString();
}

} // namespace QVSoundStore
