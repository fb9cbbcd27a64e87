// The list's columns, cell values, edits and sort state as rules: no window, no registry.

#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"
#include "core/QVNaturalCompare.h"
#include "core/QVVideoItem.h"
#include "mainwindow/QVListSortState.h"
#include "platform/UserDefaults.h"
#include "views/List/QVListCellValues.h"
#include "views/List/QVListColumnSets.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QVariantList>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

using Sets = QVListColumnSets;
using Values = QVListCellValues;
using Sort = QVListSortState;

// ---- natural order ----

struct OrderCase {
    const char* a;
    const char* b;
    int expected; // -1, 0 or 1
};

// Carries no state of its own; each OrderCase below becomes one test that reads its row through
// GetParam().
class NaturalOrder : public ::testing::TestWithParam<OrderCase> { };

TEST_P(NaturalOrder, ComparesAsPeopleRead)
{
    const OrderCase& c = GetParam();
    // Decoded as UTF-8 because the É row needs it: read byte by byte, the two cases of that letter
    // would not be seen as one.
    const QString a = QString::fromUtf8(c.a);
    const QString b = QString::fromUtf8(c.b);
    // A comparator may return a number of any size, so only its sign counts: 7 gives 1 - 0 = 1, -7
    // gives 0 - 1 = -1, and 0 stays 0.
    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    EXPECT_EQ(sign(QVNaturalCompare::compare(a, b)), c.expected) << c.a << " / " << c.b;
    // Swapping the operands must negate the result, or a sort built on the comparator could depend
    // on which item it happened to pass first. For a row that expects 0, both directions must give
    // 0.
    EXPECT_EQ(sign(QVNaturalCompare::compare(b, a)), -c.expected) << "the other way round";
}

// Digit runs compare by value: "Clip 2" precedes "Clip 10" although the character 1 is below 2,
// and "007" equals "7". The long runs of 20 and 21 digits exceed what a 64-bit integer holds, so
// turning them into one would overflow. Case is ignored, accented letters included, and equality
// there is a true 0, which is what lets a stable sort keep such titles in their old order. A text
// that is a prefix of the other comes first, so the empty text leads.
INSTANTIATE_TEST_SUITE_P(Texts, NaturalOrder,
    ::testing::Values(OrderCase { "Clip 2", "Clip 10", -1 }, OrderCase { "clip 2", "Clip 10", -1 },
        OrderCase { "Clip 10", "Clip 9b", 1 }, OrderCase { "Cat", "cat", 0 }, OrderCase { "Video 007", "video 7", 0 },
        OrderCase { "", "a", -1 }, OrderCase { "", "", 0 }, OrderCase { "abc", "abcd", -1 },
        OrderCase { "a2b3", "a2b20", -1 }, OrderCase { "x 99999999999999999999", "x 100000000000000000000", -1 },
        OrderCase { "Zebra", "apple", 1 }, OrderCase { "Édith", "édith", 0 }, OrderCase { "file-1", "file1", -1 },
        OrderCase { "1", "a", -1 }));

// ---- column sets ----

struct DefaultCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores, as GoogleTest demands.
    const char* name;
    int type;
    // Read together with the type: the same category can lead to different columns, as the trash
    // and photo library rows show.
    int category;
    // Compared as a list, so the order from left to right is part of the rule as well as the
    // membership.
    QStringList columns;
};

class DefaultColumns : public ::testing::TestWithParam<DefaultCase> { };

TEST_P(DefaultColumns, FollowTheKindOfCollection)
{
    EXPECT_EQ(Sets::defaultColumns(GetParam().type, GetParam().category), GetParam().columns);
}

