#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>

class QVMediaItem;

// The order of items by one of the list's sort columns ("Name", "Rating", "Size", "Downloaded On", "Format",
// "Site Information", as localised) or by a search's "Rank", up or down. Titles compare naturally and without a
// locale; missing values keep together (before the others, except a missing rank, after). A collection sorts
// its stored order by it and the list's sort proxy orders its rows by it, so both agree. Main thread or any, one
// order per thread.
class QVItemSortOrder {
public:
    // One item's value in the column, read once so that comparing never calls out.
    struct Value {
        QString text;
        double number = 0.0;
        QDateTime date;
        bool missing = false;
    };

    // The order by the column of this title in a collection of this type (site collections order "Downloaded
    // On" by the date the site published an item); no order for any other title.
    QVItemSortOrder(const QString& columnTitle, bool ascending, int aggregateType);

    bool isValid() const { return mColumn != Column::None; }
    Value valueOf(const std::shared_ptr<QVMediaItem>& item) const;
    // True when a comes strictly before b in this order (direction included): a strict weak order.
    bool before(const Value& a, const Value& b) const;

private:
    enum class Column { None, Name, Rating, Size, DownloadedOn, Format, Rank, SiteInformation };
    static Column columnForTitle(const QString& title);
    int compare(const Value& a, const Value& b) const;

    Column mColumn = Column::None;
    bool mAscending = true;
    int mAggregateType = 0;
    mutable QHash<QString, QString> mSiteTitles; // the site titles read so far
};
