#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantList>

#include <atomic>

class QVScheduleDownload;

// The download schedule of a smart folder or the favourites folder: the state the views show, and the schedule
// entry its actions give. The state is read on any thread and set on the main thread or, while a smart folder's
// results arrive, on a data worker; it is one atomic value.
class QVScheduleHelper {
public:
    enum ScheduledDownloadState : int {
        kIdle = 0,
        kScheduled = 1, // a later download is pending
        kDownloading = 2,
        kConnectionFailed = 3, // the last query could not reach the site
        kNothingFound = 4, // the last query found nothing
        kDownloadComplete = 5,
        kDownloadCancelled = 6,
        kScheduledAndDownloading = 7, // favourites: a later download pending while all items download
        kNowAndLater = 8, // favourites: both a download now and a later one were asked
    };

    int scheduledDownloadState() const { return mScheduledDownloadState.load(); }
    void setScheduledDownloadState(int state) { mScheduledDownloadState.store(state); }
    // Sets the state unless it is `unless`; answers whether it was set. A run that a cancel ended stays ended.
    bool setScheduledDownloadStateUnless(int state, int unless);

    // The state a saved state comes back as after a restart: nothing downloads any more, so "downloading" is
    // idle and "scheduled, and downloading" is plain "scheduled"; every other state as saved.
    static int scheduledDownloadStateFromSaved(int savedState);

    // Fills the entry from an "ACTIONS" list: "Download Now" adds bit 1 and `now`; "Download Later" adds the bit of
    // its repeat option and its "DOWNLOAD_TIME"; "Create Slideshow" adds bit 1 and `now`, but only as the only
    // action of the list. The entry's key is left as it is.
    static void scheduledDownloadInfoFromArray(
        QVScheduleDownload& entry, const QVariantList& actions, const QDateTime& now = QDateTime::currentDateTime());

    // The time of the first "Download Later" action as systemFormatForDate writes it; a null string when there is
    // none or the download is complete (state 5).
    QString scheduledDownloadTimeString(const QVariantList& actions) const;
    // The date in the user's short date format followed by the short time format.
    static QString systemFormatForDate(const QDateTime& date);

private:
    std::atomic<int> mScheduledDownloadState { kIdle };
};
