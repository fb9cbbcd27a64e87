/*
 * Steps frames by seeking: it pauses, then moves by whole frame lengths, held between zero and any
 * known duration.
 */
#include "playback/Movie/MovieEngine.h"

#include <algorithm>

MovieEngine::~MovieEngine() = default;

void MovieEngine::stepFrames(int frames)
{
    pause();
    const qint64 target = position() + frames * frameDuration();
    const qint64 end = duration();
    setPosition(std::clamp<qint64>(target, 0, end > 0 ? end : std::max<qint64>(target, 0)));
}
