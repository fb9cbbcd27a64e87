/*
 * Drives the source list with clicks, keys, remote buttons and direct calls, and compares its
 * rows, its selection and the notifications it posts. The fixture tests first prepare the registry
 * and the site preferences and then call build(), because the rows are made from what exists at
 * that moment. A notification recorder made after build() leaves out the selection posted while
 * building. Rows are mostly found by name, since additions and renames move them. The plain tests
 * at the end need no window: they check name order, insertion places, badge sizes and the rules of
 * a single node.
 */
#include "core/QVAggregate.h"
#include "core/QVItemHandler.h"
#include "core/QVSortDescriptor.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVImageAndTextCell.h"
#include "mainwindow/QVOutlineView.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVOutlineViewModel.h"
#include "mainwindow/SourceListTestKit.h"
#include "platform/Localization.h"
#include "platform/SoundPlayer.h"
#include "platform/UserDefaults.h"
#include "registry/RegistryTestKit.h"
#include "support/NaturalOrderNames.h"
#include "support/TestUtil.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

namespace {

namespace C = QVContract;

using sourcelisttest::kPhotos;
using sourcelisttest::kVideos;
using sourcelisttest::L;

// Writes down the names of the sounds in playing order, so a test can check both which sound was
// asked for and that none was.
class RecordingSoundPlayer : public SoundPlayer {
public:
    void play(const QString& name) override { played.append(name); }
    QStringList played;
};

// A registry holding every kind of collection the list shows, and the list built from it.
class SourceListTest : public sourcelisttest::SourceListFixture {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        // Of these four sites only the video and the photo site get rows, in the order given here.
        // The second is ticked but still gets none, and the last is left out because it is not
        // ticked.
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("SiteInformation"),
            QVariantList { site(kVideos, true), site(QStringLiteral("http://gone.example"), true), site(kPhotos, true),
                site(QStringLiteral("http://unticked.example"), false) });
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("PlaySoundEffects"), 1);
        // The player is shared by the whole program, so TearDown has to put it back to null. The
        // fixture keeps its own pointer to read the recorded names.
        SoundPlayer::setShared(sounds);
    }

    void TearDown() override
    {
        // The controller goes before the registry and the shared player that it works with while
        // it lives.
        controller.reset();
        SoundPlayer::setShared(nullptr);
        UserDefaults::standardUserDefaults().removeValue(QStringLiteral("SiteInformation"));
        RegistryTest::TearDown();
    }

    // A saved search: registered the way a search registers when its first results arrive.
    std::shared_ptr<QVAggregate> addSearch(int category, const QString& name)
    {
        // Built by hand and added directly, so its key is predictable: a search named "cats" gets
        // the key "Search cats".
        auto search = std::make_shared<qvtest::FakeSiteAggregate>();
        search->initWithInfo({ { kAggrType, QVAggregate::kSiteSearchAggregate }, { kAggrCategory, category },
            { kAggrName, name }, { kAggrKey, QStringLiteral("Search ") + name } });
        registry->addAggregate(search);
        return search;
    }

    // Has to run before build(). The collections are made in an order that differs from the one
    // shown, with names that differ in case and in the size of their numbers, so the right order
    // can only come from the list's own sorting.
    void fillRegistry()
    {
        registry->createPredefinedAggregatesWithOption(0); // Trash, both libraries, Favourites
        make(QVAggregate::kUserAggregate, QVAggregate::kPhotoCategory, QStringLiteral("Holiday 10"));
        make(QVAggregate::kUserAggregate, QVAggregate::kVideoCategory, QStringLiteral("Talks"));
        make(QVAggregate::kUserAggregate, QVAggregate::kPhotoCategory, QStringLiteral("holiday 2"));
        make(QVAggregate::kSmartAggregate, QVAggregate::kPhotoCategory, QStringLiteral("Smart Photos"));
        make(QVAggregate::kSmartAggregate, QVAggregate::kVideoCategory, QStringLiteral("Smart Videos"));
        make(QVAggregate::kSlideShowAggregate, QVAggregate::kPhotoCategory, QStringLiteral("Summer Show"));
        make(QVAggregate::kBurnAggregate, QVAggregate::kMixedCategory, QStringLiteral("Burn Folder"));
        addSearch(QVAggregate::kPhotoCategory, QStringLiteral("cats"));
        addSearch(QVAggregate::kVideoCategory, QStringLiteral("boats"));
        auto listing = std::make_shared<qvtest::FakeSiteAggregate>();
        listing->initWithInfo({ { kAggrType, QVAggregate::kSiteListingAggregate }, { kAggrCategory, 1 },
            { kAggrName, QStringLiteral("Listing") }, { kAggrKey, kPhotos } });
        registry->addAggregate(listing); // a site listing has no row of its own
        // The count has to be set on the object the registry holds, so it is looked up by key.
        // These 12 unviewed items are what the first test finds in the row's badge count and in
        // its "new_" icon.
        registry
            ->aggregateForKey(make(QVAggregate::kUserAggregate, QVAggregate::kVideoCategory, QStringLiteral("Unseen"))
                                  ->aggregateKey())
            ->setUnviewedItemsCount(12);
    }

    void build() { SourceListFixture::build(600); }

    // Clicks the middle of the row as it is drawn. The event goes to the viewport because that is
    // the widget which receives the mouse in a Qt item view.
    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QRect rect = view()->visualRect(view()->indexAtRow(row));
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, modifiers, rect.center());
    }

    QVariantMap lastSelection(const qvtest::Notifications& posted) const
    {
        return posted.last(kHierarchySelectionChangedNotification).userInfo;
    }

    std::shared_ptr<RecordingSoundPlayer> sounds = std::make_shared<RecordingSoundPlayer>();
};