// For favourites, downloads and trash the type decides: the trash row has the photo category, yet
// gets Description and Site Information and no Dimension. For the listing, library and user rows
// the category decides instead, with video giving Size and Duration and photo giving Dimension. A
// mixed user collection is laid out like the photo library. Every row starts with the controls and
// the name, an order that stored sets are also forced into.
INSTANTIATE_TEST_SUITE_P(Collections, DefaultColumns,
    ::testing::Values(DefaultCase { "favourites", QVAggregate::kFavoriteAggregate, QVAggregate::kMixedCategory,
                          { Sets::kStateControls, Sets::kName, Sets::kDownloadedOn, Sets::kRating, Sets::kDescription,
                              Sets::kSiteInformation } },
        DefaultCase { "downloading", QVAggregate::kDownloadingAggregate, QVAggregate::kMixedCategory,
            { Sets::kStateControls, Sets::kName, Sets::kDownloadedOn, Sets::kRating, Sets::kDescription,
                Sets::kSiteInformation, Sets::kDownloadProgress } },
        DefaultCase { "trash", QVAggregate::kTrashAggregate, QVAggregate::kPhotoCategory,
            { Sets::kStateControls, Sets::kName, Sets::kDownloadedOn, Sets::kRating, Sets::kDescription,
                Sets::kSiteInformation } },
        DefaultCase { "video_listing", QVAggregate::kSiteListingAggregate, QVAggregate::kVideoCategory,
            { Sets::kStateControls, Sets::kName, Sets::kDownloadedOn, Sets::kSize, Sets::kDuration, Sets::kRating } },
        DefaultCase { "photo_library", QVAggregate::kDefaultAggregate, QVAggregate::kPhotoCategory,
            { Sets::kStateControls, Sets::kName, Sets::kDownloadedOn, Sets::kDimension, Sets::kRating } },
        DefaultCase { "mixed_collection", QVAggregate::kUserAggregate, QVAggregate::kMixedCategory,
            { Sets::kStateControls, Sets::kName, Sets::kDownloadedOn, Sets::kDimension, Sets::kRating } }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ListColumns, EachColumnIsLaidOutByItsKind)
{
    struct Case {
        QString identifier;
        // Selects the photo or the video set of columns; an identifier outside the chosen set
        // yields no spec at all.
        bool photo;
        int type;
        // Equal minimum and maximum leave a column no room to be resized, as with Rating at 65,
        // 65, 65; Description may range from 65 to 250.
        int width, minimum, maximum;
        bool right;
        QVListColumn::Cell cell;
        bool editable;
    };
    using K = QVListColumn;
    const int user = QVAggregate::kUserAggregate;
    const int downloading = QVAggregate::kDownloadingAggregate;
    // Description is listed twice because its starting width depends on the collection: 150 in a
    // user collection but 65, its minimum, among the downloads. The progress column keeps 150 in
    // both. Editability follows the column here, not the collection; whether a given item may
    // really be edited is decided by Values::shouldEdit.
    for (const Case& c : {
             Case { Sets::kRating, false, user, 65, 65, 65, false, K::kRatingCell, false },
             Case { Sets::kSize, false, user, 65, 65, 65, true, K::kTextCell, false },
             Case { Sets::kDuration, false, user, 65, 65, 65, true, K::kTextCell, false },
             Case { Sets::kDimension, true, user, 80, 80, 80, true, K::kTextCell, false },
             Case { Sets::kDescription, false, user, 150, 65, 250, false, K::kTextCell, true },
             Case { Sets::kTimeRemaining, false, user, 150, 65, 250, true, K::kTextCell, false },
             Case { Sets::kDownloadProgress, false, user, 150, 65, 250, false, K::kProgressCell, false },
             Case { Sets::kDescription, false, downloading, 65, 65, 250, false, K::kTextCell, true },
             Case { Sets::kDownloadProgress, false, downloading, 150, 65, 250, false, K::kProgressCell, false },
         }) {
        const std::optional<QVListColumn> spec = Sets::columnSpec(c.identifier, c.photo, c.type);
        // Fatal, because the lines below dereference the optional; a missing spec ends the whole
        // test rather than just this row.
        ASSERT_TRUE(spec.has_value()) << c.identifier.toStdString();
        EXPECT_EQ(spec->width, c.width) << c.identifier.toStdString();
        EXPECT_EQ(spec->minWidth, c.minimum) << c.identifier.toStdString();
        EXPECT_EQ(spec->maxWidth, c.maximum) << c.identifier.toStdString();
        // Tests the right-align bit alone, so a vertical alignment combined with it does not
        // matter.
        EXPECT_EQ(spec->alignment.testFlag(Qt::AlignRight), c.right) << c.identifier.toStdString();
        EXPECT_EQ(spec->cell, c.cell) << c.identifier.toStdString();
        EXPECT_EQ(spec->editable, c.editable) << c.identifier.toStdString();
        EXPECT_EQ(spec->fontFamily, QStringLiteral("DejaVu Sans")) << c.identifier.toStdString();
        // No list font size is passed in this call, and the result is the plain 11 points; the
        // scaled sizes are checked further down.
        EXPECT_EQ(spec->fontPointSize, 11.0);
    }
    // The first two keep the list's own widths and font.
    const std::optional<QVListColumn> name = Sets::columnSpec(Sets::kName, true, user);
    ASSERT_TRUE(name.has_value());
    EXPECT_TRUE(name->editable);
    // An empty family stands for "use the list's font", in contrast to the named family of the
    // columns in the table.
    EXPECT_TRUE(name->fontFamily.isEmpty());
    EXPECT_EQ(Sets::columnSpec(Sets::kStateControls, false, user)->cell, QVListColumn::kControlsCell);
    // The size scales as 11/13 of the list's font. A 13 point list gives 11, and a 9.75 point list
    // gives 9.75 * 11 / 13 = 8.25.
    EXPECT_DOUBLE_EQ(Sets::columnSpec(Sets::kRating, false, user, 13.0)->fontPointSize, 11.0);
    EXPECT_DOUBLE_EQ(Sets::columnSpec(Sets::kRating, false, user, 9.75)->fontPointSize, 8.25)
        << "in proportion to the list's own font";
    // The spec takes its header title from the collection type it was asked for, so a spec made
    // for one type must not be reused for another.
    EXPECT_EQ(Sets::columnSpec(Sets::kDownloadedOn, false, QVAggregate::kFavoriteAggregate)->headerTitle(),
        QStringLiteral("Added to Site on"));
    EXPECT_FALSE(Sets::columnSpec(Sets::kDimension, false, user).has_value()) << "no photo column in the video set";
    // The reverse of the check before it: Duration belongs to the video set and is absent from the
    // photo one.
    EXPECT_FALSE(Sets::columnSpec(Sets::kDuration, true, user).has_value());
}

TEST(ListColumns, TheDateColumnIsTitledForWhereTheItemsCameFrom)
{
    // These four types share the site's wording for the date column. The cells must agree with the
    // title: in favourites they show the date added, not the date downloaded.
    for (const int type : { QVAggregate::kSiteListingAggregate, QVAggregate::kSiteSearchAggregate,
             QVAggregate::kDownloadingAggregate, QVAggregate::kFavoriteAggregate })
        EXPECT_EQ(Sets::headerTitle(Sets::kDownloadedOn, type), QStringLiteral("Added to Site on")) << type;
    for (const int type : { QVAggregate::kDefaultAggregate, QVAggregate::kUserAggregate, QVAggregate::kTrashAggregate,
             QVAggregate::kSmartAggregate })
        EXPECT_EQ(Sets::headerTitle(Sets::kDownloadedOn, type), QStringLiteral("Downloaded On")) << type;
    // A single blank, not an empty string, which this comparison would tell apart.
    EXPECT_EQ(Sets::headerTitle(Sets::kStateControls, 0), QStringLiteral(" "));
    EXPECT_EQ(Sets::headerTitle(Sets::kRating, 0), QStringLiteral("Rating"));
}

// Preferences are shared by the whole process, so each test here points them at a file in its own
// temporary folder. Without that, a column set stored by one test could be read back by another.
class StoredColumns : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standardUserDefaults().setStoragePathForTesting(mFolder.filePath(QStringLiteral("prefs.ini")));
    }
    // Runs while mFolder still exists, so the preferences let go of the path before the folder is
    // deleted.
    void TearDown() override { UserDefaults::standardUserDefaults().setStoragePathForTesting(QString()); }
    // GoogleTest builds a new fixture object for each test, which gives each one an empty folder
    // and hence no stored columns at the start.
    QTemporaryDir mFolder;
};

