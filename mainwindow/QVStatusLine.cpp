/*
 * Composes the status line's text from a plain state record and puts it on a label. statusText
 * handles an empty list first, passing most explanations on to emptyStateMessage, and otherwise
 * builds a count or selection, then download progress, then a schedule note. The text functions
 * keep nothing between calls; the caller learns through keepPrevious when the old text should
 * stay. setStyledText then shortens the text to the label's width.
 */
#include "mainwindow/QVStatusLine.h"

#include "core/QVAggregate.h"
#include "platform/Localization.h"
#include "views/Controls/QVProgressIndicatorController.h"
#include "views/QVContentPane.h"
#include "views/QVViewType.h"

#include <QLabel>

namespace QVStatusLine {

namespace {

QString localized(const char* key)
{
    return Localization::string(QString::fromLatin1(key));
}

QString countWithLabel(int count)
{
    // The label agrees with the count: 1 gives the "item" wording, 0 and 5 the "items" wording.
    return QStringLiteral("%1 ").arg(count) + attachItemLabel(count);
}

// True sends statusText to emptyStateMessage and ends there, even when that message turns out
// empty, so these states never reach the "Loading..." text.
bool emptyStateApplies(const QVStatusLineState& state)
{
    const int type = state.aggregateType;
    return state.connectionError || state.smartFolderWaiting || type == QVAggregate::kSearchInAggregate
        || type == QVAggregate::kUserAggregate || type == QVAggregate::kSmartAggregate
        || type == QVAggregate::kDefaultAggregate || type == QVAggregate::kFavoriteAggregate || state.noResults
        || state.noResultsFromSmartFolder || state.albumoraUserMissing || state.invalidUser;
}

} // namespace

QString attachItemLabel(int count)
{
    if (count < 0)
        return {};
    return count == 1 ? localized("item") : localized("items");
}

QString emptyStateMessage(const QVStatusLineState& state)
{
    const int type = state.aggregateType;
    // The tests run in order of priority: a state with both noResults and connectionError reports
    // no results.
    if (type == QVAggregate::kSearchInAggregate || state.noResults)
        return localized("No Results found");
    if (state.connectionError)
        return QVContentPane::connectionErrorMessage(state.siteName, state.siteSentWebPage);
    if (type == QVAggregate::kSiteListingAggregate && state.albumoraUserMissing)
        return localized("No User Found");
    if (type == QVAggregate::kSiteListingAggregate && state.invalidUser)
        return localized("Invalid User");
    // With a live filter on, the collection itself may hold items that the filter hides, so the
    // text falls through to the plain count below.
    if ((type == QVAggregate::kUserAggregate || type == QVAggregate::kDefaultAggregate
            || type == QVAggregate::kFavoriteAggregate)
        && !state.liveFilter)
        return localized("No items in this collection.");
    if (type == QVAggregate::kSmartAggregate) {
        // A scheduled time wins over the no-results flag, and the count is used when neither is
        // set.
        if (!state.scheduledTime.isEmpty())
            return localized("Smart Folder Format").arg(state.scheduledTime);
        if (state.noResultsFromSmartFolder)
            return localized("No Results found");
        return countWithLabel(state.shownCount);
    }
    if (state.liveFilter)
        return countWithLabel(state.shownCount);
    return {};
}

QString statusText(const QVStatusLineState& state, bool* keepPrevious)
{
    if (keepPrevious != nullptr)
        *keepPrevious = false;
    // This branch is for the list alone; a grid with nothing in it goes on to the count text
    // below.
    if (state.viewType == QVViewType::kListView && state.shownCount == 0) {
        if (emptyStateApplies(state))
            return emptyStateMessage(state);
        // A negative aggregateType means no type is known for the shown collection, so the type of
        // the request stands in.
        const int type = state.aggregateType >= 0 ? state.aggregateType : state.requestType;
        if (type == QVAggregate::kTrashAggregate || type == QVAggregate::kBurnAggregate)
            return {}; // says nothing, and nothing of the collection shown before
        if (state.searching || state.saveSearch)
            return localized("Searching...");
        if (type == QVAggregate::kSiteSearchAggregate) {
            if (!state.savedSearch)
                return localized("Searching...");
            // An empty return normally blanks the line; here the flag tells the caller to leave
            // the earlier text in place. Callers may pass null when they do not need to know.
            if (keepPrevious != nullptr)
                *keepPrevious = true;
            return {};
        }
        return localized("Loading...");
    }

    QString text;
    const int shown = state.shownCount;
    if (state.viewType == QVViewType::kThumbnailView && state.hasGridText) {
        // toInt gives 0 for text that is not a number, so such grid text reads as no selection and
        // shows the plain count.
        const int selected = state.gridText.toInt();
        text = selected == 0 ? countWithLabel(shown)
                             : QStringLiteral("%1 of %2 selected").arg(state.gridText).arg(shown);
    } else {
        text = state.listSelectedRows == 0 ? countWithLabel(shown)
                                           : QStringLiteral("%1 of %2 selected").arg(state.listSelectedRows).arg(shown);
    }

    int downloading = state.downloading;
    int total = 0;
    // A live filter leaves total at 0, so its progress never takes the "of" form. A smart folder
    // request with downloads running measures them against the shown items, and other cases use
    // the initial number.
    if (state.liveFilter) {
        downloading = state.liveFilterDownloading;
    } else if (state.requestType == QVAggregate::kSmartAggregate && downloading != 0) {
        total = shown;
    } else {
        total = state.initialDownloading;
    }
    if (downloading != 0 || total != 0) {
        // With 2 downloading and a total of 5 this adds ", 2 of 5 downloading"; with 3 and a total
        // of 3 or 0 it adds ", 3 downloading". With 0 and 5 it still reports ", 0 of 5
        // downloading".
        text += total <= downloading ? QStringLiteral(", %1 downloading").arg(downloading)
                                     : QStringLiteral(", %1 of %2 downloading").arg(downloading).arg(total);
    }

    if (state.aggregateType == QVAggregate::kFavoriteAggregate && shown > 0 && !state.scheduledTime.isEmpty())
        text += QStringLiteral(". Download scheduled for %1.").arg(state.scheduledTime);
    return text;
}

QColor shadowColourForText(const QColor& textColour)
{
    return QVProgressIndicatorController::shadowColourForText(textColour);
}

void setStyledText(QLabel& field, const QString& text)
{
    field.setAlignment(Qt::AlignCenter);
    QVProgressIndicatorController::applyTitleShadow(field);
    field.setToolTip(text);
    // A hidden label may not have been laid out yet, so its width is not used and the full text is
    // set. The tooltip has the full text in either case.
    const int width = field.isVisible() ? field.contentsRect().width() : 0;
    field.setText(width > 0 ? field.fontMetrics().elidedText(text, Qt::ElideRight, width) : text);
    // Drawn at the next paint, never here: the grid sets the line from inside its own paint event, and on a scaled
    // screen Qt makes the window a new paint device at every paint, so a nested paint would free the one the outer
    // paint is still drawing on.
    field.update();
}

} // namespace QVStatusLine