// The recorder is made before build(), because the one selection posted during building is part of
// what is checked.
TEST_F(SourceListTest, BuildsTheGroupsInOrderAndPostsTheFirstSiteOnce)
{
    fillRegistry();
    qvtest::Notifications posted;
    build();

    // Within the collections, kinds follow each other, videos come before photos in a kind, and
    // names decide last. So "Talks" and "Unseen" stand before "holiday 2", and 2 before 10.
    // "Summer Show" sits under "My_Projects", and the registered site listing does not appear.
    const QStringList expected { L("Browse_Sites"), QStringLiteral("Videos Site"), QStringLiteral("Photos Site"),
        L("MEDLEY"), L("Favorite"), L("Search_Results"), QStringLiteral("boats"), QStringLiteral("cats"),
        L("Collections"), L("All_Videos"), L("All_Photos"), L("My_Projects"), QStringLiteral("Summer Show"),
        QStringLiteral("Talks"), QStringLiteral("Unseen"), QStringLiteral("holiday 2"), QStringLiteral("Holiday 10"),
        QStringLiteral("Smart Videos"), QStringLiteral("Smart Photos"), QStringLiteral("Burn Folder"), L("Trash") };
    EXPECT_EQ(rowNames(), expected);

    EXPECT_EQ(posted.countOf(kHierarchySelectionChangedNotification), 1);
    // Row 0 is a header and cannot be selected, so the first site is row 1.
    EXPECT_EQ(view()->selectedRow(), 1);
    const QVariantMap first = lastSelection(posted);
    EXPECT_EQ(first.value(kAggrKey), kVideos);
    EXPECT_EQ(first.value(C::kSiteId), kVideos);
    EXPECT_EQ(first.value(kAggrName), QStringLiteral("Videos Site"));
    EXPECT_EQ(first.value(kAggrType).toInt(), 0);
    EXPECT_EQ(first.value(kAggrCategory).toInt(), 0);
    // The key posted for this site is its own id; the flag is added only when the site's row holds
    // the key of an unsaved search.
    EXPECT_FALSE(first.contains(kSearchAggIsPresent));

    const QVOutlineViewNode* unseen = view()->nodeAtRow(rowNamed(QStringLiteral("Unseen")));
    EXPECT_EQ(unseen->newVideoCount(), 12);
    EXPECT_EQ(unseen->nodeIcon(), QStringLiteral("new_videoCollections.tif"));
    EXPECT_EQ(view()->nodeAtRow(rowNamed(QStringLiteral("Smart Photos")))->nodeIcon(),
        QStringLiteral("smartFolder_photo.tif"));
    EXPECT_EQ(view()->nodeAtRow(2)->nodeIcon(), QStringLiteral("panel_photoSite.tif"));
    EXPECT_FALSE(controller->deleteButton()->isEnabled());
}