// Goes through the life of one stored set in order: nothing stored, stored by the list, damaged,
// and finally of the wrong type. Each step overwrites the value of the one before it under the
// same key, so the steps can't be reordered freely.
TEST_F(StoredColumns, AStoredSetIsKeptPerCollectionAndReadBackAsTheListCanShowIt)
{
    const QString key = QStringLiteral("Aggregate12");
    EXPECT_EQ(Sets::aggregateColumnsKey(key), QStringLiteral("Aggregate12Columns"));
    // No value, rather than an empty list, says that nothing was stored; columnsForAggregate then
    // falls back to the defaults.
    EXPECT_FALSE(Sets::storedColumns(key, false).has_value());
    EXPECT_EQ(Sets::columnsForAggregate(key, QVAggregate::kUserAggregate, QVAggregate::kVideoCategory),
        Sets::defaultColumns(QVAggregate::kUserAggregate, QVAggregate::kVideoCategory));

    // Holds Categories, which none of the default sets tabled above contains, so reading it back
    // cannot be confused with falling back to a default.
    const QStringList chosen { Sets::kStateControls, Sets::kName, Sets::kRating, Sets::kCategories };
    Sets::saveColumnListForKey(key, chosen);
    UserDefaults::standardUserDefaults().synchronize();
    EXPECT_EQ(Sets::columnsForAggregate(key, QVAggregate::kUserAggregate, QVAggregate::kVideoCategory), chosen);

    // A hand-edited file: unknown and repeated columns are dropped, the first two put back in front.
    UserDefaults::standardUserDefaults().setValue(Sets::aggregateColumnsKey(key),
        QVariantList { QStringLiteral("Rating"), QStringLiteral("Colour"), QStringLiteral("Name"),
            QStringLiteral("Rating"), 42, QStringLiteral("Dimension") });
    // Traced: Colour and 42 are not columns and go, the second Rating is a repeat and goes, Name
    // moves up to second place and the missing controls are put in first. Dimension then falls out
    // because this read asks for video columns.
    EXPECT_EQ(Sets::storedColumns(key, false), (QStringList { Sets::kStateControls, Sets::kName, Sets::kRating }))
        << "Dimension is no video column";
    // The same stored value, now read for photos, still yields Dimension. The cleaning therefore
    // happens on each read and does not write the shortened list back, which would have lost the
    // column.
    EXPECT_EQ(Sets::storedColumns(key, true),
        (QStringList { Sets::kStateControls, Sets::kName, Sets::kRating, Sets::kDimension }));
    UserDefaults::standardUserDefaults().setValue(Sets::aggregateColumnsKey(key), QStringLiteral("Rating"));
    EXPECT_FALSE(Sets::storedColumns(key, false).has_value()) << "not an array: nothing stored";
}

