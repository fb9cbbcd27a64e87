#pragma once

#include "core/contract/QVRequestInfo.h"
#include "core/contract/QVRequestProtocol.h"

// Every request delegate a plug-in makes. setRequestInfo: comes before every queueing with the same dictionary
// object; pause/resume/cancel come from the request's owner, on any thread.
class QVPluginDelegate : public QVRequestProtocol {
public:
    virtual void setRequestInfo(const QVRequestInfoPtr& requestInfo) = 0;
    virtual void pauseRequest() = 0;
    virtual void resumeRequest() = 0;
    virtual void cancelRequest() = 0;
};
