#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// The list's sort: the column the shown collection is sorted by, its direction and the column last clicked. The
// collection sorts its stored order by it and the list's proxy orders its rows the same way. The direction is kept in
// the view state under "Sort Order" as it always was stored: 1 (or a missing entry) means ascending. Main thread.
class QVListSortState {
public:
    // What a click on a column header asks for.
    enum class ClickResult { kIgnored, kSortNewColumn, kFlipOrder };

    // Only these columns sort.
    static bool isSortable(const QString& columnID);

    QString sortIdentifier() const { return mSortIdentifier; }
    bool sortAscending() const { return mSortAscending; }
    QString lastColumn() const { return mLastColumn; }
    void setSortIdentifier(const QString& identifier) { mSortIdentifier = identifier; }

    // A header click: a sortable column other than the last clicked becomes the sort column, ascending; the last
    // clicked column flips the order. Nothing while the live filter is on.
    ClickResult clickColumn(const QString& columnID, bool liveFilterOn);
    // The sort column was taken out of the list: "Name", ascending.
    void fallBackToName();
    // The collection's stored sort; the stored column only when the list shows it, else "Name".
    void restore(const QString& storedIdentifier, bool storedAscending, const QStringList& shownColumns);
    // The stored forms: "Sort Identifier" and "Sort Order".
    void store(QVariantMap& viewState) const;

private:
    QString mSortIdentifier = QStringLiteral("Name");
    bool mSortAscending = true;
    QString mLastColumn;
};
