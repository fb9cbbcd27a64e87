#pragma once

// The content pane's item-view types, numbered as the toolbar's view switch, the View menu's item tags, each
// collection's saved view state and the idle work count them. Every layer names a type by these, so that a type
// has one name.
namespace QVViewType {
enum Type : int {
    kListView = 0, // the list
    kListAndThumbnailView = 1, // the list and the thumbnail grid in one split view
    kThumbnailView = 2, // the thumbnail grid
    kListAndCoverFlowView = 3, // the list and the cover flow in one split view
};
} // namespace QVViewType
