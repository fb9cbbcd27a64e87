// The live filter's rows over the shown items, checked against a filter made afresh over the same items after each
// change: typing and deleting letters, sorting, items arriving and leaving in few or many runs. Qt's model tester
// watches every signal the filter sends on the way, and a persistent index (what a selection holds) must stay on
// its item.
#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"
#include "mainwindow/QVLiveFilterProxy.h"
#include "views/QVShownItemsModel.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>

namespace {

using ItemPtr = std::shared_ptr<QVMediaItem>;

// Both sorts below, the tested filter's and the fresh one's, are made for this same collection, so
// they can be compared.
constexpr int kLibrary = QVAggregate::kDefaultAggregate;

// The number decides everything about an item: its id, the end of its title, its word by i % 8 and
// its rating by i % 4. As 8 is a multiple of 4, a word keeps one rating: 2 gives "STONE 2" and
// 1002 gives "STONE 1002", both rated 2. Callers pass numbers not yet in their list, since the
// rows are compared by id and a repeated id would blur two items.
ItemPtr makeItem(int i)
{
    // Capitals outside ASCII and outside the basic plane among them: the filter ignores their case too.
    static const char16_t* const kWords[]
        = { u"storm", u"harbour", u"STONE", u"lights", u"\u00c9clair", u"rooster", u"sto", u"\U00010400sto" };
    constexpr int kCount = static_cast<int>(std::size(kWords));
    auto item = std::make_shared<QVMediaItem>();
    item->setItemID(QStringLiteral("i%1").arg(i));
    item->setTitleForDisplay(QStringLiteral("%1 %2").arg(QString::fromUtf16(kWords[i % kCount])).arg(i));
    item->setRating(i % 4); // many equal values, so ties are in play
    return item;
}

QList<ItemPtr> makeItems(int first, int count)
{
    QList<ItemPtr> items;
    for (int i = first; i < first + count; ++i)
        items << makeItem(i);
    return items;
}

QStringList ids(const QList<ItemPtr>& items)
{
    QStringList list;
    for (const ItemPtr& item : items)
        list << item->itemID();
    return list;
}

class LiveFilterProxy : public ::testing::Test {
protected:
    // The rows a filter made now with the same text and sort shows.
    QStringList afresh()
    {
        // The fresh filter has seen none of the changes, so it shows what the rows should be
        // without any bookkeeping carried from step to step. It gets a sort only when one is
        // recorded, since it starts without one.
        QVLiveFilterProxy fresh(mShown);
        if (!mSortTitle.isEmpty())
            fresh.sortBy(mSortTitle, mAscending, kLibrary);
        fresh.mediaItemsWithTitle(mProxy.text());
        return ids(fresh.items());
    }

    // The ids of the items whose titles hold the text without regard to case, sorted.
    QStringList holding() const
    {
        // A second check that does not go through the filter at all: a mistake shared by the
        // tested filter and a fresh one would pass the first comparison but not this one. Sorting
        // the ids drops the row order, which is left to afresh().
        QStringList list;
        for (const ItemPtr& item : mShown.items()) {
            if (item->titleForDisplay().contains(mProxy.text(), Qt::CaseInsensitive))
                list << item->itemID();
        }
        list.sort();
        return list;
    }

    // Sorts must be set through here and not on mProxy directly, as afresh() repeats the sort
    // recorded in these members. An empty title stands for no sort.
    void sortBy(const QString& title, bool ascending)
    {
        mSortTitle = title;
        mAscending = ascending;
        mProxy.sortBy(title, ascending, kLibrary);
    }

