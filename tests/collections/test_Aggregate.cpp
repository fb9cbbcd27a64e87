/*
 * Checks how a collection keeps its item map, its order, its counters and its items' parent lists
 * in step, and what it posts when they change. Each test starts with a fresh fake registry, builds
 * items by identifier, edits or sorts a collection and compares the resulting key order, item
 * state and recorded notifications. Collections obtained from the registry's make are registered
 * and have a key, which the tests of membership, counters and deletion use; the plain local ones
 * are not initialised and stand alone. Tables of cases drive the counter, sorting and trash tests.
 */
#include "collections/CollectionTestKit.h"

#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"
#include "core/contract/QVPluginContract.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <functional>
#include <limits>

using namespace qvtest;

namespace {

// A null entry becomes a visible text instead of being dereferenced, so a broken list shows up as
// a failed comparison and not as a crash.
QStringList ids(const QList<QVMediaItemPtr>& items)
{
    QStringList result;
    for (const QVMediaItemPtr& item : items)
        result.append(item ? item->itemID() : QStringLiteral("<null>"));
    return result;
}

// The framework builds a new fixture object for each test, so the member registry is installed
// before the body runs and taken down after it. Keys such as "U" can therefore be used again in
// another test.
class AggregateTest : public ::testing::Test {
protected:
    ScopedRegistry registry;
};

} // namespace

