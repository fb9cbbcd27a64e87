/*
 * Tracks at most one button down, since when, and whether its hold was already reported. Events
 * come out of press and release, out of advanceTo once the threshold has passed, and out of reset.
 * Each code sent as pressed is later sent as released.
 */
#include "platform/RemoteHoldSynthesizer.h"

#include <utility>

RemoteHoldSynthesizer::RemoteHoldSynthesizer(Emit emit)
    : mEmit(std::move(emit))
{
}

int RemoteHoldSynthesizer::plainCode(RemoteButton button)
{
    switch (button) {
    case RemoteButton::Plus:
        return RemoteCode::kPlus;
    case RemoteButton::Minus:
        return RemoteCode::kMinus;
    case RemoteButton::Menu:
        return RemoteCode::kMenu;
    case RemoteButton::Play:
        return RemoteCode::kPlay;
    case RemoteButton::Right:
        return RemoteCode::kRight;
    case RemoteButton::Left:
        return RemoteCode::kLeft;
    }
    return 0;
}

// The 0 returned for plus and minus is also what the other methods test to tell buttons that act
// at once from those that wait.
int RemoteHoldSynthesizer::heldCode(RemoteButton button)
{
    switch (button) {
    case RemoteButton::Menu:
        return RemoteCode::kMenuHeld;
    case RemoteButton::Play:
        return RemoteCode::kPlayHeld;
    case RemoteButton::Right:
        return RemoteCode::kRightHeld;
    case RemoteButton::Left:
        return RemoteCode::kLeftHeld;
    case RemoteButton::Plus:
    case RemoteButton::Minus:
        break;
    }
    return 0;
}

void RemoteHoldSynthesizer::press(RemoteButton button, qint64 nowMs)
{
    if (mDown == button) {
        // A repeat of the button already down (key auto-repeat, an evdev or LIRC repeat).
        advanceTo(nowMs);
        return;
    }
    if (mDown)
        release(*mDown, nowMs);
    mDown = button;
    mDownAt = nowMs;
    mHeld = false;
    if (heldCode(button) == 0)
        mEmit(plainCode(button), true);
}

void RemoteHoldSynthesizer::release(RemoteButton button, qint64 nowMs)
{
    // Play down, Right down, Play up: the last is ignored here, because pressing Right already
    // ended Play.
    if (mDown != button)
        return;
    // A release that arrives after the threshold is a hold even when no timer noticed it in time.
    advanceTo(nowMs);
    const bool held = mHeld;
    // Cleared before the emits below, so a receiver that calls reset from one of them finds no
    // button down and nothing is released twice.
    mDown.reset();
    mHeld = false;
    const int heldOne = heldCode(button);
    if (heldOne == 0) {
        mEmit(plainCode(button), false);
    } else if (held) {
        mEmit(heldOne, false);
    } else {
        mEmit(plainCode(button), true);
        mEmit(plainCode(button), false);
    }
}

void RemoteHoldSynthesizer::advanceTo(qint64 nowMs)
{
    // The threshold itself counts as held: down at 1000, nothing happens at 1499 and the hold
    // starts at 1500.
    if (!mDown || mHeld || heldCode(*mDown) == 0 || nowMs - mDownAt < kHoldThresholdMs)
        return;
    mHeld = true;
    mEmit(heldCode(*mDown), true);
}

std::optional<qint64> RemoteHoldSynthesizer::holdDeadline() const
{
    if (!mDown || mHeld || heldCode(*mDown) == 0)
        return std::nullopt;
    return mDownAt + kHoldThresholdMs;
}

void RemoteHoldSynthesizer::reset()
{
    if (!mDown)
        return;
    const RemoteButton button = *mDown;
    const bool held = mHeld;
    mDown.reset();
    mHeld = false;
    // Plus and minus have already sent their pressed event, so it is paired with a released one
    // here.
    if (heldCode(button) == 0)
        mEmit(plainCode(button), false);
    else if (held)
        mEmit(heldCode(button), false);
}
