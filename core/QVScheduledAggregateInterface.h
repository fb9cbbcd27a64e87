#pragma once

// What the registry asks of a collection that keeps a download schedule: smart folders and the favourites
// folder. Such a collection derives from QVAggregate and from this interface; the registry finds it with
// dynamic_cast. Main thread.
class QVScheduledAggregateInterface {
public:
    // The schedule states the registry sets.
    static constexpr int kScheduleIdle = 0;
    static constexpr int kScheduleScheduled = 1;
    static constexpr int kScheduleDownloading = 2;
    static constexpr int kScheduleCancelled = 6;

    virtual ~QVScheduledAggregateInterface() = default;

    virtual int scheduledDownloadState() const = 0;
    virtual void setScheduledDownloadState(int state) = 0;

protected:
    QVScheduledAggregateInterface() = default;
    QVScheduledAggregateInterface(const QVScheduledAggregateInterface&) = default;
    QVScheduledAggregateInterface& operator=(const QVScheduledAggregateInterface&) = default;
};