TEST_F(AggregateTest, SetInfoAppliesTheRequestAndRegisters)
{
    const QVMediaItemPtr a = makeItem(QStringLiteral("a"));
    const QVMediaItemPtr b = makeItem(QStringLiteral("b"));
    auto aggregate = std::make_shared<QVAggregate>();
    // Details may arrive as text: the type "7" is read as the number 7 and the result count "50.7"
    // is cut to 50. The item list names a twice to show that a repeated identifier is taken once.
    aggregate->initWithInfo(
        { { kAggrName, QStringLiteral("Burn Collection") }, { kAggrType, QStringLiteral("7") }, { kAggrCategory, 2 },
            { kAggrKey, QStringLiteral("Aggregate3") }, { QVContract::kSiteId, QStringLiteral("http://site") },
            { kAggrItemList, QVAggregate::variantFromItems({ a, b, a }) },
            { QVContract::kResultCountKey, QStringLiteral("50.7") } });

    // Nothing here registers the collection by hand; initWithInfo does it, so the key must be
    // among the details.
    EXPECT_EQ(registry->aggregateForKey(QStringLiteral("Aggregate3")), aggregate);
    EXPECT_EQ(aggregate->aggregateType(), QVAggregate::kBurnAggregate);
    EXPECT_EQ(aggregate->siteKey(), QStringLiteral("http://site"));
    EXPECT_EQ(aggregate->numberOfResultsPerPage(), 50);
    EXPECT_EQ(aggregate->keyArray(), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    // Although a was listed twice, it records its parent once.
    EXPECT_EQ(a->parentAggregates(), QStringList { QStringLiteral("Aggregate3") });
    // The type comes back as a number even though it was given as text.
    EXPECT_EQ(aggregate->aggregateDetailsOfAggregate(),
        (QVariantMap { { kAggrKey, QStringLiteral("Aggregate3") }, { kAggrName, QStringLiteral("Burn Collection") },
            { kAggrType, 7 }, { kAggrCategory, 2 } }));
}

TEST_F(AggregateTest, NewCollectionIsEmpty)
{
    QVAggregate aggregate;
    EXPECT_EQ(aggregate.count(), 0);
    EXPECT_TRUE(aggregate.items().isEmpty());
    EXPECT_EQ(aggregate.objectAtIndex(0), nullptr);
    EXPECT_EQ(aggregate.indexOfObject(makeItem(QStringLiteral("x"))), QVAggregate::kNotFound);
}

TEST_F(AggregateTest, AddingAHeldIdentifierChangesNothingEvenForAnotherObject)
{
    QVAggregate aggregate;
    // Two separate objects with one identifier: the collection goes by the identifier, so the one
    // added first is kept and the second is dropped.
    const QVMediaItemPtr first = makeItem(QStringLiteral("1"));
    const QVMediaItemPtr twin = makeItem(QStringLiteral("1"));
    aggregate.addItem(first);
    aggregate.addItem(twin);
    aggregate.addItem(nullptr);
    aggregate.addItem(makeItem(QString()));
    // Inserting follows the same rule as adding: a held identifier is neither replaced nor moved.
    aggregate.insertObjectAtIndex(twin, 0);

    EXPECT_EQ(aggregate.count(), 1);
    EXPECT_EQ(aggregate.itemForKey(QStringLiteral("1")), first);
    EXPECT_EQ(aggregate.indexOfObject(twin), 0); // same identifier
    EXPECT_EQ(aggregate.indexOfObjectIdenticalTo(twin), QVAggregate::kNotFound); // another object
    EXPECT_TRUE(first->parentAggregates().isEmpty()); // addItem leaves parents alone
}

TEST_F(AggregateTest, PositionsAndKeysStayPaired)
{
    QVAggregate aggregate;
    for (const char* id : { "a", "b", "c" })
        aggregate.addItem(makeItem(QLatin1String(id)));
    aggregate.insertObjectAtIndex(makeItem(QStringLiteral("front")), 0);
    aggregate.insertObjectAtIndex(makeItem(QStringLiteral("end")), 99); // clamped to the end

    EXPECT_EQ(aggregate.keyArray(), strings({ "front", "a", "b", "c", "end" }));
    // The answer follows the collection's order, not the request's: the repeated 1 counts once, -1
    // and 7 are dropped, and positions 1 and 4 give "a" and "end".
    EXPECT_EQ(aggregate.keysAtIndexes({ 4, 1, 1, -1, 7 }), strings({ "a", "end" }));
    EXPECT_EQ(ids(aggregate.objectsAtIndexes({ 3, 0 })), strings({ "front", "c" }));
    // Positions come back ascending whatever the order of the keys, and the unknown "zz" is
    // skipped: "front" is at 0 and "c" at 3.
    EXPECT_EQ(aggregate.indexesOfKeys(strings({ "c", "zz", "front" })), (QList<int> { 0, 3 }));
    // Unlike the lookups by position, this one keeps the order in which the keys were asked for.
    EXPECT_EQ(ids(aggregate.objectsForKeys(strings({ "c", "zz", "a" }))), strings({ "c", "a" }));

    // Position 1 holds "a". The two calls after it name a position and a key that are not there
    // and must leave both the map and the order alone.
    aggregate.removeObjectAtIndex(1);
    aggregate.removeObjectAtIndex(42);
    aggregate.removeItemForKey(QStringLiteral("missing"));
    EXPECT_EQ(aggregate.keyArray(), strings({ "front", "b", "c", "end" }));
    EXPECT_EQ(aggregate.count(), 4);
    // Compares the items' own identifiers with the key list, which would differ if a removal had
    // touched just one of the two structures.
    EXPECT_EQ(ids(aggregate.items()), aggregate.keyArray());
}

TEST_F(AggregateTest, ReadersGetSnapshotsNotTheLiveMap)
{
    QVAggregate aggregate;
    aggregate.addItem(makeItem(QStringLiteral("a")));
    // Both copies are taken while just "a" is held. The later addition and removal must not show
    // in them, so a caller can walk its copy while the collection changes.
    const QHash<QString, QVMediaItemPtr> map = aggregate.itemList();
    const QList<QVMediaItemPtr> values = aggregate.allValues();
    aggregate.addItem(makeItem(QStringLiteral("b")));
    aggregate.removeItemForKey(QStringLiteral("a"));

    EXPECT_EQ(map.size(), 1);
    EXPECT_TRUE(map.contains(QStringLiteral("a")));
    EXPECT_EQ(ids(values), QStringList { QStringLiteral("a") });
    QList<QVMediaItemPtr> appended { makeItem(QStringLiteral("z")) };
    // Items are appended to the list passed in, so "z", which was there before, stays in front.
    aggregate.getItems(appended);
    EXPECT_EQ(ids(appended), strings({ "z", "b" }));
}

TEST_F(AggregateTest, PerItemAttributesFollowPositions)
{
    QVAggregate aggregate;
    aggregate.addItem(makeItem(QStringLiteral("a")));
    aggregate.addItem(makeItem(QStringLiteral("b")));
    // Transition and delay are kept side by side for one position; setting the second must not
    // overwrite the first.
    aggregate.setAttributeForObjectAtIndexForKey(3, 1, kItemTransition);
    aggregate.setAttributeForObjectAtIndexForKey(2.5, 1, kItemTimeDelay);
    aggregate.setAttributeForObjectAtIndexForKey(1, 0, kItemTransition);
    aggregate.setAttributeForObjectAtIndexForKey(9, 5, kItemTransition); // out of range: ignored
    aggregate.addAggregateAttributeForKey(QStringLiteral("/music.mp3"), kSlideShowAudioFilePath);

    EXPECT_EQ(aggregate.attributeForObjectAtIndexForKey(1, kItemTransition), QVariant(3));
    EXPECT_EQ(aggregate.attributeForObjectAtIndexForKey(1, kItemTimeDelay), QVariant(2.5));
    EXPECT_FALSE(aggregate.attributeForObjectAtIndexForKey(7, kItemTransition).isValid());
    // One entry per position, in collection order: 1 was set at position 0 and 3 at position 1.
    EXPECT_EQ(aggregate.attributesForKey(kItemTransition), (QVariantList { 1, 3 }));
    // A key other than the transition key is answered with the time delays. Position 0 never had
    // one, so its entry is an invalid value that keeps the list aligned with the positions.
    const QVariantList delays = aggregate.attributesForKey(QStringLiteral("anything else"));
    ASSERT_EQ(delays.size(), 2);
    EXPECT_FALSE(delays.at(0).isValid());
    EXPECT_EQ(delays.at(1), QVariant(2.5));
    EXPECT_EQ(aggregate.aggregateAttributeForKey(kSlideShowAudioFilePath), QVariant(QStringLiteral("/music.mp3")));
}

// ---- counters ----

namespace {

// Each step stands for one call on the collection: Up and Down change the number of running
// downloads, Batch raises the initial count, and Reset clears both.
enum class CounterStep { Up, Down, Batch, Reset };

// The steps run in order on a new collection. The numbers after them are the counts expected at
// the end and the total of each notification over the whole run.
struct CounterCase {
    const char* name;
    std::vector<CounterStep> steps;
    int downloading;
    int batch;
    int inProgressPosts;
    int completedPosts;
};

// Names the case in test output.
inline void PrintTo(const CounterCase& c, std::ostream* os)
{
    *os << c.name;
}

class DownloadingCounterTest : public AggregateTest, public ::testing::WithParamInterface<CounterCase> { };

} // namespace

TEST_P(DownloadingCounterTest, CountsAndPosts)
{
    const CounterCase& c = GetParam();
    // Made before the recorder starts, so notifications from its creation cannot enter the totals.
    const auto aggregate = registry->make(QStringLiteral("A"), QVAggregate::kUserAggregate);
    NotificationRecorder recorder;
    for (const CounterStep step : c.steps) {
        switch (step) {
        case CounterStep::Up:
            aggregate->incrementItemsDownloadingCount();
            break;
        case CounterStep::Down:
            aggregate->decrementItemsDownloadingCount();
            break;
        case CounterStep::Batch:
            aggregate->incrementInitialItemsDownloadingCount();
            break;
        case CounterStep::Reset:
            aggregate->resetItemsDownloadingCount();
            break;
        }
    }
    EXPECT_EQ(aggregate->itemsDownloadingCount(), c.downloading);
    EXPECT_EQ(aggregate->initialItemsDownloadingCount(), c.batch);
    EXPECT_EQ(recorder.countOf(kQVDownloadingIsInProgressNotification), c.inProgressPosts);
    EXPECT_EQ(recorder.countOf(kQVDownloadingIsCompletedNotification), c.completedPosts);
    // The notification must carry the collection itself as a shared pointer. The check is skipped
    // where none is expected, since last would then return an empty notification.
    if (c.completedPosts > 0) {
        EXPECT_EQ(recorder.last(kQVDownloadingIsCompletedNotification).object.value<std::shared_ptr<QVAggregate>>(),
            aggregate);
    }
}

using S = CounterStep;
// In-progress is posted when the count goes from 0 to 1, and completed whenever a Down leaves it
// at 0. So Up, Down, Down posts completed twice, the second time with the count already at 0,
// while Up, Down, Up posts in-progress twice. The last argument turns the name into part of the
// test's name, so names must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(Table, DownloadingCounterTest,
    ::testing::Values(CounterCase { "DownAtZeroStillPostsCompleted", { S::Down }, 0, 0, 0, 1 },
        CounterCase { "FirstUpPostsInProgressOnce", { S::Up, S::Up }, 2, 0, 1, 0 },
        CounterCase { "LastDownPostsCompleted", { S::Batch, S::Batch, S::Up, S::Up, S::Down, S::Down }, 0, 0, 1, 1 },
        CounterCase { "BatchNotBelowZero", { S::Up, S::Down, S::Down }, 0, 0, 1, 2 },
        CounterCase { "ResetPostsNothing", { S::Batch, S::Up, S::Reset }, 0, 0, 1, 0 },
        CounterCase { "BackToOneAfterCompletionPostsAgain", { S::Up, S::Down, S::Up }, 1, 0, 2, 1 }),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AggregateTest, UnviewedCountStopsAtZero)
{
    QVAggregate aggregate;
    // Starting with a decrement exposes a negative count: had it gone to -1, the two increments
    // and one decrement below would end at 0 instead of 1.
    aggregate.decrementUnviewedItemsCount();
    EXPECT_EQ(aggregate.unviewedItemsCount(), 0);
    aggregate.incrementUnviewedItemsCount();
    aggregate.incrementUnviewedItemsCount();
    aggregate.decrementUnviewedItemsCount();
    EXPECT_EQ(aggregate.unviewedItemsCount(), 1);
}