TEST_F(SourceListTest, WithoutTickedSitesThereIsNoSiteGroup)
{
    UserDefaults::standardUserDefaults().setValue(QStringLiteral("SiteInformation"), QVariantList {});
    registry->createPredefinedAggregatesWithOption(0);
    build();
    // Without the site group the Downloads and Favourites header, made at root index 1, follows the collections.
    EXPECT_EQ(rowNames().first(), L("Collections"));
    EXPECT_EQ(rowNames().at(rowNames().size() - 2), L("MEDLEY"));
    // Again the row below the first header is chosen, which without sites is the first library.
    EXPECT_EQ(view()->selectedRow(), 1);
    EXPECT_EQ(view()->selectedNode()->nameOfNode(), L("All_Videos"));
}

TEST_F(SourceListTest, ClicksAndKeysPostTheSelectedRow)
{
    fillRegistry();
    build();
    qvtest::Notifications posted;

    click(rowNamed(QStringLiteral("Talks")));
    ASSERT_EQ(posted.countOf(kHierarchySelectionChangedNotification), 1);
    QVariantMap selection = lastSelection(posted);
    EXPECT_EQ(selection.value(kAggrName), QStringLiteral("Talks"));
    EXPECT_EQ(selection.value(kAggrType).toInt(), QVAggregate::kUserAggregate);
    // fillRegistry() does not hand out the keys it makes, so the collection is looked up by name
    // to compare its key with the posted one.
    const QList<std::shared_ptr<QVAggregate>> all = registry->aggregateList();
    const auto talks = std::find_if(all.cbegin(), all.cend(),
        [](const std::shared_ptr<QVAggregate>& each) { return each->aggregateName() == QStringLiteral("Talks"); });
    ASSERT_NE(talks, all.cend());
    EXPECT_EQ(selection.value(kAggrKey).toString(), (*talks)->aggregateKey());
    EXPECT_TRUE(controller->deleteButton()->isEnabled());
    EXPECT_EQ(controller->getAggregatekey(), selection.value(kAggrKey).toString());

    // Headers and "My_Projects" are never selected; a modifier click never empties the selection.
    click(rowNamed(L("Collections")));
    click(rowNamed(L("My_Projects")));
    click(rowNamed(QStringLiteral("Talks")), Qt::ControlModifier);
    EXPECT_EQ(view()->selectedNode()->nameOfNode(), QStringLiteral("Talks"));
    // Three more clicks have added nothing: two on rows that refuse the selection and one with
    // Control on the row that was already selected.
    EXPECT_EQ(posted.countOf(kHierarchySelectionChangedNotification), 1);

    // Down from the last site steps over the next header; Up comes back.
    click(rowNamed(QStringLiteral("Photos Site")));
    // "Photos Site" is row 2 and the next header row 3, so one press has to land on row 4.
    QTest::keyClick(view(), Qt::Key_Down);
    EXPECT_EQ(view()->selectedNode()->nameOfNode(), L("Favorite"));
    EXPECT_EQ(lastSelection(posted).value(kAggrType).toInt(), QVAggregate::kFavoriteAggregate);
    QTest::keyClick(view(), Qt::Key_Up);
    EXPECT_EQ(view()->selectedNode()->nameOfNode(), QStringLiteral("Photos Site"));
    EXPECT_EQ(lastSelection(posted).value(kAggrKey), kPhotos);
    QTest::keyClick(view(), Qt::Key_Up);
    // The press before went from row 2 to row 1. Only the header is left above, so this one must
    // change nothing.
    QTest::keyClick(view(), Qt::Key_Up); // row 1 is the top
    EXPECT_EQ(view()->selectedRow(), 1);
    EXPECT_TRUE(sounds->played.isEmpty()); // arrow keys are silent
}

