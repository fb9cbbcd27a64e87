/*
 * Decides from one Snapshot whether a command is enabled, which title key it gets and what else
 * its validation changes. validate first picks a title by category, then hands Play and Export to
 * their own rules, which skip the shared checks. Other commands pass a gate on collection and
 * window state, then, apart from ShowInfo and ApplyRating, a check of the downloaded selection,
 * and finally a rule of their own. Some verdicts also carry the state of the rating and collection
 * entries, where an unset optional means no change.
 */
#include "views/Commands/QVItemCommandValidator.h"

#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"

#include <algorithm>

namespace QVItemCommandValidator {

namespace {

// False for an empty list, so callers testing for a valid item need no separate emptiness check.
bool anyValid(const QList<ItemFacts>& items)
{
    return std::any_of(items.cbegin(), items.cend(), [](const ItemFacts& item) { return item.valid; });
}

bool anyValidUnrestricted(const QList<ItemFacts>& items)
{
    return std::any_of(
        items.cbegin(), items.cend(), [](const ItemFacts& item) { return item.valid && !item.restricted; });
}

bool isDownloaded(const ItemFacts& item)
{
    return QVMediaItem::isDownloadedState(item.state);
}

// Transfer, Open and Mail read for the kind of items the collection holds.
QString titleByCategory(Command command, const Snapshot& s)
{
    // With nothing downloaded selected, the neutral title is used even in a photo or video
    // collection. Otherwise a category that is neither mixed nor photo reads as video.
    const bool general = s.categoryType == QVAggregate::kMixedCategory || s.downloadedSelection.isEmpty();
    const bool photo = s.categoryType == QVAggregate::kPhotoCategory;
    const auto pick = [&](const char* any, const char* photos, const char* videos) {
        return QString::fromLatin1(general ? any : (photo ? photos : videos));
    };
    switch (command) {
    case Command::TransferToDestination:
        return pick("Transfer_Title", "Transfer_Photo_Title", "Transfer_Video_Title");
    case Command::OpenWithDefaultApplication:
        return pick("Open_Title", "Open_Photo_Title", "Open_Video_Title");
    case Command::MailLink:
        return pick("Mail_Link_Title", "Mail_Link_Photo_Title", "Mail_Link_Video_Title");
    default:
        return {};
    }
}

Verdict playRule(const Snapshot& s)
{
    Verdict v;
    // The title follows moviePlaying, while the enabled state below looks at videoPlaying.
    v.titleKey = s.moviePlaying ? QStringLiteral("Pause") : QStringLiteral("Play");
    const bool something = s.videoPlaying
        || (!s.downloadedSelection.isEmpty() && anyValid(s.downloadedSelection)
            && s.categoryType == QVAggregate::kVideoCategory);
    // A sheet blocks only the main window's route; a key play window enables the command on its
    // own.
    v.enabled = something && ((s.mainWindowKey && !s.mainWindowHasSheet) || s.playWindowKey);
    return v;
}

Verdict exportRule(const Snapshot& s)
{
    Verdict v;
    // Only the first item of the downloaded selection counts, whatever else is selected. The null
    // test below must stay ahead of the dereferences. A restricted first item passes only when the
    // parental lock is off.
    const ItemFacts* first = s.downloadedSelection.isEmpty() ? nullptr : &s.downloadedSelection.first();
    v.enabled = s.aggregateType == QVAggregate::kDefaultAggregate && s.categoryType != QVAggregate::kPhotoCategory
        && first != nullptr && (!first->restricted || !s.parentalLockOn) && first->valid && !s.exportRunning
        && !s.videoPlaying && s.mainWindowKey;
    return v;
}

} // namespace

bool isItemMenuCollection(int aggregateType)
{
    return aggregateType == QVAggregate::kDefaultAggregate || aggregateType == QVAggregate::kSmartAggregate
        || aggregateType == QVAggregate::kUserAggregate || aggregateType == QVAggregate::kBurnAggregate
        || aggregateType == QVAggregate::kSearchInAggregate;
}

Verdict validate(Command command, const Snapshot& s, int tag)
{
    Verdict v;
    // Set before any early return, so a disabled Transfer, Open or Mail entry still reads for the
    // category. For other commands the key is empty and the entry keeps its title.
    v.titleKey = titleByCategory(command, s);
    v.ellipsis = command == Command::MailLink;

    if (command == Command::PlayItem)
        return playRule(s);
    if (command == Command::ExportVideo)
        return exportRule(s);

    // The general gate: no item commands on a site's own listings, in the Trash, during main-window playback,
    // and in a burn collection only moving to the Trash.
    const int type = s.aggregateType;
    const bool siteOrTrash = type < 0 || type == QVAggregate::kSiteListingAggregate
        || type == QVAggregate::kSiteSearchAggregate || type == QVAggregate::kTrashAggregate;
    if (!s.mainWindowKey || siteOrTrash || (type == QVAggregate::kBurnAggregate && command != Command::MoveItemToTrash)
        || s.mainWindowPlayback) {
        v.enabled = false;
        // Transfer's verdict speaks for the rating and collection entries too, so they are
        // switched off along with it.
        if (command == Command::TransferToDestination) {
            v.ratingItemsEnabled = false;
            v.addToCollectionEnabled = false;
        }
        return v;
    }

    // ShowInfo and ApplyRating work on fullSelection, so an empty downloaded selection must not
    // stop them. Moving to the Trash needs a selection but no valid item, so entries whose files
    // are gone can still be removed.
    if (command != Command::ShowInfo && command != Command::ApplyRating) {
        const bool noneValid = !anyValid(s.downloadedSelection) && command != Command::MoveItemToTrash;
        if (s.downloadedSelection.isEmpty() || noneValid) {
            v.enabled = false;
            v.addToCollectionEnabled = false;
            return v;
        }
    }

    switch (command) {
    case Command::ShowInfo:
        v.enabled
            = !s.fullSelection.isEmpty() && anyValid(s.fullSelection) && type != QVAggregate::kDownloadingAggregate;
        // The rating entries follow ShowInfo, as both need a valid item in the full selection.
        v.ratingItemsEnabled = v.enabled;
        break;
    case Command::MarkAsRestricted:
        v.enabled = s.categoryType != QVAggregate::kPhotoCategory;
        break;
    case Command::TransferToDestination:
        v.enabled = s.transferButtonEnabled;
        // A single item must be both downloaded and valid; a downloaded item without its file plus
        // a valid one still downloading does not trigger a rebuild.
        v.rebuildCollections = std::any_of(s.downloadedSelection.cbegin(), s.downloadedSelection.cend(),
            [](const ItemFacts& item) { return isDownloaded(item) && item.valid; });
        break;
    case Command::MailLink:
    case Command::OpenWithDefaultApplication:
    case Command::CopyHyperlink:
    case Command::ShowInFinder:
        // One valid, unrestricted item is enough; restricted items beside it do not disable the
        // entry.
        v.enabled = anyValidUnrestricted(s.downloadedSelection);
        break;
    case Command::ApplyRating:
        // A check mark needs exactly one selected item. With one valid item rated 3, only the
        // entry with tag 3 is checked; with two items none is, even if their ratings agree.
        v.checked
            = s.fullSelection.size() == 1 && s.fullSelection.first().valid && s.fullSelection.first().rating == tag;
        break;
    case Command::MoveItemToTrash:
        // Burn collections reach this point for this command alone, and a running burn still
        // blocks it.
        v.enabled = !(type == QVAggregate::kBurnAggregate && s.burnInProgress);
        v.titleKey = type == QVAggregate::kDefaultAggregate ? QStringLiteral("MoveToTrashTitle")
                                                            : QStringLiteral("DeleteMenuTitle");
        break;
    case Command::SetAsWallPaper:
        v.enabled = s.categoryType == QVAggregate::kPhotoCategory;
        break;
    case Command::OpenLinkInSite:
        v.enabled = anyValidUnrestricted(s.fullSelection);
        break;
    // MarkAsNew and AddToSelectedCollection have no further condition and stay enabled once past
    // the checks above.
    default:
        break;
    }
    return v;
}

} // namespace QVItemCommandValidator
