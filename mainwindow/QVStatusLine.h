#pragma once

#include <QColor>
#include <QString>

class QLabel;

// The text of the status line under the items: how many items are shown and selected, how many download,
// when the favourites download, and in the list view without items what the empty collection means. A pure
// function of the pane's state, so that every wording can be checked on its own. Main thread or any.
struct QVStatusLineState {
    int viewType = 2; // the pane's view type (0 list, 1 list and grid, 2 grid, 3 list and cover flow)
    int shownCount = 0; // the shown items
    bool hasGridText = false; // the grid sent its selection text
    QString gridText; // the number of items selected in the grid, or empty
    int listSelectedRows = 0;
    int aggregateType = -1; // the shown collection's type; -1 while none is shown
    int requestType = -1; // the selection's "aggr_type"
    bool liveFilter = false;
    int downloading = 0; // the collection's items downloading now
    int initialDownloading = 0; // the collection's downloads counted since they started
    int liveFilterDownloading = 0; // downloads among the filtered items
    QString scheduledTime; // when the favourites or the smart folder download next; empty for none
    bool connectionError = false;
    bool siteSentWebPage = false; // with connectionError: the site answered with its web page
    bool smartFolderWaiting = false; // the smart folder waits for its scheduled download
    bool noResults = false;
    bool noResultsFromSmartFolder = false;
    bool searching = false; // a search is being fetched
    bool saveSearch = false; // the search strip is shown
    bool savedSearch = false; // the shown site search is one the user saved
    bool albumoraUserMissing = false; // the account site is listed without an account
    bool invalidUser = false; // the account site refused the account
    QString siteName;
};

namespace QVStatusLine {

// "item" for 1, "items" for 0 and more, "" for a negative count (localised).
QString attachItemLabel(int count);
// The status line's text; nullopt-like empty string with keepPrevious set when the line keeps what it shows.
QString statusText(const QVStatusLineState& state, bool* keepPrevious = nullptr);
// What an empty collection's list says, the first case that applies; empty when none does.
QString emptyStateMessage(const QVStatusLineState& state);
// Sets the text into the field centred, cut at its end when too long, with the soft shadow of the status line:
// black at 35 % under a white text, else white at 65 %. The field is drawn at the next paint (safe to call
// from a paint event).
void setStyledText(QLabel& field, const QString& text);
QColor shadowColourForText(const QColor& textColour);

} // namespace QVStatusLine
