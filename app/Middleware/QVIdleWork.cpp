/*
 * Steps one counter per call and runs the hooks in a fixed order, the download refresh last.
 */
#include "app/Middleware/QVIdleWork.h"

#include "views/QVViewType.h"

QVIdleWork::QVIdleWork(Hooks hooks)
    : mHooks(std::move(hooks))
{
}

void QVIdleWork::run(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

void QVIdleWork::TimerAction()
{
    if (++theIdleCount == kCallsPerHousekeeping) {
        run(mHooks.pluginManagerIdle);
        run(mHooks.conversionIdle);
        run(mHooks.registryIdle);
        run(mHooks.updateIdle);
        // Reset before directorIdle runs, so that hook already finds idleCount() at 0.
        theIdleCount = 0;
        run(mHooks.directorIdle);
    }
    if (mHooks.playDisplayMode && mHooks.playDisplayMode() == kFullScreenMode)
        return;
    if (mHooks.viewType && mHooks.viewType() >= 0)
        run(mHooks.refreshDownloading);
}