TEST_F(SourceListTest, SiteWithAnUnsavedSearchPostsTheSearch)
{
    fillRegistry();
    build();
    qvtest::Notifications posted;
    QVOutlineViewNode* photos = view()->nodeAtRow(2);
    // Gives the site's row the key of a search. A key that differs from the site id is what makes
    // the row count as carrying an unsaved search, while the site id stays available for the
    // selection.
    photos->updateNodeDict(kAggrKey, QStringLiteral("Aggregate77"), true);
    controller->selectRow(2);
    QVariantMap selection = lastSelection(posted);
    EXPECT_EQ(selection.value(kAggrKey), QStringLiteral("Aggregate77"));
    EXPECT_TRUE(selection.value(kSearchAggIsPresent).toBool());
    EXPECT_EQ(selection.value(C::kSiteId), kPhotos);
    EXPECT_EQ(controller->getSiteId(), kPhotos);

    // Shows a user's collection in the selected site: the key and user name come from the given
    // info. No password was given, so the posted selection must not have an entry for one either.
    controller->displayDefaultUser(QVariantMap { { kAggrName, QStringLiteral("me") },
        { C::kUserName, QStringLiteral("me@example") }, { kAggrKey, QStringLiteral("Aggregate5") } });
    selection = lastSelection(posted);
    EXPECT_EQ(selection.value(kAggrKey), QStringLiteral("Aggregate5"));
    EXPECT_EQ(selection.value(C::kUserName), QStringLiteral("me@example"));
    EXPECT_FALSE(selection.contains(C::kUserPassword));
}

TEST_F(SourceListTest, SelectingTheSelectedRowPostsAgainOnlyWhileShown)
{
    fillRegistry();
    build();
    qvtest::Notifications posted;
    const QVOutlineViewNode* selected = view()->selectedNode();
    // The row is already selected, so the view itself sees no change; the controller has to post
    // the selection on its own.
    controller->selectItem(selected);
    EXPECT_EQ(posted.countOf(kHierarchySelectionChangedNotification), 1);
    view()->hide();
    controller->selectItem(selected);
    // The count stays at 1: with the view hidden, selecting the same row again is silent.
    EXPECT_EQ(posted.countOf(kHierarchySelectionChangedNotification), 1);
}

TEST_F(SourceListTest, ChangesKeepTheSelectedRowAndTheExpandedGroups)
{
    registry->createPredefinedAggregatesWithOption(0);
    make(QVAggregate::kUserAggregate, QVAggregate::kVideoCategory, QStringLiteral("Talks"));
    build();
    click(rowNamed(QStringLiteral("Talks")));
    qvtest::Notifications posted;

    // Unselected additions above the selection: a new group, a collection placed before it.
    controller->setSmartFolderSelectionIgnored(true);
    controller->addAgregateWithInfo({ { kAggrType, 1 }, { kAggrCategory, 0 }, { kAggrName, QStringLiteral("news") },
        { kAggrKey, QStringLiteral("S1") } });
    // The flag holds for one addition only and has been used up by the one before, so it is set
    // again. After this second addition it reads false.
    controller->setSmartFolderSelectionIgnored(true);
    controller->addAgregateWithInfo({ { kAggrType, 4 }, { kAggrCategory, 0 }, { kAggrName, QStringLiteral("Art") },
        { kAggrKey, QStringLiteral("U1") } });
    EXPECT_FALSE(controller->isSmartFolderSelectionIgnored());
    // "Talks" has moved down by the new group's header, its row and the collection "Art". The
    // selection has to follow the node and not the row number, and without posting anything.
    EXPECT_EQ(view()->selectedNode()->nameOfNode(), QStringLiteral("Talks"));
    EXPECT_EQ(posted.countOf(kHierarchySelectionChangedNotification), 0);
    EXPECT_LT(rowNamed(QStringLiteral("Art")), rowNamed(QStringLiteral("Talks")));
    EXPECT_GE(rowNamed(QStringLiteral("news")), 0); // the new group shows its row
    // Adding rows must not leave a group closed, neither the new one nor those that were open
    // before.
    for (const QVOutlineViewNode::Ptr& group : controller->rootNode()->childNodes())
        EXPECT_TRUE(view()->isExpanded(controller->model()->indexForNode(group.get())))
            << group->nameOfNode().toStdString();

    // A selected addition is selected and posted.
    controller->addAgregateWithInfo({ { kAggrType, 2 }, { kAggrCategory, 1 }, { kAggrName, QStringLiteral("Sky") },
        { kAggrKey, QStringLiteral("F1") } });
    // Without the flag, a new collection takes the selection and its key is posted.
    EXPECT_EQ(view()->selectedNode()->nameOfNode(), QStringLiteral("Sky"));
    EXPECT_EQ(lastSelection(posted).value(kAggrKey), QStringLiteral("F1"));
}

