/*
 * Answers two questions about a drag from plain values: whether a row takes it, and how the drop
 * is then carried out. validateDrop tests the source before the target, while actionForDrop looks
 * at the target alone, so its answer means something only after validateDrop said yes. Both go
 * through isKeepingRow, so a running burn closes the burn row in both.
 */
#include "mainwindow/QVOutlineDropRules.h"

#include "core/QVAggregate.h"

namespace QVOutlineDropRules {

namespace {

// The rows that keep items the user put there: slideshows, user collections and, while no burn runs, the burn
// collection.
bool isKeepingRow(const Target& target, bool burnRunning)
{
    if (!target.canDelete)
        return false;
    return target.type == QVAggregate::kSlideShowAggregate || target.type == QVAggregate::kUserAggregate
        || (target.type == QVAggregate::kBurnAggregate && !burnRunning);
}

} // namespace

bool validateDrop(const Source& source, const Target& target, bool filesMissing, bool burnRunning)
{
    if (source.type == QVAggregate::kSiteListingAggregate || source.type == QVAggregate::kSiteSearchAggregate)
        return target.type == QVAggregate::kFavoriteAggregate;
    if (source.type == QVAggregate::kSlideShowAggregate || source.type < 0)
        return false;
    if (isKeepingRow(target, burnRunning)) {
        if (filesMissing)
            return false;
        if (target.type == QVAggregate::kSlideShowAggregate)
            return source.category == QVAggregate::kPhotoCategory;
        if (target.type == QVAggregate::kUserAggregate) {
            // Every source category but photo counts as video here, so items of a mixed collection
            // fit a video collection and not a photo one.
            const int wanted = source.category == QVAggregate::kPhotoCategory ? QVAggregate::kPhotoCategory
                                                                              : QVAggregate::kVideoCategory;
            return target.category == wanted;
        }
        return true;
    }
    // Reached only by rows that keep nothing; the Trash takes items of a default collection alone.
    return target.type == QVAggregate::kTrashAggregate && source.type == QVAggregate::kDefaultAggregate;
}

DropAction actionForDrop(const Target& target, bool burnRunning)
{
    if (target.type == QVAggregate::kTrashAggregate)
        return DropAction::MoveToTrash;
    if (target.type == QVAggregate::kFavoriteAggregate || isKeepingRow(target, burnRunning))
        return DropAction::AddToCollection;
    return DropAction::None;
}

} // namespace QVOutlineDropRules