TEST(ListColumns, TheHeaderMenuTagsNameTheirColumns)
{
    // Each row gives the tag, whether it is a photo column, and the identifier. The tags do not
    // split into two neat ranges: 15 is a video column although it lies above the photo ones.
    const std::vector<std::tuple<int, bool, QString>> table { { 0, false, Sets::kCategories },
        { 3, false, Sets::kDuration }, { 6, false, Sets::kTimeRemaining }, { 7, true, Sets::kDescription },
        { 10, true, Sets::kFormat }, { 12, true, Sets::kTags }, { 14, true, Sets::kSiteInformation },
        { 15, false, Sets::kSiteInformation } };
    for (const auto& [tag, photo, identifier] : table) {
        const auto column = Sets::columnForMenuTag(tag);
        ASSERT_TRUE(column.has_value()) << tag;
        // The pair is needed because both media can have the same column: tags 14 and 15 both lead
        // to Site Information and differ only in this flag.
        EXPECT_EQ(column->first, photo) << tag;
        EXPECT_EQ(column->second, identifier) << tag;
    }
    // One tag below the range, the gap inside it, the first one past its end, and one far outside.
    // Each must give no column instead of a neighbour's.
    for (const int tag : { -1, 13, 16, 99 })
        EXPECT_FALSE(Sets::columnForMenuTag(tag).has_value()) << tag;
}

