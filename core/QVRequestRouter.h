#pragma once

#include "core/QVRequest.h"

// What builders of requests (media items, collections, the single-video lookup) need of the engine: bind a
// request to a fresh delegate of its site's plug-in, then queue it on the pool for its type. The plug-in
// manager is the real router; tests of the builders use a synchronous fake.
class QVRequestRouter {
public:
    virtual ~QVRequestRouter() = default;

    // Binds the request to a new delegate of the plug-in serving its "SiteId"; a request for a site without
    // a plug-in keeps whatever delegate it had.
    virtual void processRequest(const QVRequestPtr& request) = 0;
    // Hands the delegate the request's dictionary and queues the request on its pool. Answers whether it was
    // queued (not for conversions, unknown types, or a request that already waits in a queue).
    virtual bool addRequestToPool(const QVRequestPtr& request) = 0;
};