// ---- sorting ----

namespace {

// The type is part of the case because the column "Downloaded On" reads a different date depending
// on the kind of collection.
struct SortCase {
    const char* name;
    const char* column;
    int aggregateType;
    std::vector<const char*> ascending; // expected orders; ties keep the order they had
    std::vector<const char*> descending;
};

// Names the case in test output.
inline void PrintTo(const SortCase& c, std::ostream* os)
{
    *os << c.name;
}

// Items a..e with one column's values each; "missing" stands for no value.
void fillForSorting(QVAggregate& aggregate)
{
    // A fixed base day; the rows give offsets from it, so dates differ by whole days and the
    // results don't depend on the clock.
    const QDateTime day = QDateTime(QDate(2008, 5, 21), QTime(14, 3), Qt::UTC);
    struct Row {
        const char* id;
        const char* title;
        double rating;
        const char* size;
        int publishedDays; // -1: missing
        int downloadedDays;
        const char* format;
        int rank; // 0: not ranked
        const char* site;
    };
    // NaN marks a missing rating and is distinct from the rating 0 of item e. It compares false
    // with every number, so a plain less-than over such values gives no consistent order and
    // missing ratings need a rule of their own.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Items b and d lack a rating and a format, which makes them the tie to watch. The size "abc"
    // is not a number and counts as 0, so d also ties with b, which has no size at all. Letter
    // case is mixed in titles and formats so that a case-sensitive comparison would give another
    // order.
    const Row rows[] = {
        { "a", "delta", 3, "10.5", 2, -1, "mp4", 0, "s2" },
        { "b", "Alpha", nan, nullptr, -1, 5, nullptr, 3, "s1" },
        { "c", "charlie", 5, "2", 1, 1, "JPG", 1, "s3" },
        { "d", "Bravo", nan, "abc", -1, -1, nullptr, 0, "s1" },
        { "e", "echo", 0, "2.0", 3, 2, "avi", 2, "s2" },
    };
    for (const Row& row : rows) {
        const QVMediaItemPtr item = makeItem(QLatin1String(row.id));
        item->setTitleForDisplay(QLatin1String(row.title));
        item->setRating(row.rating);
        // Setters are called just for values that are present, which leaves the other fields as a
        // new item has them, rather than set to an empty text or date.
        if (row.size)
            item->setSize(QLatin1String(row.size));
        if (row.publishedDays >= 0)
            item->setDateAdded(day.addDays(row.publishedDays));
        if (row.downloadedDays >= 0)
            item->setDateDownloaded(day.addDays(row.downloadedDays));
        if (row.format)
            item->setFormat(QLatin1String(row.format));
        item->setItemRank(row.rank);
        item->setSiteKey(QLatin1String(row.site));
        // The order of adding, a to e, is the starting order that ties are measured against.
        aggregate.addItem(item);
    }
}

class SortTest : public AggregateTest, public ::testing::WithParamInterface<SortCase> { };

} // namespace