// ---- cell values ----

TEST(ListCellValues, PlayTimesAndSizesAreWrittenTheFixedWay)
{
    // For an item that is on disk a leading "00:" is dropped, so 00:03:25 becomes 03:25.
    EXPECT_EQ(Values::durationText(QStringLiteral("00:03:25"), QVMediaItem::kDownloaded), QStringLiteral("03:25"));
    EXPECT_EQ(Values::durationText(QStringLiteral("00:03:25"), QVMediaItem::kViewed), QStringLiteral("03:25"));
    // A non-zero hour must stay, or an hour-long clip would read as three minutes.
    EXPECT_EQ(Values::durationText(QStringLiteral("01:03:25"), QVMediaItem::kViewed), QStringLiteral("01:03:25"));
    // An item that is not downloaded shows the play time exactly as it was given, zero hour
    // included.
    EXPECT_EQ(
        Values::durationText(QStringLiteral("00:03:25"), QVMediaItem::kNotDownloaded), QStringLiteral("00:03:25"));
    // There is no hour field to remove here, so the text passes through unchanged and is not
    // padded.
    EXPECT_EQ(Values::durationText(QStringLiteral("3:25"), QVMediaItem::kViewed), QStringLiteral("3:25"));
    EXPECT_EQ(Values::durationText(QString(), QVMediaItem::kViewed), QString());

    // The division truncates and uses 1024 as its step: 1048575 / 1024 is 1023.99 and shows as
    // 1023 KB, one byte short of a megabyte. Anything under 1024, negative counts included, gives
    // an empty text. Gigabytes are the largest unit, so 5000000000000 bytes become 4656 GB and not
    // terabytes.
    const std::vector<std::pair<qint64, const char*>> sizes { { -1, "" }, { 0, "" }, { 500, "" }, { 1023, "" },
        { 1024, "1 KB" }, { 2048, "2 KB" }, { 1048575, "1023 KB" }, { 5242880, "5 MB" }, { 3221225472, "3 GB" },
        { 5000000000000, "4656 GB" } };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(Values::sizeTextForBytes(bytes), QString::fromUtf8(text)) << bytes;
}

TEST(ListCellValues, DatesFollowTheUsersLocale)
{
    // Day 7 and month 3 differ and are both below 10, so the texts reveal the order of the two as
    // well as any leading zero.
    const QDateTime date(QDate(2026, 3, 7), QTime(15, 4), Qt::LocalTime);
    // A default-constructed QLocale is a copy of the current default, kept here so that it can be
    // put back after the loop.
    const QLocale saved;
    QStringList written;
    for (const QLocale& locale : { QLocale(QLocale::German, QLocale::Germany),
             QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale(QLocale::English, QLocale::UnitedStates) }) {
        // systemFormatForDate takes no locale, so the process-wide default is the only way to tell
        // it which one to use.
        QLocale::setDefault(locale);
        written.append(Values::systemFormatForDate(date));
        EXPECT_EQ(written.last(), locale.toString(date, QLocale::ShortFormat)) << locale.name().toStdString();
    }
    // Put back before the remaining checks, as the default is shared with every later test in the
    // process. A failed EXPECT in the loop does not leave the function, so this line is still
    // reached.
    QLocale::setDefault(saved);
    // Day before month in Germany and Britain, month first in the United States.
    EXPECT_TRUE(written.at(0).startsWith(QStringLiteral("07.03."))) << written.at(0).toStdString();
    // Only the start is compared, since the year and the time of day follow it.
    EXPECT_TRUE(written.at(1).startsWith(QStringLiteral("07/03/"))) << written.at(1).toStdString();
    EXPECT_TRUE(written.at(2).startsWith(QStringLiteral("3/7/"))) << written.at(2).toStdString();
}

// Returned as QVVideoItem rather than the base type. The state is the one thing that varies,
// because play time, date and editability all depend on it.
std::shared_ptr<QVVideoItem> video(int state)
{
    auto item = std::make_shared<QVVideoItem>();
    item->setItemID(QStringLiteral("v"));
    item->setItemType(QVMediaItem::kVideoItem);
    item->setState(state);
    return item;
}

