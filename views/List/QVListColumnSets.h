#pragma once

#include "platform/Typography.h"
#include "views/List/QVListColumn.h"

#include <QString>
#include <QStringList>
#include <Qt>

#include <optional>
#include <utility>

// The list's columns: the two sets (videos and photos) in their fixed order, how each column is laid out, which
// columns a collection shows when it has stored none, and the stored form of a collection's choice (the user
// default "<collection key>Columns": the identifiers in display order). A column's identifier is also its header
// text. "State Controls" and "Name" are always the first two columns. Main thread.
class QVListColumnSets {
public:
    inline static const QString kStateControls = QStringLiteral("State Controls");
    inline static const QString kName = QStringLiteral("Name");
    inline static const QString kDownloadedOn = QStringLiteral("Downloaded On");
    inline static const QString kSize = QStringLiteral("Size");
    inline static const QString kDuration = QStringLiteral("Duration");
    inline static const QString kRating = QStringLiteral("Rating");
    inline static const QString kDescription = QStringLiteral("Description");
    inline static const QString kCategories = QStringLiteral("Categories");
    inline static const QString kTimeRemaining = QStringLiteral("Time Remaining");
    inline static const QString kSiteInformation = QStringLiteral("Site Information");
    inline static const QString kDownloadProgress = QStringLiteral("Download Progress");
    inline static const QString kDimension = QStringLiteral("Dimension");
    inline static const QString kFormat = QStringLiteral("Format");
    inline static const QString kTags = QStringLiteral("Tags");
    inline static const QString kColumnsKeySuffix = QStringLiteral("Columns");
    // The "Downloaded On" header of collections whose items were not downloaded by the user.
    inline static const QString kAddedToSiteOnTitle = QStringLiteral("Added to Site on");
    inline static const QString kStateControlsTitle = QStringLiteral(" ");
    inline static const QString kCellFontFamily = Typography::kInterfaceFamily;
    static constexpr double kCellFontPointSize = 11.0;
    // The list font the cell font was chosen beside; the cells keep their size in proportion to the list's own
    // font here, so they read smaller than the titles as they were meant to.
    static constexpr double kDesignListFontPointSize = 13.0;

    // mUserColumns and mUserPhotoColumns.
    static const QStringList& videoColumns();
    static const QStringList& photoColumns();
    // Whether a collection's columns come from the photo set: never for the Trash, burn, downloading and
    // favourites collections; otherwise for any category but video.
    static bool usesPhotoColumns(int aggregateType, int aggregateCategory);
    // The set a collection shows when it has stored none, "State Controls" and "Name" included.
    static QStringList defaultColumns(int aggregateType, int aggregateCategory);
    // The layout of a column of the given set in a collection of this type; nothing for an identifier the set
    // does not hold. "State Controls" and "Name" keep the widths the list gives them.
    // A list font size, when given, sets the small cell font in proportion to it.
    static std::optional<QVListColumn> columnSpec(
        const QString& identifier, bool photo, int aggregateType, double listFontPointSize = 0.0);
    static QString headerTitle(const QString& identifier, int aggregateType);

    // ---- the stored form ----
    static QString aggregateColumnsKey(const QString& aggregateKey);
    // The stored set of a collection, as the list can show it: identifiers the set has no column for and repeats
    // are dropped and the first two columns put in front. Nothing when the collection has stored no set.
    static std::optional<QStringList> storedColumns(const QString& aggregateKey, bool photo);
    static void saveColumnListForKey(const QString& aggregateKey, const QStringList& identifiers);
    // The stored set, else the default.
    static QStringList columnsForAggregate(const QString& aggregateKey, int aggregateType, int aggregateCategory);

    // ---- the header menu's column chooser ----
    // The column a menu tag names (photo set or not, identifier); nothing for any other tag.
    static std::optional<std::pair<bool, QString>> columnForMenuTag(int tag);
};
