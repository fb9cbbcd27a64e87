#pragma once

#include <functional>
#include <utility>
#include <vector>

class QObject;
class QVListViewClass;
class QVRemoteChannelInterface;

// What one object answers of the remote: the press of a button, the release of a held left or right button
// (0 right, 1 left). A call the object does not answer is empty.
struct QVRemoteResponder {
    std::function<void(int code)> onRemoteButtonDown;
    std::function<void(int direction)> remoteUp;
};

// Which objects of the program take remote buttons, and how: the source list, the thumbnail grid, the list view
// (the content pane's, as handed), the movie view, the photo view and channel mode's window. Only the object itself
// is asked, never its parents: the remote goes to exactly the focused object. Main thread only.
class QVRemoteResponders {
public:
    using Lookup = std::function<QVRemoteResponder(QObject* responder)>;
    using ListGetter = std::function<QVListViewClass*()>;

    // The content pane's list view, which the remote drives; asked anew at every event (it may come and go).
    void setListView(ListGetter list) { mList = std::move(list); }
    // Not owned; nullptr for none.
    void setChannelTarget(QVRemoteChannelInterface* target) { mChannelTarget = target; }
    // Asked before the program's own receivers, in the order added.
    void addLookup(Lookup lookup) { mLookups.push_back(std::move(lookup)); }

    QVRemoteResponder responderFor(QObject* responder) const;

    // The list view's buttons, carried out by the pane: the selection sound, then 2 or 64 the row above, 4 or 32
    // the row below, 8 the focus back to the source list, 16 plays the selected row.
    static void listRemoteButtonDown(QVListViewClass& list, int code);

private:
    ListGetter mList;
    QVRemoteChannelInterface* mChannelTarget = nullptr;
    std::vector<Lookup> mLookups;
};