// Built on the base class, with the item type marking it as a photo; the value code must pick the
// photo columns from that.
std::shared_ptr<QVMediaItem> photo(int state)
{
    auto item = std::make_shared<QVMediaItem>();
    item->setItemID(QStringLiteral("p"));
    item->setItemType(QVMediaItem::kPhotoItem);
    item->setState(state);
    return item;
}

// Asks one value object for each column of a clip and of a picture. The fields are given distinct
// texts on purpose, so that a column reading the wrong field fails instead of matching by chance.
TEST(ListCellValues, EachColumnShowsItsFieldAndNothingForTheOtherMedia)
{
    QTemporaryDir folder;
    const QString movie = folder.filePath(QStringLiteral("movie.mp4"));
    QFile file(movie);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 5 * 1024 * 1024 bytes, set as a length without writing any data. The item gets no size text
    // yet, so "5 MB" can only come from the file.
    ASSERT_TRUE(file.resize(5242880));
    file.close();
    const QString picture = folder.filePath(QStringLiteral("picture.png"));
    // A real picture is needed: the item is told nothing but its path and category, so 32x24 has
    // to be read from the file.
    QImage(32, 24, QImage::Format_RGB32).save(picture);

    // The lookup turns a site key into the name to show. An item stores only the key, and a key
    // the lookup does not know gives an empty text.
    const Values values(
        [](const QString& site) { return site == QLatin1String("s1") ? QStringLiteral("Clipwell") : QString(); });
    const int library = QVAggregate::kDefaultAggregate;

    const auto clip = video(QVMediaItem::kViewed);
    // Differs from the display title below, which tells the two apart: the Name column shows "My
    // clip", while the controls column carries "clip.flv".
    clip->setTitle(QStringLiteral("clip.flv"));
    clip->setTitleForDisplay(QStringLiteral("My clip"));
    clip->setPlayTime(QStringLiteral("00:03:25"));
    clip->setFilePath(movie);
    clip->setCategory(QStringLiteral("Comedy"));
    clip->setDescription(QStringLiteral("Funny"));
    clip->setRating(4);
    clip->setSiteKey(QStringLiteral("s1"));
    // The two dates differ so that the date column proves which one it took: this one in the
    // library, the date added in favourites.
    clip->setDateDownloaded(QDateTime(QDate(2026, 1, 2), QTime(9, 30), Qt::LocalTime));
    clip->setDateAdded(QDateTime(QDate(2025, 5, 6), QTime(8, 0), Qt::LocalTime));

    // Left without a rating, which must show as 0.0 and not as a blank cell.
    const auto image = photo(QVMediaItem::kDownloaded);
    image->setFilePath(picture);
    image->setCategory(QStringLiteral("sea"));

    struct Case {
        std::shared_ptr<QVMediaItem> item;
        QString column;
        int type;
        // An invalid QVariant means an empty cell, which is different from an empty text or a
        // zero. Ratings are expected as doubles although they are set as whole numbers.
        QVariant expected;
    };
    // The category field feeds two columns: Categories for the clip ("Comedy") and Tags for the
    // picture ("sea"). A column of the other medium is blank even if the item could supply
    // something; the picture has a file, yet its Size is empty. An unknown column such as Colour
    // is blank as well, not an error.
    for (const Case& c : {
             Case { clip, Sets::kName, library, QStringLiteral("My clip") },
             Case { clip, Sets::kStateControls, library, QStringLiteral("clip.flv") },
             Case { clip, Sets::kDuration, library, QStringLiteral("03:25") },
             Case { clip, Sets::kSize, library, QStringLiteral("5 MB") },
             Case { clip, Sets::kCategories, library, QStringLiteral("Comedy") },
             Case { clip, Sets::kDescription, library, QStringLiteral("Funny") },
             Case { clip, Sets::kRating, library, 4.0 },
             Case { clip, Sets::kSiteInformation, library, QStringLiteral("Clipwell") },
             Case { clip, Sets::kDownloadedOn, library, Values::systemFormatForDate(clip->dateDownloaded()) },
             Case { clip, Sets::kDownloadedOn, QVAggregate::kFavoriteAggregate,
                 Values::systemFormatForDate(clip->dateAdded()) },
             Case { clip, Sets::kTimeRemaining, library, QVariant() },
             Case { clip, Sets::kTags, library, QVariant() },
             Case { clip, Sets::kDimension, library, QVariant() },
             Case { clip, QStringLiteral("Colour"), library, QVariant() },
             Case { image, Sets::kDimension, library, QStringLiteral("32x24") },
             Case { image, Sets::kFormat, library, QStringLiteral("png") },
             Case { image, Sets::kTags, library, QStringLiteral("sea") },
             Case { image, Sets::kDuration, library, QVariant() },
             Case { image, Sets::kSize, library, QVariant() },
             Case { image, Sets::kRating, library, 0.0 },
         }) {
        EXPECT_EQ(values.valueFor(c.column, c.item, c.type), c.expected)
            << c.column.toStdString() << " of " << c.item->itemID().toStdString();
    }

    // The site's own texts come before the file's facts; a file that has gone shows no size.
    clip->setSize(QStringLiteral("12.5 MB"));
    // The file still measures 5 MB, so this shows that a size text set on the item wins over the
    // measured one.
    EXPECT_EQ(values.valueFor(Sets::kSize, clip, library), QStringLiteral("12.5 MB"));
    const auto gone = video(QVMediaItem::kViewed);
    gone->setFilePath(folder.filePath(QStringLiteral("gone.mp4")));
    // With neither a size text nor a file there is nothing to show, and the cell is blank rather
    // than zero.
    EXPECT_EQ(values.valueFor(Sets::kSize, gone, library), QVariant());
    const auto notDownloaded = video(QVMediaItem::kNotDownloaded);
    notDownloaded->setDateDownloaded(clip->dateDownloaded());
    // The item does carry a download date, but its state says that it is not downloaded, and the
    // state decides.
    EXPECT_EQ(values.valueFor(Sets::kDownloadedOn, notDownloaded, library), QVariant());
    // A row without an item gives a blank cell, so a caller need not test for null first.
    EXPECT_EQ(values.valueFor(Sets::kName, nullptr, library), QVariant());
}

