#pragma once

#include "platform/RemoteCode.h"

#include <QtGlobal>

#include <functional>
#include <optional>

// The buttons of the remote control, whatever device or key stands for them.
enum class RemoteButton { Plus, Minus, Menu, Play, Right, Left };

// Turns buttons going down and up into the remote's events (code, pressed). Plus and minus act at once. Menu,
// play, right and left wait: released before the hold threshold they give their plain code (pressed, then
// released) on release; held past it they give their held code pressed, and on release the held code released.
// Sending the plain code at once as well would make a hold also act as a click (a skip, then a fast forward).
// One button at a time, as on the remote: a new button ends the one still down. Time is given by the caller in
// milliseconds of a monotonic clock, so tests pin it. Not thread-safe; one thread.
class RemoteHoldSynthesizer {
public:
    static constexpr qint64 kHoldThresholdMs = 500;
    using Emit = std::function<void(int code, bool pressed)>;

    explicit RemoteHoldSynthesizer(Emit emit);

    void press(RemoteButton button, qint64 nowMs);
    void release(RemoteButton button, qint64 nowMs);
    // Time passed: a button down since the threshold turns into its held code.
    void advanceTo(qint64 nowMs);
    // When advanceTo must next be called for a hold to be noticed in time; none while nothing can turn held.
    std::optional<qint64> holdDeadline() const;
    // Listening stops: a held button is released (so nothing keeps running fast), a short press is dropped.
    void reset();
    bool isButtonDown() const { return mDown.has_value(); }

    static int plainCode(RemoteButton button);
    // 0 for the buttons that have no held form (plus and minus).
    static int heldCode(RemoteButton button);

private:
    Emit mEmit;
    std::optional<RemoteButton> mDown;
    qint64 mDownAt = 0;
    bool mHeld = false;
};
