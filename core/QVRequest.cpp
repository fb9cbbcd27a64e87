#include "core/QVRequest.h"

void QVRequest::setDelegate(std::shared_ptr<QVPluginDelegate> delegate)
{
    mPluginDelegate = delegate.get();
    mDelegate = std::move(delegate);
}

void QVRequest::setRunner(std::shared_ptr<QVRequestProtocol> runner)
{
    mPluginDelegate = nullptr;
    mDelegate = std::move(runner);
}

void QVRequest::cancelRequest()
{
    if (mPluginDelegate)
        mPluginDelegate->cancelRequest();
}

void QVRequest::pauseRequest()
{
    if (mPluginDelegate)
        mPluginDelegate->pauseRequest();
}

void QVRequest::resumeRequest()
{
    if (mPluginDelegate)
        mPluginDelegate->resumeRequest();
}

double QVRequest::progressOfTheRequest() const
{
    return mDelegate ? mDelegate->progressOfTheRequest() : 0.0;
}