// shouldEdit decides whether a cell may be opened, and applyEdit whether the typed text changes
// the item. The calls to applyEdit build on each other, as each compares with what the item holds
// at that moment.
TEST(ListCellValues, OnlyALibrarysDownloadedItemsAreEditedAndOnlyRealChangesStored)
{
    const auto item = video(QVMediaItem::kViewed);
    item->setTitleForDisplay(QStringLiteral("Old"));
    item->setDescription(QStringLiteral("About"));
    const int library = QVAggregate::kDefaultAggregate;
    EXPECT_TRUE(Values::shouldEdit(Sets::kName, item, library));
    EXPECT_TRUE(Values::shouldEdit(Sets::kDescription, item, library));
    // A rating is no text to be typed, so it is refused even for an item whose name may be edited.
    EXPECT_FALSE(Values::shouldEdit(Sets::kRating, item, library));
    // The same item that could be renamed in the library; only the collection type differs.
    EXPECT_FALSE(Values::shouldEdit(Sets::kName, item, QVAggregate::kUserAggregate));
    // A download still under way does not count as downloaded, so its name stays closed to
    // editing.
    EXPECT_FALSE(Values::shouldEdit(Sets::kName, video(QVMediaItem::kDownloading), library));
    EXPECT_FALSE(Values::shouldEdit(Sets::kName, nullptr, library));

    EXPECT_FALSE(Values::applyEdit(Sets::kName, item, QString())) << "an empty title is not stored";
    // Equal to the current title: the result is false, so a caller that saves on true has nothing
    // to save.
    EXPECT_FALSE(Values::applyEdit(Sets::kName, item, QStringLiteral("Old")));
    EXPECT_TRUE(Values::applyEdit(Sets::kName, item, QStringLiteral("New")));
    EXPECT_EQ(item->titleForDisplay(), QStringLiteral("New"));
    EXPECT_FALSE(Values::applyEdit(Sets::kDescription, item, QStringLiteral("About")));
    // The emptiness rule belongs to titles alone; clearing a description is a real change and
    // returns true.
    EXPECT_TRUE(Values::applyEdit(Sets::kDescription, item, QString())) << "a description may be emptied";
    EXPECT_EQ(item->description(), QString());
    // A column that cannot be edited returns false whatever the text.
    EXPECT_FALSE(Values::applyEdit(Sets::kCategories, item, QStringLiteral("x")));
}