TEST_F(SourceListTest, CollapsingTheSelectedRowsParentSelectsTheFirstSite)
{
    fillRegistry();
    build();
    click(rowNamed(QStringLiteral("Summer Show")));
    ASSERT_EQ(view()->selectedNode()->nameOfNode(), QStringLiteral("Summer Show"));
    // "Summer Show" lies under this row and disappears with it. The selection cannot stay on a
    // hidden row, so it goes back to the first site.
    view()->collapse(controller->model()->indexForNode(view()->nodeAtRow(rowNamed(L("My_Projects")))));
    EXPECT_EQ(view()->selectedRow(), 1);
}

TEST_F(SourceListTest, RenamesInPlaceAndKeepsTheNameOrder)
{
    fillRegistry();
    build();
    qvtest::Notifications posted;
    click(rowNamed(QStringLiteral("Holiday 10")));
    // The key stays the same while the name changes, so it can be used to find the collection
    // after the rename.
    const QString key = view()->selectedNode()->aggregateKey();

    // Types a new name into the selected row. It returns false when Return opens no editor, which
    // is how the rows that refuse a rename are recognised further down.
    const auto renameTo = [this](const QString& text) {
        QTest::keyClick(view(), Qt::Key_Return);
        QLineEdit* editor = nullptr; // editors closed earlier may still wait for deletion
        for (QLineEdit* each : view()->findChildren<QLineEdit*>(QStringLiteral("SourceListNameEditor"))) {
            if (each->isVisible())
                editor = each;
        }
        if (editor == nullptr)
            return false;
        // The editor opens with the current name in it, so the text is selected for the typed one
        // to replace it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The edit is committed from the event loop.
        return qvtest::waitUntil([this] { return !view()->isEditing(); });
    };

    // The blanks around the text are cut off, so the stored name is "Holiday 1".
    ASSERT_TRUE(renameTo(QStringLiteral("  Holiday 1 ")));
    EXPECT_EQ(view()->selectedNode()->nameOfNode(), QStringLiteral("Holiday 1"));
    // As "Holiday 10" the row stood after "holiday 2"; as "Holiday 1" it belongs before it, so the
    // rename also has to move the row and keep it selected.
    EXPECT_LT(rowNamed(QStringLiteral("Holiday 1")), rowNamed(QStringLiteral("holiday 2")));
    ASSERT_EQ(posted.countOf(QString(kQVAggregateTitleDidChangeNotification)), 1);
    const QVariantMap change = posted.last(QString(kQVAggregateTitleDidChangeNotification)).userInfo;
    EXPECT_EQ(change.value(kAggrKey), key);
    EXPECT_EQ(change.value(kAggrName), QStringLiteral("Holiday 1"));
    EXPECT_EQ(registry->aggregateForKey(key)->aggregateName(), QStringLiteral("Holiday 1"));
    EXPECT_TRUE(view()->hasFocus());

    // Nothing changes for an empty text or the same name; a blank one keeps the old name.
    ASSERT_TRUE(renameTo(QString()));
    ASSERT_TRUE(renameTo(QStringLiteral("Holiday 1")));
    EXPECT_EQ(posted.countOf(QString(kQVAggregateTitleDidChangeNotification)), 1);
    // Here the text does change, but nothing is left of it once the blanks are cut off, so the row
    // and the registry both keep "Holiday 1".
    ASSERT_TRUE(renameTo(QStringLiteral("   ")));
    EXPECT_EQ(view()->selectedNode()->nameOfNode(), QStringLiteral("Holiday 1"));
    EXPECT_EQ(registry->aggregateForKey(key)->aggregateName(), QStringLiteral("Holiday 1"));

    // Rows that cannot be deleted are not renamed.
    click(rowNamed(L("Trash")));
    EXPECT_FALSE(renameTo(QStringLiteral("Bin")));
    click(rowNamed(QStringLiteral("Burn Folder")));
    EXPECT_FALSE(renameTo(QStringLiteral("Disc")));
}