    // The order of these three matters: the filter is built on the shown items and the tester on
    // the filter, and they are destroyed in reverse, so neither outlives what it watches.
    QVShownItemsModel mShown;
    QVLiveFilterProxy mProxy { mShown };
    // Fatal ends the test program at the first broken signal or index, so such a failure does not
    // appear as an ordinary failed expectation.
    QAbstractItemModelTester mTester { &mProxy, QAbstractItemModelTester::FailureReportingMode::Fatal };
    QString mSortTitle;
    bool mAscending = true;
};

TEST_F(LiveFilterProxy, EveryChangeLeavesTheRowsAFreshFilterShows)
{
    QList<ItemPtr> items = makeItems(0, 700);
    mShown.resetItems(items);

    struct Step {
        const char* what;
        std::function<void()> run;
    };
    // The steps build on each other: each starts from the items, text and sort that the ones
    // before it left, so moving one changes what the later ones test.
    const Step steps[] = {
        { "a letter typed", [&] { mProxy.mediaItemsWithTitle(QStringLiteral("s")); } },
        { "another", [&] { mProxy.mediaItemsWithTitle(QStringLiteral("st")); } },
        { "typed in capitals", [&] { mProxy.mediaItemsWithTitle(QStringLiteral("STO")); } },
        { "deleted back", [&] { mProxy.mediaItemsWithTitle(QStringLiteral("st")); } },
        { "sorted by rating, down", [&] { sortBy(QStringLiteral("Rating"), false); } },
        { "narrowed while sorted", [&] { mProxy.mediaItemsWithTitle(QStringLiteral("sto")); } },
        { "a few arrive, among equal ratings",
            [&] {
                // With "sto" typed, "storm 1000" and "STONE 1002" match and "harbour 1001" does
                // not, so one change brings both shown and hidden rows. The two shown have ratings
                // 0 and 2, which many rows already have.
                items.insert(3, makeItem(1000));
                items.insert(300, makeItem(1001));
                items.append(makeItem(1002));
                mShown.setItems(items);
            } },
        { "many arrive at once, scattered",
            [&] {
                // Each insertion shifts the rest, so a stride of 4 leaves three older items
                // between arrivals: they stand at 0, 4, 8 and so on up to 796, as 200 runs of one
                // row.
                for (qsizetype i = 0; i < 200; ++i)
                    items.insert(i * 4, makeItem(2000 + static_cast<int>(i)));
                mShown.setItems(items);
            } },
        { "every other one leaves (many runs)",
            [&] {
                // Of 903 items the 452 at even positions stay, so the source loses 451 separate
                // runs of one row. The arrivals of the step before stood at even positions and all
                // stay.
                QList<ItemPtr> kept;
                for (qsizetype i = 0; i < items.size(); ++i) {
                    if (i % 2 == 0)
                        kept << items.at(i);
                }
                items = kept;
                mShown.setItems(items);
            } },
        { "a run of them leaves",
            [&] {
                items.remove(10, 40);
                mShown.setItems(items);
            } },
        { "the collection's order changes",
            [&] {
                // The same items in another order: nothing arrives or leaves, yet rows with equal
                // ratings have to change places, as ties follow the source's order.
                std::reverse(items.begin(), items.end());
                mShown.setItems(items);
            } },
        { "the text widened while sorted", [&] { mProxy.mediaItemsWithTitle(QStringLiteral("o")); } },
        { "sorted by name, up", [&] { sortBy(QStringLiteral("Name"), true); } },
        { "many arrive while sorted by name",
            [&] {
                for (qsizetype i = 0; i < 100; ++i)
                    items.insert(i * 3, makeItem(3000 + static_cast<int>(i)));
                mShown.setItems(items);
            } },
        { "the sort taken off", [&] { sortBy(QString(), true); } },
        { "arrivals without a sort",
            [&] {
                items.insert(5, makeItem(4000));
                for (qsizetype i = 0; i < 80; ++i)
                    items.insert(100 + i * 2, makeItem(4100 + static_cast<int>(i)));
                mShown.setItems(items);
            } },
        { "an item renamed, then a text typed that only its new title holds",
            [&] {
                // The shown items are not told of this rename, so the filter has to find the new
                // title when the text changes.
                items.at(20)->setTitleForDisplay(QStringLiteral("Zeppelin"));
                mProxy.mediaItemsWithTitle(QStringLiteral("zep"));
            } },
        { "a capital outside ASCII", [&] { mProxy.mediaItemsWithTitle(QStringLiteral("\u00e9CL")); } },
        { "a capital outside the basic plane",
            [&] { mProxy.mediaItemsWithTitle(QString::fromUtf8("\xf0\x90\x90\xa8ST")); } },
        { "the text cleared", [&] { mProxy.clear(); } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // A row the next step keeps is held as a selection holds it.
        const ItemPtr held = mProxy.rowCount() > 0 ? mProxy.itemAt(mProxy.rowCount() / 2) : nullptr;
        // Taken before the step runs, as it must live through the step's signals. With no rows,
        // index(0, 0) is invalid and the check after the step is skipped.
        const QPersistentModelIndex heldIndex(mProxy.index(mProxy.rowCount() / 2, 0));
        step.run();
        // This comparison includes the row order; the next one, on sorted ids, checks only which
        // items are shown.
        EXPECT_EQ(ids(mProxy.items()), afresh());
        QStringList shown = ids(mProxy.items());
        shown.sort();
        EXPECT_EQ(shown, holding());
        // A step may filter the held item out or remove it; its index then turns invalid and there
        // is nothing to follow.
        if (held && heldIndex.isValid()) {
            EXPECT_EQ(mProxy.itemAt(heldIndex.row()), held) << "the persistent index follows its item";
        }
        // Samples rows 0, 97, 194 and so on. The way to the source and back could agree on a wrong
        // row, so the item at the source row is compared too.
        for (int row = 0; row < mProxy.rowCount(); row += 97) {
            const QModelIndex source = mProxy.mapToSource(mProxy.index(row, 0));
            EXPECT_EQ(mProxy.mapFromSource(source).row(), row);
            EXPECT_EQ(mShown.itemAt(source.row()), mProxy.itemAt(row));
        }
    }
}

TEST_F(LiveFilterProxy, AChangedValueRedrawsItsRowAndAnItemTakenOutStaysOutUntilTheTextChanges)
{
    const QList<ItemPtr> items = makeItems(0, 50);
    mShown.resetItems(items);
    mProxy.mediaItemsWithTitle(QStringLiteral("sto"));
    const ItemPtr shown = mProxy.itemAt(1); // "stone 2"
    ASSERT_TRUE(shown);

    // Made after the text is set, so that it counts only the changes that follow.
    QSignalSpy changed(&mProxy, &QAbstractItemModel::dataChanged);
    shown->setRating(5);
    // Setting the rating on the item is followed by this call, which tells the model's listeners;
    // exactly one signal, for row 1 alone, must come out of the filter.
    mShown.itemsChanged({ shown });
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>().row(), 1);
    // An item the filter does not show changes nothing of it.
    const ItemPtr& hidden = items.at(1); // "harbour 1"
    mShown.itemsChanged({ hidden });
    EXPECT_EQ(changed.size(), 1);

    const int before = mProxy.rowCount();
    EXPECT_TRUE(mProxy.removeItem(shown));
    EXPECT_EQ(mProxy.rowCount(), before - 1);
    EXPECT_FALSE(mProxy.items().contains(shown));
    EXPECT_FALSE(mProxy.removeItem(hidden)) << "an item not shown was not taken out";
    // "sto 70" matches the text and is put first, so it must take row 0 while the item taken out,
    // still in the source, stays hidden.
    mShown.setItems(QList<ItemPtr> { makeItem(70) } + items);
    EXPECT_FALSE(mProxy.items().contains(shown)) << "an arrival leaves it out";
    EXPECT_EQ(mProxy.itemAt(0)->itemID(), QStringLiteral("i70"));
    mProxy.mediaItemsWithTitle(QStringLiteral("st"));
    EXPECT_TRUE(mProxy.items().contains(shown)) << "another text shows it again";
    // The removal is forgotten with the old text: a fresh filter, which never knew of it, shows
    // the same rows.
    EXPECT_EQ(ids(mProxy.items()), afresh());
}

TEST_F(LiveFilterProxy, RowsArrivingAndLeavingWhileTheTitlesAreFoldedInTheBackgroundAreFilteredAsTheOthers)
{
    QList<ItemPtr> items = makeItems(0, 9000);
    mShown.resetItems(items);
    // One idle step folds the first titles only; changes then land on both sides of where it stopped.
    QCoreApplication::processEvents();
    // The arrivals are "storm 20000" near the start and "harbour 20001" near the end, and 200 rows
    // leave between them.
    items.insert(100, makeItem(20000));
    items.insert(8000, makeItem(20001));
    items.remove(4000, 200);
    mShown.setItems(items);
    const auto filterBy = [this](const QString& text) {
        SCOPED_TRACE(text.toStdString());
        mProxy.mediaItemsWithTitle(text);
        QStringList shown = ids(mProxy.items());
        shown.sort();
        EXPECT_EQ(shown, holding());
        // Without this, a filter and a check that both found nothing would pass as equal.
        EXPECT_FALSE(shown.isEmpty());
    };
    filterBy(QStringLiteral("sto"));
    // No other title holds 20000, as the first items end at 8999, so this text finds the arrival
    // only if its own title was folded and kept at the right row. The next text does the same for
    // the late arrival.
    filterBy(QStringLiteral("20000"));
    filterBy(QStringLiteral("20001"));
    // A rename, with the views told of it, then a text only the new title holds.
    items.at(50)->setTitleForDisplay(QStringLiteral("Zeppelin"));
    mShown.itemsChanged({ items.at(50) });
    filterBy(QStringLiteral("zep"));
}

TEST_F(LiveFilterProxy, ARangeOfTheSourceRowsKeepsItsItemsThroughArrivalsAndRemovals)
{
    QList<ItemPtr> items = makeItems(0, 10);
    mShown.resetItems(items);
    mProxy.showSourceRange(3, 4);
    // The range is a first row and a count: 3 and 4 give source rows 3 to 6.
    ASSERT_EQ(ids(mProxy.items()), ids(items.mid(3, 4)));

    struct Step {
        const char* what;
        std::function<void()> run;
        QStringList shown;
    };
    // Makes a step that edits the list and then hands it to the model. The edit is copied into the
    // step because the parameter is gone by the time the step runs; the list is taken by
    // reference, so edits add up.
    const auto change = [&](const std::function<void()>& edit) {
        return [&, edit] {
            edit();
            mShown.setItems(items);
        };
    };
    const QStringList page { QStringLiteral("i3"), QStringLiteral("i4"), QStringLiteral("i5"), QStringLiteral("i6") };
    // The positions refer to the list as the earlier steps left it. After i101 goes in at 1 the
    // list begins i0, i101, i1, i2, i3, i4, so removing position 5 takes i4. Removing the first
    // two leaves i1, i2, i3, i5, so position 3 puts i102 between i3 and i5, inside the range.
    const std::vector<Step> steps {
        { "arrivals after it", change([&] { items.append(makeItem(100)); }), page },
        { "an arrival before it", change([&] { items.insert(1, makeItem(101)); }), page },
        { "one of its items leaves", change([&] { items.remove(5, 1); }),
            { QStringLiteral("i3"), QStringLiteral("i5"), QStringLiteral("i6") } },
        { "rows before it leave", change([&] { items.remove(0, 2); }),
            { QStringLiteral("i3"), QStringLiteral("i5"), QStringLiteral("i6") } },
        { "an arrival inside it", change([&] { items.insert(3, makeItem(102)); }),
            { QStringLiteral("i3"), QStringLiteral("i102"), QStringLiteral("i5"), QStringLiteral("i6") } },
        // Ratings 3, 2, 1 and 2: equal ones keep the source's order.
        { "sorted by rating, down", [&] { sortBy(QStringLiteral("Rating"), false); },
            { QStringLiteral("i3"), QStringLiteral("i102"), QStringLiteral("i6"), QStringLiteral("i5") } },
        { "a text among it", [&] { mProxy.mediaItemsWithTitle(QStringLiteral("sto")); },
            { QStringLiteral("i102"), QStringLiteral("i6") } },
        { "an empty range", [&] { mProxy.showSourceRange(0, 0); }, {} },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        EXPECT_EQ(ids(mProxy.items()), step.shown);
    }

    // The text and the range limit the rows separately, so both have to be lifted before the count
    // can match the source's.
    mProxy.clear();
    mProxy.showAllSourceRows();
    EXPECT_EQ(mProxy.rowCount(), items.size());
}

} // namespace
