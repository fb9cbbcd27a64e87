#pragma once

#include "core/QVAggregate.h"
#include "core/QVScheduleHelper.h"
#include "core/QVScheduledAggregateInterface.h"

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <optional>

class QVScheduleDownload;

// No object; userInfo {"aggr_key"}: the views of that collection redraw.
inline constexpr QLatin1String kQVRefrestViewNotification { "QVRefrestViewNotification" };

// The favourites folder (collection type 9): items the user collected, downloaded now or on a schedule. Its
// schedule state follows its items: all downloading (2, or 7 with a later download pending), done (0 or 1), empty
// (5). Main thread, like every call on it.
class QVFavoriteAggregate : public QVAggregate, public QVScheduledAggregateInterface {
public:
    QVFavoriteAggregate();
    ~QVFavoriteAggregate() override;

    // ---- schedule ----
    int scheduledDownloadState() const override { return mScheduleHelper.scheduledDownloadState(); }
    void setScheduledDownloadState(int state) override { mScheduleHelper.setScheduledDownloadState(state); }
    // Fills the entry from the "ACTIONS" attribute, with the collection's key.
    void scheduledDownloadInfo(QVScheduleDownload& entry) const;
    // The time of the later download while one is pending (state 1 or 7); a null string otherwise.
    QString scheduledDownloadTimeString() const;
    // Takes the rules ("ACTIONS") as the attributes: state 8 when they ask for a download now and a later one,
    // 1 for a later one only, unchanged otherwise.
    void setFavouriteAttribute(const QVariantMap& rules);

    // ---- downloads ----
    // Starts the download of every item not yet downloaded, with a short pause after each; state 2, or 1 when a
    // later download stays pending (state 8).
    void startDownload();
    // startDownload from the menu: a pending schedule (state 1) stays pending.
    void startDownloadFromContext();
    // Cancels every download and pause of the folder, then recomputes the state.
    void cancelDownloadFromContext();
    // Cancels the downloads of the items at the positions (every position when none), and has the views redraw.
    void cancelDownload(const std::optional<QList<int>>& indexes = std::nullopt);
    // Sets `mCounter` and posts the count.
    void appendTotalItemCount(int n);
    int counter() const { return mCounter.load(); }

    // State 6, and the schedule director drops the folder's entry.
    void removeSchedule(const QVariantMap& userInfo);
    // Recomputes the state from the items: 5 empty; 2 (7 when scheduled) while every item downloads; otherwise 1
    // when a later download is pending, else 0.
    void setState() override;
    // setState; the last item gone takes the schedule with it.
    void itemDeletedFromAggregate() override;

    static constexpr int kPauseBetweenDownloadsMicroseconds = 2500;

private:
    void postRefreshView();

    QVScheduleHelper mScheduleHelper;
    std::atomic<int> mCounter { 0 };
};
