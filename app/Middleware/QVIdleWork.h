#pragma once

#include <functional>

// What the idle timer's procedure does on each call (TimerAction). Every call counts; on every
// kCallsPerHousekeeping-th call it runs the housekeeping of the request pools, the conversion pool, the
// collection registry (thumbnail files), the update windows, then resets the count and lets
// the schedule director mirror its list. Then, unless something plays full screen, the shown items move the
// progress of their downloads on, in whichever view shows them. Each part is reached through a hook; a hook left
// empty is a part that does not exist (yet), and its step does nothing. Main thread only.
class QVIdleWork {
public:
    struct Hooks {
        std::function<void()> pluginManagerIdle; // request pools: sizing against their strategies
        std::function<void()> conversionIdle; // the conversion pool, once it exists
        std::function<void()> registryIdle; // thumbnail files
        std::function<void()> updateIdle; // a pending update window
        std::function<void()> directorIdle; // the schedule list to the daemon
        std::function<int()> playDisplayMode; // 1: full screen
        std::function<int()> viewType; // -1 or empty: no content pane
        std::function<void()> refreshDownloading; // the shown items' downloads, for every view showing them
    };

    static constexpr int kCallsPerHousekeeping = 10;
    static constexpr int kFullScreenMode = 1;

    explicit QVIdleWork(Hooks hooks);

    // TimerAction: one call of the idle timer, whatever its message.
    void TimerAction();

    int idleCount() const { return theIdleCount; }
    Hooks& hooks() { return mHooks; }

private:
    static void run(const std::function<void()>& hook);

    Hooks mHooks;
    int theIdleCount = 0;
};