// One call has to do four things: register the collection, show its row, select and post it, and
// open the name editor on it.
TEST_F(SourceListTest, TheAddButtonMakesACollectionReadyToBeNamed)
{
    registry->createPredefinedAggregatesWithOption(0);
    build();
    qvtest::Notifications posted;
    controller->createNewPhotoCollection();
    const QVOutlineViewNode* made = view()->selectedNode();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->collectionType(), QVAggregate::kUserAggregate);
    EXPECT_EQ(made->nameOfNode(), L("New_Photo_Collection"));
    EXPECT_NE(registry->aggregateForKey(made->aggregateKey()), nullptr);
    EXPECT_EQ(lastSelection(posted).value(kAggrKey), made->aggregateKey());
    EXPECT_TRUE(view()->isEditing());
}

TEST_F(SourceListTest, RemoteButtonsMoveWithTheSelectionSound)
{
    fillRegistry();
    build();
    // Button 2 goes up and button 4 goes down. Above row 1 there is only a header, so there is no
    // move and no sound either.
    view()->onRemoteButtonDown(2); // at row 1 nothing happens
    EXPECT_TRUE(sounds->played.isEmpty());
    view()->onRemoteButtonDown(4);
    EXPECT_EQ(view()->selectedRow(), 2);
    view()->onRemoteButtonDown(4);
    EXPECT_EQ(view()->selectedNode()->nameOfNode(), L("Favorite"));
    // One sound for each real move: from row 1 to row 2, and from there over the header to the
    // favourites.
    EXPECT_EQ(sounds->played, QStringList({ QStringLiteral("Cut"), QStringLiteral("Cut") }));

    UserDefaults::standardUserDefaults().setValue(QStringLiteral("PlaySoundEffects"), 0);
    view()->onRemoteButtonDown(2);
    // The move back over the header still works with the sounds turned off; only the list of
    // played names stops growing.
    EXPECT_EQ(view()->selectedRow(), 2);
    EXPECT_EQ(sounds->played.size(), 2);
}

TEST_F(SourceListTest, TabAndRowLookAnswers)
{
    fillRegistry();
    build();
    qvtest::Notifications posted;
    QTest::keyClick(view(), Qt::Key_Tab);
    // This is the notification the toolbar answers by moving the focus to its search field or past
    // it.
    EXPECT_EQ(posted.countOf(kResponderWillChangeNotification), 1);

    EXPECT_EQ(QVImageAndTextCell::rowHeight(view()->nodeAtRow(rowNamed(L("Collections")))), 21);
    EXPECT_EQ(QVImageAndTextCell::rowHeight(view()->nodeAtRow(rowNamed(L("Search_Results")))), 21);
    // The header in the first row is one pixel lower than the headers further down and has the
    // height of an ordinary row.
    EXPECT_EQ(QVImageAndTextCell::rowHeight(view()->nodeAtRow(0)), 20);
    EXPECT_EQ(QVImageAndTextCell::rowHeight(view()->nodeAtRow(1)), 20);
    const QModelIndex header = view()->indexAtRow(rowNamed(L("Collections")));
    // A header explains itself with a text of its own, while an ordinary row repeats its name as
    // the tool tip.
    EXPECT_EQ(header.data(Qt::ToolTipRole).toString(), L("Collection_Tool_Tip"));
    EXPECT_EQ(view()->indexAtRow(1).data(Qt::ToolTipRole).toString(), QStringLiteral("Videos Site"));

    const QImage picture = view()->grab().toImage();
    EXPECT_FALSE(picture.isNull());
}

