/*
 * Holds a list's sort column and direction, which change through header clicks, a stored view
 * state or the fall back to the name column, and writes them back to a view-state map. The last
 * clicked column is kept apart from the sort column, and only clickColumn() sets it.
 */
#include "mainwindow/QVListSortState.h"

#include "mainwindow/QVViewStateDictionary.h"
#include "views/List/QVListColumnSets.h"

bool QVListSortState::isSortable(const QString& columnID)
{
    using C = QVListColumnSets;
    return columnID == C::kName || columnID == C::kSize || columnID == C::kRating || columnID == C::kDownloadedOn
        || columnID == C::kFormat || columnID == C::kSiteInformation;
}

QVListSortState::ClickResult QVListSortState::clickColumn(const QString& columnID, bool liveFilterOn)
{
    if (liveFilterOn || !isSortable(columnID))
        return ClickResult::kIgnored;
    // A restored sort does not count as a click: with nothing clicked before, the first click on a
    // restored size column sorts it ascending, and only the second flips it.
    if (columnID != mLastColumn) {
        mSortIdentifier = columnID;
        mSortAscending = true;
        mLastColumn = columnID;
        return ClickResult::kSortNewColumn;
    }
    mSortAscending = !mSortAscending;
    return ClickResult::kFlipOrder;
}

void QVListSortState::fallBackToName()
{
    mSortIdentifier = QVListColumnSets::kName;
    mSortAscending = true;
}

void QVListSortState::restore(const QString& storedIdentifier, bool storedAscending, const QStringList& shownColumns)
{
    // The stored direction stays even when the stored column is not shown and the name column
    // takes its place.
    mSortAscending = storedAscending;
    mSortIdentifier = !storedIdentifier.isEmpty() && shownColumns.contains(storedIdentifier) ? storedIdentifier
                                                                                             : QVListColumnSets::kName;
}

void QVListSortState::store(QVariantMap& viewState) const
{
    viewState.insert(QVViewStateDictionary::kSortIdentifier, mSortIdentifier);
    viewState.insert(QVViewStateDictionary::kSortOrder, mSortAscending ? 1 : 0);
}