TEST_P(SortTest, OrdersByColumnWithMissingValues)
{
    const SortCase& c = GetParam();
    // The titles sort in the opposite order to the site keys: alpha is s3, Beta is s2 and zeta is
    // s1. Sorting by key instead of title would therefore fail the site column.
    registry->siteTitles = { { QStringLiteral("s1"), QStringLiteral("zeta") },
        { QStringLiteral("s2"), QStringLiteral("Beta") }, { QStringLiteral("s3"), QStringLiteral("alpha") } };
    QVAggregate aggregate;
    aggregate.setAggregateType(c.aggregateType);
    fillForSorting(aggregate);

    // The second sort starts from the result of the first, not from a to e. Descending is thus
    // more than the ascending list reversed: tied items keep their places relative to each other
    // in both results.
    aggregate.sortForTheParameterInOrder(QLatin1String(c.column), true);
    EXPECT_EQ(aggregate.keyArray(), strings(c.ascending)) << "ascending";
    aggregate.sortForTheParameterInOrder(QLatin1String(c.column), false);
    EXPECT_EQ(aggregate.keyArray(), strings(c.descending)) << "descending";
    EXPECT_EQ(aggregate.count(), 5);
}

// Traced for "Downloaded On": in the library a and d have no download date and come first, then c,
// e and b at days 1, 2 and 5. In the search b and d have no publishing date, then come c, a and e
// at days 1, 2 and 3. For "Format" the order is avi, JPG, mp4, with case ignored.
INSTANTIATE_TEST_SUITE_P(Columns, SortTest,
    ::testing::Values(
        // Case-insensitive titles.
        SortCase { "Name", "Name", 4, { "b", "d", "c", "a", "e" }, { "e", "a", "c", "d", "b" } },
        // Missing ratings first ascending, last descending, and equal among themselves (b before d both ways).
        SortCase { "Rating", "Rating", 4, { "b", "d", "e", "a", "c" }, { "c", "a", "e", "b", "d" } },
        // No size counts 0; "2" and "2.0" tie and keep their order.
        SortCase { "Size", "Size", 4, { "b", "d", "c", "e", "a" }, { "a", "c", "e", "b", "d" } },
        // A library orders by the download date...
        SortCase {
            "DownloadedOnLibrary", "Downloaded On", 5, { "a", "d", "c", "e", "b" }, { "b", "e", "c", "a", "d" } },
        // ...a site search by the date the site published the item.
        SortCase { "DownloadedOnSearch", "Downloaded On", 1, { "b", "d", "c", "a", "e" }, { "e", "a", "c", "b", "d" } },
        SortCase { "Format", "Format", 4, { "b", "d", "e", "c", "a" }, { "a", "c", "e", "b", "d" } },
        // Unranked items tie with each other and come after the ranked ones.
        SortCase { "Rank", "Rank", 1, { "c", "e", "b", "a", "d" }, { "a", "d", "b", "e", "c" } },
        // By the site's display name.
        SortCase { "SiteInformation", "Site Information", 4, { "c", "a", "e", "b", "d" }, { "b", "d", "a", "e", "c" } },
        // An unknown column keeps the order.
        SortCase { "Unknown", "Colour", 4, { "a", "b", "c", "d", "e" }, { "a", "b", "c", "d", "e" } }),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AggregateTest, SortingOnlyMissingValuesKeepsTheOrderBothWays)
{
    QVAggregate aggregate;
    QStringList order;
    // Common sort routines insert one by one in short ranges and so keep ties there even when they
    // promise no stability. Forty equal items are enough to get past that.
    for (int i = 0; i < 40; ++i) {
        const QVMediaItemPtr item = makeItem(QStringLiteral("m%1").arg(i));
        item->setRating(std::numeric_limits<double>::quiet_NaN());
        aggregate.addItem(item);
        order.append(item->itemID());
    }
    // No format or download date is set on these items, and their ranks are all alike, so in each
    // column every pair is a tie.
    for (const char* column : { "Rating", "Format", "Downloaded On", "Rank" }) {
        for (const bool ascending : { true, false }) {
            aggregate.sortForTheParameterInOrder(QLatin1String(column), ascending);
            EXPECT_EQ(aggregate.keyArray(), order) << column << ascending;
        }
    }
}

