#pragma once

#include "playback/Shared/QVBarTimer.h"

#include <algorithm>

// The control bar's hide timer on a clock the test moves by hand.
class ManualBarTimer : public QVBarTimer {
    Q_OBJECT
public:
    using QVBarTimer::QVBarTimer;

    void start(int intervalMs) override
    {
        mInterval = intervalMs;
        mElapsed = 0;
        mActive = true;
    }
    void stop() override { mActive = false; }
    bool isActive() const override { return mActive; }
    int interval() const override { return mInterval; }

    // Moves the clock on; every whole interval passed fires once while the timer runs.
    void advance(int ms)
    {
        if (mInterval <= 0) {
            if (mActive)
                Q_EMIT timeout();
            return;
        }
        while (mActive && ms > 0) {
            const int step = std::min(ms, mInterval - mElapsed);
            mElapsed += step;
            ms -= step;
            if (mElapsed >= mInterval) {
                mElapsed = 0;
                Q_EMIT timeout();
            }
        }
    }

private:
    int mInterval = 0;
    int mElapsed = 0;
    bool mActive = false;
};
