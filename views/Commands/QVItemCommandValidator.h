#pragma once

#include <QList>
#include <QString>

#include <optional>

// Which item command may run now, and how its menu entry reads: the rules over a snapshot of the shown
// collection, the selection and the program's state. Pure: the snapshot is taken by the item-command handler,
// so these rules can be checked without windows or files.
namespace QVItemCommandValidator {

enum class Command {
    PlayItem,
    ExportVideo,
    ApplyRating,
    MarkAsNew,
    MarkAsRestricted,
    MailLink,
    CopyHyperlink,
    ShowInFinder,
    OpenWithDefaultApplication,
    OpenLinkInSite,
    SetAsWallPaper,
    AddToSelectedCollection,
    MoveItemToTrash,
    TransferToDestination,
    ShowInfo,
};

// One item as the rules see it.
struct ItemFacts {
    int state = 0;
    bool valid = false; // downloading, or its file exists
    bool restricted = false;
    int rating = 0; // the integer part
};

struct Snapshot {
    int aggregateType = -1; // -1: nothing shown
    int categoryType = 0;
    QList<ItemFacts> fullSelection;
    QList<ItemFacts> downloadedSelection; // the current items after validation
    bool mainWindowKey = false;
    bool mainWindowHasSheet = false;
    bool playWindowKey = false;
    bool videoPlaying = false; // the playing status bit
    bool moviePlaying = false;
    bool mainWindowPlayback = false; // a playing item shown in place of the item views
    bool networkReachable = false;
    bool exportRunning = false;
    bool burnInProgress = false;
    bool transferButtonEnabled = true;
    bool parentalLockOn = true; // "ViewRestrictedVideos" is not 0
};

struct Verdict {
    bool enabled = true;
    QString titleKey; // empty: the entry keeps its title
    bool ellipsis = false; // the title is followed by a horizontal ellipsis
    std::optional<bool> checked; // set for the rating entries
    // What this validation does to the rating and "Add_to_Collection" entries of both menus.
    std::optional<bool> ratingItemsEnabled;
    std::optional<bool> addToCollectionEnabled;
    bool rebuildCollections = false; // the "Add_to_Collection" submenus are to be made again
};

// tag: the rating an ApplyRating entry applies.
Verdict validate(Command command, const Snapshot& snapshot, int tag = 0);

// The collection types whose items get the item-command menu (when the list is not empty).
bool isItemMenuCollection(int aggregateType);

} // namespace QVItemCommandValidator