// The views skip walking a collection whose change count they saw: every change of which items it holds or
// of their order moves the count, and nothing else does.
TEST_F(AggregateTest, TheChangeCountMovesWithEveryChangeOfTheItemsOrTheirOrderOnly)
{
    QVAggregate aggregate;
    const QVMediaItemPtr b = makeItem(QStringLiteral("b"));
    b->setRating(1);
    const QVMediaItemPtr a = makeItem(QStringLiteral("a"));
    a->setRating(2);
    // The steps build on each other, so their order matters. After the insertion the order is a, b
    // with ratings 2 and 1; the ascending sort turns it into b, a and the descending one back into
    // a, b. Each sort thus really moves items.
    const struct {
        const char* what;
        std::function<void()> change;
        bool moves;
    } steps[] = {
        { "an item added", [&] { aggregate.addItem(b); }, true },
        { "another inserted in front", [&] { aggregate.insertObjectAtIndex(a, 0); }, true },
        { "a held identifier added again", [&] { aggregate.addItem(makeItem(QStringLiteral("a"))); }, false },
        { "an attribute set", [&] { aggregate.setAggregateName(QStringLiteral("Renamed")); }, false },
        { "sorted", [&] { aggregate.sortForTheParameterInOrder(QStringLiteral("Rating"), true); }, true },
        { "sorted the other way", [&] { aggregate.sortForTheParameterInOrder(QStringLiteral("Rating"), false); },
            true },
        { "an absent item removed", [&] { aggregate.removeItemForKey(QStringLiteral("zz")); }, false },
        { "an item removed", [&] { aggregate.removeItemForKey(QStringLiteral("a")); }, true },
    };
    // The count is read again just before each step, and only whether it differs is compared. A
    // change may raise it by more than one without failing the test.
    for (const auto& step : steps) {
        const quint64 before = aggregate.itemsChangeCount();
        step.change();
        EXPECT_EQ(aggregate.itemsChangeCount() != before, step.moves) << step.what;
    }
    EXPECT_EQ(aggregate.keyArray(), QStringList { QStringLiteral("b") });
}