// Runs of digits count as numbers, so 9 comes before 10 and "a007" equals "a7". Case is ignored,
// and a name that is the beginning of another comes first.
TEST(SourceListOrder, NamesCompareByDigitValueWithoutCase)
{
    struct Case {
        const char* first;
        const char* second;
        int order;
    };
    const Case cases[] = {
        { "Holiday 2", "Holiday 10", -1 },
        { "holiday", "HOLIDAY", 0 },
        { "file9", "file10", -1 },
        { "a007", "a7", 0 },
        { "Alpha", "beta", -1 },
        { "Show", "Show 1", -1 },
        { "2 cats", "10 cats", -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        QVSortDescriptor a, b;
        a.setAggName(QString::fromLatin1(c.first));
        b.setAggName(QString::fromLatin1(c.second));
        EXPECT_EQ(QVOutlineViewController::sortNodes(a, b), c.order);
        // Swapping the two names must turn the sign around, and equal names must stay at 0; a sort
        // needs this to give one stable order.
        EXPECT_EQ(QVOutlineViewController::sortNodes(b, a), -c.order);
    }
}

// Collection names in the source list sort as channels and titles do.
TEST(SourceListOrder, NamesFollowTheNaturalOrderOfTitles)
{
    qvtest::expectNaturalOrder([](const QString& a, const QString& b) {
        QVSortDescriptor first, second;
        first.setAggName(a);
        second.setAggName(b);
        // The shared check wants a "comes before" answer, so the three-way result is reduced to
        // whether it is negative.
        return QVOutlineViewController::sortNodes(first, second) < 0;
    });
}

TEST(SourceListOrder, NewCollectionsFindTheirPlaceInTheCollectionsGroup)
{
    // All Videos, All Photos, My Projects (with a slideshow), a video and a photo collection, a video smart
    // folder, the Trash.
    QVOutlineViewNode group;
    // Adds a node to the group, or below another node when one is given. The parent keeps the node
    // alive, so the plain pointer returned stays usable as long as the group exists.
    const auto add = [&group](int type, int category, QVOutlineViewNode* into = nullptr) {
        auto node = std::make_shared<QVOutlineViewNode>();
        node->setNodeDictionary({ { kAggrType, type }, { kAggrCategory, category } });
        node->setCollectionType(type);
        (into != nullptr ? into : &group)->addTheNodeAsChild(node);
        return node.get();
    };
    add(5, 0);
    add(5, 1);
    QVOutlineViewNode* projects = add(3, 2);
    add(3, 1, projects);
    add(4, 0);
    add(4, 1);
    add(2, 0);
    add(6, 2);
    // The group's own children have the indexes 0 to 6; the slideshow lies below "My Projects" and
    // does not count. A user collection (type 4) goes behind the last of its type at index 4, so
    // to 5, for either category. A smart folder (type 2) goes to 6, just before the Trash. Type 1
    // matches nothing here and lands at the end, 7.
    const struct {
        int type, category, index;
    } cases[] = { { 4, 0, 5 }, { 4, 1, 5 }, { 2, 0, 6 }, { 2, 1, 6 }, { 3, 1, 3 }, { 7, 2, 6 }, { 6, 2, 0 },
        { 1, 0, 7 }, { 5, 1, 1 }, { 9, 2, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " category " << c.category);
        EXPECT_EQ(group.getTheFreeIndexFortypeDataType(c.type, c.category), c.index);
    }
}

TEST(SourceListCell, BadgesGrowWithTheirDigits)
{
    // One and two digits share the smallest width, 21, and only the text moves left, from 7 to 4.
    // From three digits on, the badge itself gets wider.
    const struct {
        int count, width, offset;
    } cases[] = { { 5, 21, 7 }, { 42, 21, 4 }, { 123, 32, 6 }, { 1234, 35, 4 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const QVImageAndTextCell::BadgeGeometry badge = QVImageAndTextCell::badgeGeometry(c.count);
        EXPECT_EQ(badge.width, c.width);
        EXPECT_EQ(badge.textOffset, c.offset);
    }
}

TEST(SourceListNode, NamesAndDeletability)
{
    QVOutlineViewNode node;
    node.setNameOfNode(QString());
    EXPECT_EQ(node.nameOfNode(), QStringLiteral("Untitled"));
    // The dictionary holds a type but no name, and must not wipe out the name the node already
    // shows.
    node.setNodeDictionary({ { kAggrType, 4 } });
    EXPECT_EQ(node.nameOfNode(), QStringLiteral("Untitled"));
    node.setAggName(QStringLiteral("Mine"));
    EXPECT_EQ(node.nameOfNode(), QStringLiteral("Untitled")); // the shown name stays
    // These types can be deleted, and the next loop lists those that cannot. In the list this also
    // decides which rows can be renamed.
    for (const int type : { 1, 2, 3, 4, 7 }) {
        node.setCollectionType(type);
        EXPECT_TRUE(node.canDeleteNode()) << type;
    }
    for (const int type : { 0, 5, 6, 8, 9 }) {
        node.setCollectionType(type);
        EXPECT_FALSE(node.canDeleteNode()) << type;
    }
    node.setCollectionType(3);
    // Type 3 can be deleted, as checked above, but the row that holds the slideshows has the same
    // type. Its localized name is what protects it.
    node.setNameOfNode(L("My_Projects"));
    EXPECT_FALSE(node.canDeleteNode());
}

} // namespace
