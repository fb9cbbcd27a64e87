#pragma once

#include <QDateTime>
#include <QHash>
#include <QSize>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QVMediaItem;

// What each cell of the list shows for an item, and the edits the list may make. Sizes and play times are written
// the same way whatever the user's locale; dates in the person's own short form. Facts read from
// a file (its size, an image's pixel size and kind) are kept per path until forgetFiles(), so drawing a row does
// not touch the disk again. Main thread.
class QVListCellValues {
public:
    using ItemPtr = std::shared_ptr<QVMediaItem>;
    // The title of the site with this key.
    using SiteTitleLookup = std::function<QString(const QString& siteKey)>;

    explicit QVListCellValues(SiteTitleLookup siteTitle = {});

    // The value of a column for an item shown in a collection of this type; invalid (nothing shown) for a
    // column without a value or one of the other media's columns.
    QVariant valueFor(const QString& columnID, const ItemPtr& item, int aggregateType) const;
    void forgetFiles() const;

    // "HH:MM:SS" as kept; a downloaded item's play time under an hour as "MM:SS".
    static QString durationText(const QString& playTime, int state);
    // Whole KB, MB or GB (1,024-based, the remainder dropped); nothing below 1,024 bytes.
    static QString sizeTextForBytes(qint64 bytes);
    // The short date and time, in the program's fixed format ("12/16/26 3:45 PM").
    static QString systemFormatForDate(const QDateTime& date);
    // Whether the "Downloaded On" column shows the date the site published the item rather than the download's.
    static bool showsDateAdded(int aggregateType);

    // ---- editing ----
    // Only a library's downloaded items, and only their editable columns.
    static bool shouldEdit(const QString& columnID, const ItemPtr& item, int aggregateType);
    // Stores an edit of "Name" (a non-empty new title) or "Description" (a changed text); true when something was
    // stored.
    static bool applyEdit(const QString& columnID, const ItemPtr& item, const QVariant& value);

private:
    struct FileFacts {
        qint64 size = -1; // -1: no file
        QSize dimensions;
        QString imageKind;
        bool imageRead = false;
    };
    const FileFacts& factsFor(const QString& path, bool image) const;

    SiteTitleLookup mSiteTitle;
    mutable QHash<QString, FileFacts> mFileFacts;
};