// ---- sort state ----

TEST(ListSortState, ClicksChooseTheColumnAndFlipTheOrder)
{
    using R = Sort::ClickResult;
    // A new state sorts by Name, ascending, before anyone has clicked.
    Sort sort;
    EXPECT_EQ(sort.sortIdentifier(), Sets::kName);
    EXPECT_TRUE(sort.sortAscending());
    EXPECT_EQ(sort.clickColumn(Sets::kDuration, false), R::kIgnored) << "Duration does not sort";
    // Name is already the sort column, yet the first click only chooses it. Flipping needs a
    // column that was chosen by a click, so from a fresh state it takes two clicks to reach
    // descending.
    EXPECT_EQ(sort.clickColumn(Sets::kName, false), R::kSortNewColumn);
    EXPECT_TRUE(sort.sortAscending());
    EXPECT_EQ(sort.clickColumn(Sets::kName, false), R::kFlipOrder) << "Name twice flips";
    EXPECT_FALSE(sort.sortAscending());
    // Clicked while Name is descending, so that the ascending order after it cannot simply be the
    // old one carried over.
    EXPECT_EQ(sort.clickColumn(Sets::kSize, false), R::kSortNewColumn);
    EXPECT_EQ(sort.sortIdentifier(), Sets::kSize);
    EXPECT_TRUE(sort.sortAscending()) << "a new column starts ascending";
    // Size was just chosen, so this click would flip the order if the filter flag did not come
    // first.
    EXPECT_EQ(sort.clickColumn(Sets::kSize, true), R::kIgnored) << "no sorting while the live filter is on";
    EXPECT_TRUE(sort.sortAscending());
    for (const QString& column : { Sets::kRating, Sets::kDownloadedOn, Sets::kFormat, Sets::kSiteInformation })
        EXPECT_TRUE(Sort::isSortable(column)) << column.toStdString();
    // Tags and Dimension do not sort although Format, another photo column, does; membership has
    // to be looked up, not derived from the medium.
    for (const QString& column :
        { Sets::kDescription, Sets::kStateControls, Sets::kDownloadProgress, Sets::kTags, Sets::kDimension })
        EXPECT_FALSE(Sort::isSortable(column)) << column.toStdString();
}

TEST(ListSortState, TheStoredSortIsRestoredWhenTheListHasItsColumn)
{
    Sort sort;
    // The arguments are the stored column, whether it was ascending, and the columns the list now
    // has; the last of these decides whether the first can be used.
    sort.restore(Sets::kRating, false, { Sets::kStateControls, Sets::kName, Sets::kRating });
    EXPECT_EQ(sort.sortIdentifier(), Sets::kRating);
    EXPECT_FALSE(sort.sortAscending());
    QVariantMap state;
    sort.store(state);
    // The literal keys are what is found in saved view states, so renaming either would lose the
    // stored sort.
    EXPECT_EQ(state.value(QStringLiteral("Sort Identifier")).toString(), Sets::kRating);
    EXPECT_EQ(state.value(QStringLiteral("Sort Order")).toInt(), 0) << "stored as it always was: 0 is descending";

    // The same object again, now holding Rating descending. Neither the unknown Size nor the
    // earlier Rating may survive; otherwise the list would sort by a column with no header to
    // click.
    sort.restore(Sets::kSize, true, { Sets::kStateControls, Sets::kName, Sets::kRating });
    EXPECT_EQ(sort.sortIdentifier(), Sets::kName) << "the list has no Size column";
    sort.fallBackToName();
    // Falling back also settles the direction: Name comes back ascending.
    EXPECT_TRUE(sort.sortAscending());
}

} // namespace
