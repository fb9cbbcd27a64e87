/*
 * Keeps the process-wide player behind a lock and fills an empty place with a silent one, so
 * callers need no null check.
 */
#include "SoundPlayer.h"

#include <mutex>

namespace {

class SilentPlayer : public SoundPlayer {
public:
    void play(const QString&) override { }
};

std::mutex gLock; // guards gPlayer
std::shared_ptr<SoundPlayer> gPlayer;

} // namespace

SoundPlayer& SoundPlayer::shared()
{
    std::lock_guard guard(gLock);
    if (!gPlayer)
        gPlayer = std::make_shared<SilentPlayer>();
    // The reference shares no ownership: do not keep it across a setShared.
    return *gPlayer;
}

void SoundPlayer::setShared(std::shared_ptr<SoundPlayer> player)
{
    std::lock_guard guard(gLock);
    gPlayer = std::move(player);
}
