/*
 * Answers the item views from fields a test fills in and turns their calls into strings in mCalls,
 * kept in call order. Most methods append one entry and do nothing else, so a test compares text
 * instead of watching effects. The exceptions are the selection change, which also updates the
 * state the test reads, and idleTick, which listens to the item model and reports rows without
 * logging.
 */
#include "support/FakeContentPane.h"

#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"

namespace {
QString yesNo(bool value)
{
    return value ? QStringLiteral("YES") : QStringLiteral("NO");
}
// Gives "2,5" for rows 2 and 5, and an empty text for no rows, so the logged call then ends at its
// colon.
QString joined(const QList<int>& numbers)
{
    QStringList texts;
    for (const int number : numbers)
        texts << QString::number(number);
    return texts.join(QLatin1Char(','));
}
} // namespace

FakeContentPane::ItemPtr FakeContentPane::itemAtIndex(int index) const
{
    return index >= 0 && index < mItems.size() ? mItems.at(index) : nullptr;
}

void FakeContentPane::showStatusWithTheString(const QString& selectionText)
{
    mCalls << QStringLiteral("showStatusWithTheString:") + selectionText;
}

void FakeContentPane::enableOrDisableButtons(bool enable)
{
    mCalls << QStringLiteral("enableOrDisableButtons:") + yesNo(enable);
}

void FakeContentPane::handleTheButtonsBasedOnSelectedItems()
{
    mCalls << QStringLiteral("handleTheButtonsBasedOnSelectedItems");
}

void FakeContentPane::playSelectedItemAtIndex(int row)
{
    mCalls << QStringLiteral("playSelectedItemAtIndex:") + QString::number(row);
}

void FakeContentPane::deleteItemsInSet(const QList<int>& indexes)
{
    mCalls << QStringLiteral("deleteItemsInSet:") + joined(indexes);
}

void FakeContentPane::removeItemInLiveSearchIsItFromListView(const ItemPtr& item, bool fromListView)
{
    // log() appends the entry and the next line extends that same entry: item id7 with true ends
    // as "removeItemInLiveSearch:id7:YES".
    log(QStringLiteral("removeItemInLiveSearch:"), item);
    mCalls.last() += QStringLiteral(":") + yesNo(fromListView);
}

std::vector<int> FakeContentPane::idleTick()
{
    // Brings the model up to date with mItems before listening, so changes made by that update are
    // not counted as progress.
    shownItems();
    std::vector<int> rows;
    const QMetaObject::Connection heard = QObject::connect(&mShown, &QAbstractItemModel::dataChanged,
        [&rows](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
            // A change spanning rows 2 to 4 adds 2, 3 and 4. Rows are not deduplicated, and a
            // change that names no roles is ignored.
            if (roles.contains(QVShownItemsModel::kProgressRole))
                for (int row = from.row(); row <= to.row(); ++row)
                    rows.push_back(row);
        });
    mShown.refreshDownloading();
    // The lambda holds a reference to the local rows, so the connection must not outlive this
    // call.
    QObject::disconnect(heard);
    return rows;
}

void FakeContentPane::tableViewDidClickTableColumn(const QString& columnID)
{
    mCalls << QStringLiteral("didClickTableColumn:") + columnID;
}

void FakeContentPane::tableViewSelectionDidChange(const QList<int>& selectedRows)
{
    mSelectedIndices = selectedRows;
    mCalls << QStringLiteral("tableViewSelectionDidChange:") + joined(selectedRows);
}

QStringList FakeContentPane::tableViewWriteRowsToPasteboard(const QList<int>& rows)
{
    mCalls << QStringLiteral("writeRowsToPasteboard:") + joined(rows);
    // The answer is what the test set, whatever rows were asked for.
    return mPasteboardRows;
}

void FakeContentPane::selectColumn(int menuTag)
{
    mCalls << QStringLiteral("selectColumn:") + QString::number(menuTag);
}

void FakeContentPane::log(const QString& call, const ItemPtr& item)
{
    mCalls << call + (item ? item->itemID() : QStringLiteral("nil"));
}
