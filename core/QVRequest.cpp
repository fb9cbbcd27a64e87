/*
 * Swaps and reads a request's runner under one lock, and forwards progress and control calls to
 * it. A forwarder first takes its own shared pointer, so a rebind on another thread cannot destroy
 * the delegate during the call, and the call itself runs without the lock.
 */
#include "core/QVRequest.h"

std::shared_ptr<QVRequestProtocol> QVRequest::delegate() const
{
    std::lock_guard lock(mDelegateLock);
    return mDelegate;
}

std::shared_ptr<QVPluginDelegate> QVRequest::pluginDelegate() const
{
    std::lock_guard lock(mDelegateLock);
    return mPluginDelegate;
}

void QVRequest::setDelegate(std::shared_ptr<QVPluginDelegate> delegate)
{
    std::shared_ptr<QVRequestProtocol> previous;
    std::shared_ptr<QVPluginDelegate> previousPlugin;
    {
        std::lock_guard lock(mDelegateLock);
        previous = std::move(mDelegate);
        // Copied here and moved on the next line, so both fields name the same object.
        previousPlugin = std::exchange(mPluginDelegate, delegate);
        mDelegate = std::move(delegate);
    }
    // The old delegate is released here, outside the lock.
}

void QVRequest::setRunner(std::shared_ptr<QVRequestProtocol> runner)
{
    std::shared_ptr<QVRequestProtocol> previous;
    std::shared_ptr<QVPluginDelegate> previousPlugin;
    {
        std::lock_guard lock(mDelegateLock);
        previous = std::exchange(mDelegate, std::move(runner));
        // Leaves the plug-in pointer null, so cancel, pause and resume do nothing for a plain
        // runner.
        previousPlugin = std::move(mPluginDelegate);
    }
}

void QVRequest::cancelRequest()
{
    if (const auto d = pluginDelegate())
        d->cancelRequest();
}

void QVRequest::pauseRequest()
{
    if (const auto d = pluginDelegate())
        d->pauseRequest();
}

void QVRequest::resumeRequest()
{
    if (const auto d = pluginDelegate())
        d->resumeRequest();
}

double QVRequest::progressOfTheRequest() const
{
    const auto d = delegate();
    return d ? d->progressOfTheRequest() : 0.0;
}
