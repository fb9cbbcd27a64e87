#pragma once

#include "views/QVViewType.h"

#include <QObject>
#include <QString>

// What the content pane shows, as the item views read it: the kind of collection, the view type, and the facts an
// empty view describes (why nothing is shown yet) and the item menus go by. A plain value: the pane answers it
// afresh whenever asked and announces a change of it through QVContentPaneStateSignal.
struct QVContentPaneState {
    int categoryType = 0; // the shown collection's media category (video, audio, photo ...)
    int viewType = QVViewType::kThumbnailView;
    QString siteName; // the title of the site the shown collection comes from; empty for the user's own
    int firstVisibleThumbnail = 0; // saved for the shown collection; 0 when the list is empty

    // ---- why the shown collection may show no items ----
    bool searching = false; // a site search waits for the site's answer
    bool noResults = false;
    bool connectionError = false;
    bool siteWebPage = false; // the connection error is the site's own web page where its listing belongs
    bool smartFolder = false; // a smart folder waits for its scheduled download
    bool noSmartFolderResults = false;
    bool invalidUser = false;
    bool accountSite = false; // the photo-album site with its accounts
    bool accountUserExists = true; // false once that site was listed without an account
    bool liveSearch = false; // the toolbar's filter text narrows the rows
    bool inDownloadsOrFavourites = false;

    // ---- what the menus and commands go by ----
    bool burning = false;
    bool playing = false; // a player stands in the views' place in the main window
    bool moviePlaying = false; // a movie plays in the program's movie player (the player's own answer)
    bool transferEnabled = true;

    bool operator==(const QVContentPaneState& other) const = default;
};

// The one announcement of the pane's state: changed is emitted with the new value each time it differs from the
// value last published. Main thread only.
class QVContentPaneStateSignal : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Emits changed when the value differs from the last one published.
    void publish(const QVContentPaneState& state);
    const QVContentPaneState& published() const { return mPublished; }

Q_SIGNALS:
    void changed(const QVContentPaneState& state);

private:
    QVContentPaneState mPublished;
};