TEST_F(AggregateTest, SortingARangeLeavesTheRestInPlace)
{
    QVAggregate aggregate;
    aggregate.setAggregateType(QVAggregate::kSiteSearchAggregate);
    for (int i = 0; i < 60; ++i) {
        const QVMediaItemPtr item = makeItem(QStringLiteral("i%1").arg(i));
        // Ranks fall from 100 at i0 to 41 at i59, so an ascending sort reverses whatever range it
        // is given.
        item->setItemRank(100 - i); // reverse rank order
        aggregate.addItem(item);
    }
    const QStringList before = aggregate.keyArray();
    // Both ends are included: positions 20 to 39 are twenty items, which is why the comparisons
    // below take mid(20, 20) and resume at 40.
    aggregate.sortForTheParameterInOrderStartIndexEndIndex(QStringLiteral("Rank"), true, 20, 39);
    const QStringList after = aggregate.keyArray();

    EXPECT_EQ(after.mid(0, 20), before.mid(0, 20));
    EXPECT_EQ(after.mid(40), before.mid(40));
    QStringList reversedRun = before.mid(20, 20);
    std::reverse(reversedRun.begin(), reversedRun.end());
    EXPECT_EQ(after.mid(20, 20), reversedRun);

    // A range past the end is cut to the order.
    aggregate.sortForTheParameterInOrderStartIndexEndIndex(QStringLiteral("Rank"), true, 50, 500);
    // Positions 50 to 59 hold ranks 50 down to 41. Ascending order puts rank 50, item i50, at the
    // very end.
    EXPECT_EQ(aggregate.keyArray().last(), QStringLiteral("i50"));
    EXPECT_EQ(aggregate.count(), 60);
}

