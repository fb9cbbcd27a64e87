#pragma once

// Which drops of dragged items a source-list row takes. A drop is always onto a row, never between rows; the
// answer depends on the collection the items come from, the row's collection and the drag's missing-files flag.
// Pure rules, no state. Main thread or any.
namespace QVOutlineDropRules {

// The row a drag is over, as far as the rules look at it.
struct Target {
    int type = -1; // collection type; 0 for a site row and group kinds for headers never match a rule
    int category = 0; // the row's "aggr_category"
    bool canDelete = false; // the row's collection may be deleted (saved searches and the user's collections)
};

// The collection the items come from.
struct Source {
    int type = -1;
    int category = 0;
};

// Whether the drop copies the items (true) or is refused. filesMissing is the drag's flag that every dragged
// item's file is gone; burnRunning whether a disc is being burnt.
bool validateDrop(const Source& source, const Target& target, bool filesMissing, bool burnRunning);

// How an accepted drop is carried out.
enum class DropAction { None, AddToCollection, MoveToTrash };
// The action for a drop that validateDrop allowed onto that row: the Trash moves the items out of their
// collection, the Favourites, slideshows, user collections and the burn collection get them added.
DropAction actionForDrop(const Target& target, bool burnRunning);

} // namespace QVOutlineDropRules
