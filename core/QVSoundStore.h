#pragma once

#include <QString>

// The interface sounds, found by the names the windows use ("Cut.aiff", "empty trash.aif"): our own WAV
// files of the same base name in the resources' "sounds" folder (scripts/make-sounds.py makes them).
namespace QVSoundStore {

// The WAV file for the name; empty when there is none.
QString pathForSoundNamed(const QString& name);

} // namespace QVSoundStore