// ---- removal ----

TEST_F(AggregateTest, RemovingItemsEndsTheMembership)
{
    // Needs a registered collection with a key, because setItemList writes that key into each
    // item's parents and removal takes the same key out again.
    const auto user = registry->make(QStringLiteral("U"), QVAggregate::kUserAggregate);
    const QVMediaItemPtr a = makeItem(QStringLiteral("a"));
    const QVMediaItemPtr b = makeItem(QStringLiteral("b"));
    user->setItemList({ a, b });
    // A parent that has nothing to do with this collection; it must survive the removal, so the
    // item's parent list may not simply be cleared.
    a->addParentAggregateWithKey(QStringLiteral("Other"));

    user->removeAllItems();
    EXPECT_EQ(user->count(), 0);
    EXPECT_EQ(a->parentAggregates(), QStringList { QStringLiteral("Other") });
    EXPECT_TRUE(b->parentAggregates().isEmpty());
}

namespace {

// The first flag puts the item into a slide show too, and the second creates a burn collection
// that holds it. Together with the item type they decide what happens to the file, the restricted
// mark and the notifications.
struct TrashCase {
    const char* name;
    bool inSlideShow;
    bool burnCollection;
    int itemType;
};

// Names the case in test output.
inline void PrintTo(const TrashCase& c, std::ostream* os)
{
    *os << c.name;
}

class TrashRemovalTest : public AggregateTest, public ::testing::WithParamInterface<TrashCase> { };

} // namespace

TEST_P(TrashRemovalTest, ItemLeavesForGood)
{
    const TrashCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("clip.jpg"));
    {
        // The inner block closes the file before the item is removed, so its data is written and
        // no open handle can hinder deleting it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
    }

    const bool photo = c.itemType == QVMediaItem::kPhotoItem;
    // The library's category follows the item type, so a photo belongs to a photo library and a
    // video to a video one.
    const auto library = registry->make(QStringLiteral("Lib"), QVAggregate::kDefaultAggregate,
        photo ? QVAggregate::kPhotoCategory : QVAggregate::kVideoCategory);
    const auto trash = registry->make(QStringLiteral("Trash"), QVAggregate::kTrashAggregate, 2);
    const auto slideshow = registry->make(QStringLiteral("Show"), QVAggregate::kSlideShowAggregate);
    // Stays null unless the case asks for it, and the null check later selects which notifications
    // are expected.
    std::shared_ptr<QVAggregate> burn;
    if (c.burnCollection)
        burn = registry->make(QStringLiteral("Burn"), QVAggregate::kBurnAggregate, 2);

    const QVMediaItemPtr item = makeItem(QStringLiteral("x"), c.itemType, QVMediaItem::kViewed);
    item->setFilePath(file);
    item->setIsRestricted(true);
    // The item names the library as a parent although the library's own list was never filled. The
    // later check on "Lib" therefore looks at the item's parent list alone.
    item->setParentAggregates({ QStringLiteral("Lib") });
    trash->setItemList({ item });
    if (c.inSlideShow)
        slideshow->setItemList({ item });
    if (burn)
        burn->setItemList({ item });

    // Starts after the setup, so the totals cover the removal and not the filling of the
    // collections.
    NotificationRecorder recorder;
    trash->removeItems({ item });

    EXPECT_EQ(trash->count(), 0);
    EXPECT_EQ(item->state(), QVMediaItem::kNotDownloaded);
    EXPECT_FALSE(item->parentAggregates().contains(QStringLiteral("Lib")));
    EXPECT_FALSE(item->parentAggregates().contains(QStringLiteral("Trash")));
    // The file and the item's path go together: while a slide show still holds the item both
    // remain, otherwise the file is deleted and the path emptied.
    EXPECT_EQ(QFile::exists(file), c.inSlideShow);
    EXPECT_EQ(item->filePath().isEmpty(), !c.inSlideShow);
    EXPECT_EQ(item->isRestricted(), photo); // only a video loses the mark
    // Leaving the trash also takes the item out of the burn collection. The notification's
    // kBurnItems value is 0, matching the collection's count after the removal.
    if (burn) {
        EXPECT_EQ(burn->count(), 0);
        EXPECT_EQ(recorder.countOf(kQVItemsAreDeletedFromBurnCollectionNotification), 1);
        EXPECT_EQ(recorder.last(kQVItemsAreDeletedFromBurnCollectionNotification).userInfo.value(kBurnItems), 0);
    } else {
        EXPECT_EQ(recorder.countOf(kQVItemIsDeletedNotification), 1);
        EXPECT_EQ(recorder.last(kQVItemIsDeletedNotification).object.value<QVMediaItemPtr>(), item);
    }
}

