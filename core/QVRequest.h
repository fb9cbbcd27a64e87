#pragma once

#include "core/contract/QVPluginDelegate.h"
#include "core/contract/QVRequestInfo.h"
#include "core/contract/QVRequestProtocol.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

// One job of the request engine: its type, the object that runs it and its request-info dictionary.
// A request is filled and bound on its builder's thread before it is queued and read by one worker afterwards.
// The delegate alone takes a lock: the pools' rebalancing reads its progress from the main thread while a builder
// may be rebinding it on a worker (a retried download). The queue flag is atomic for the same reason.
class QVRequest {
public:
    QVRequest() = default;
    QVRequest(const QVRequest&) = delete;
    QVRequest& operator=(const QVRequest&) = delete;

    int requestType() const { return mRequestType; }
    void setRequestType(int type) { mRequestType = type; }

    // The runner. A plug-in delegate also takes pause, resume and cancel; other runners (the conversion proxy,
    // the update downloaders) only run. Its operations are virtual calls, so a request names none of them.
    std::shared_ptr<QVRequestProtocol> delegate() const;
    std::shared_ptr<QVPluginDelegate> pluginDelegate() const;
    void setDelegate(std::shared_ptr<QVPluginDelegate> delegate);
    void setRunner(std::shared_ptr<QVRequestProtocol> runner);

    const QVRequestInfoPtr& requestInfo() const { return mRequestInfo; }
    void setRequestInfo(QVRequestInfoPtr info) { mRequestInfo = std::move(info); }

    void cancelRequest();
    void pauseRequest();
    void resumeRequest();
    // The delegate's progress; 0 when the request has no delegate.
    double progressOfTheRequest() const;

    // Set while the request sits in a pool's queue or a worker's list, so the same request is never queued
    // twice at once (one delegate would run concurrently with itself).
    bool markQueued() { return !mQueued.exchange(true); }
    void clearQueued() { mQueued.store(false); }
    bool isQueued() const { return mQueued.load(); }

private:
    int mRequestType = 0;
    mutable std::mutex mDelegateLock; // guards mDelegate and mPluginDelegate
    std::shared_ptr<QVRequestProtocol> mDelegate;
    std::shared_ptr<QVPluginDelegate> mPluginDelegate; // the same object as mDelegate when it is a plug-in delegate
    QVRequestInfoPtr mRequestInfo;
    std::atomic<bool> mQueued { false };
};

using QVRequestPtr = std::shared_ptr<QVRequest>;