// The first case deletes the file and leaves a photo's restricted mark. The second differs by the
// slide show alone and keeps the file. The third is a video, so the mark goes, and the burn
// collection is emptied along with the trash.
INSTANTIATE_TEST_SUITE_P(Cases, TrashRemovalTest,
    ::testing::Values(TrashCase { "PhotoNowhereElse", false, false, QVMediaItem::kPhotoItem },
        TrashCase { "StillInSlideShowKeepsFile", true, false, QVMediaItem::kPhotoItem },
        TrashCase { "RestrictedVideoBeingBurnt", false, true, QVMediaItem::kVideoItem }),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AggregateTest, CancelsOnlyDownloadingAndPausedItems)
{
    QVAggregate aggregate;
    // Position and state agree for the first five items, so s2 has state 2. The sixth repeats
    // state 1 and serves as the cancellable item that the first call leaves out.
    const int states[] = { 0, 1, 2, 3, 4, 1 };
    for (int i = 0; i < 6; ++i)
        aggregate.addItem(makeItem(QStringLiteral("s%1").arg(i), QVMediaItem::kPhotoItem, states[i]));

    // States 1 and 2 go to 0 while state 3 stays as it was. Cancelling does not remove items, so
    // the positions checked below still refer to the same ones.
    aggregate.cancelDownloadItemsWithIndexes(QList<int> { 1, 2, 3 });
    EXPECT_EQ(aggregate.objectAtIndex(1)->state(), 0);
    EXPECT_EQ(aggregate.objectAtIndex(2)->state(), 0);
    EXPECT_EQ(aggregate.objectAtIndex(3)->state(), 3);
    EXPECT_EQ(aggregate.objectAtIndex(5)->state(), 1); // not chosen

    // Without an argument the call covers the whole collection, yet it still changes just the
    // cancellable states: s5 goes to 0 and s4 keeps 4.
    aggregate.cancelDownloadItemsWithIndexes(); // every position
    EXPECT_EQ(aggregate.objectAtIndex(5)->state(), 0);
    EXPECT_EQ(aggregate.objectAtIndex(4)->state(), 4);
}

TEST_F(AggregateTest, DeletingByPositionGoesThroughTheMembershipRules)
{
    const auto user = registry->make(QStringLiteral("U"), QVAggregate::kUserAggregate);
    const QVMediaItemPtr a = makeItem(QStringLiteral("a"));
    const QVMediaItemPtr b = makeItem(QStringLiteral("b"));
    const QVMediaItemPtr c = makeItem(QStringLiteral("c"));
    user->setItemList({ a, b, c });
    NotificationRecorder recorder;

    // The positions refer to the order before the call, a, b, c. So c and a leave and b remains,
    // with no shift after the first removal.
    user->deleteItemsWithIndexes({ 2, 0 });
    EXPECT_EQ(user->keyArray(), QStringList { QStringLiteral("b") });
    EXPECT_TRUE(a->parentAggregates().isEmpty());
    // Each deleted item is announced separately, whereas the save counter rises once for the whole
    // call. The registry is new, so that 1 also shows that making and filling the collection did
    // not raise the counter.
    EXPECT_EQ(recorder.countOf(kQVItemIsDeletedNotification), 2);
    EXPECT_EQ(registry->autoSaveCount, 1);
}
