// The source list's commands and drops: the drop rules as a table, each command on a built list over a real
// registry with the registry checked after it and again after a save and a reload, the sheets they ask, and
// drops from outside the program refused.

#include "support/ScriptedAlerts.h"
#include "support/TestUtil.h"
#include "userdata/UserDataTestKit.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVFavoriteAggregate.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/QVSaveDataConversion.h"
#include "core/QVScheduledAggregateInterface.h"
#include "mainwindow/QVBurnService.h"
#include "mainwindow/QVOutlineCommands.h"
#include "mainwindow/QVOutlineDropRules.h"
#include "mainwindow/QVOutlineView.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVOutlineViewModel.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "registry/RegistryTestKit.h"
#include "views/Commands/QVItemDragPasteboard.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Command = QVOutlineCommands::Command;

// Expected titles, buttons and row names go through the same lookup as the program's own text, so
// the checks follow the loaded strings and don't depend on one language's wording.
QString L(const char* key)
{
    return Localization::string(QString::fromLatin1(key));
}

// ---- the drop rules ----

struct DropCase {
    // Becomes the gtest case name through the generator at the end of the table, so each name must
    // be unique and hold only letters, digits or underscores.
    const char* name;
    int sourceType;
    int sourceCategory;
    int targetType;
    int targetCategory;
    // False for rows such as the Trash and the Favourites. A collection that would otherwise keep
    // the items refuses them when this is false, as PhotosOnUndeletableCollection shows.
    bool targetCanDelete;
    // True when the dragged items' files are all gone. It matters only for targets that keep
    // files: the same photo library is refused by the burn collection but still taken by the
    // Trash.
    bool filesMissing;
    // True while a disc is being written; the burn collection then takes nothing, even from a
    // source it accepts otherwise.
    bool burnRunning;
    // The expected answer: true for a copy, false for no drop at all.
    bool copies;
};

class DropRuleTable : public ::testing::TestWithParam<DropCase> { };

// The rules are called with plain numbers and flags, so no registry, view or drag is needed, and
// one failing row is reported under its own name without stopping the others.
TEST_P(DropRuleTable, DecidesCopyOrNothing)
{
    const DropCase& c = GetParam();
    EXPECT_EQ(QVOutlineDropRules::validateDrop({ c.sourceType, c.sourceCategory },
                  { c.targetType, c.targetCategory, c.targetCanDelete }, c.filesMissing, c.burnRunning),
        c.copies);
}

constexpr int kListing = QVAggregate::kSiteListingAggregate;
constexpr int kSearch = QVAggregate::kSiteSearchAggregate;
constexpr int kSmart = QVAggregate::kSmartAggregate;
constexpr int kShow = QVAggregate::kSlideShowAggregate;
constexpr int kUser = QVAggregate::kUserAggregate;
constexpr int kLibrary = QVAggregate::kDefaultAggregate;
constexpr int kTrash = QVAggregate::kTrashAggregate;
constexpr int kBurn = QVAggregate::kBurnAggregate;
constexpr int kDownloads = QVAggregate::kDownloadingAggregate;
constexpr int kFavourites = QVAggregate::kFavoriteAggregate;
constexpr int kVideo = QVAggregate::kVideoCategory;
constexpr int kPhoto = QVAggregate::kPhotoCategory;
constexpr int kMixed = QVAggregate::kMixedCategory;

// The three flags before the expected answer are: target can be deleted, files missing, burn
// running. So MissingFilesOnTrash, with false, true, false, true, is a Trash that cannot be
// deleted, items without files, no burn running, and a drop that is still taken. Mixed sources are
// not treated alike: downloads may go to a video collection, while favourites are refused by a
// photo collection.
INSTANTIATE_TEST_SUITE_P(SourceByTargetByState, DropRuleTable,
    ::testing::Values(
        // From a site: only the Favourites take the items.
        DropCase { "ListingOnFavourites", kListing, kVideo, kFavourites, kMixed, false, false, false, true },
        DropCase { "SearchOnFavourites", kSearch, kPhoto, kFavourites, kMixed, false, false, false, true },
        DropCase { "ListingOnUserCollection", kListing, kVideo, kUser, kVideo, true, false, false, false },
        DropCase { "SearchOnTrash", kSearch, kPhoto, kTrash, kMixed, false, false, false, false },
        DropCase { "SearchOnBurn", kSearch, kPhoto, kBurn, kMixed, true, false, false, false },
        // A slideshow's items go nowhere.
        DropCase { "SlideshowOnUserCollection", kShow, kPhoto, kUser, kPhoto, true, false, false, false },
        DropCase { "SlideshowOnFavourites", kShow, kPhoto, kFavourites, kMixed, false, false, false, false },
        // Libraries and collections onto slideshows, user collections and the burn collection.
        DropCase { "PhotosOnSlideshow", kLibrary, kPhoto, kShow, kPhoto, true, false, false, true },
        DropCase { "VideosOnSlideshow", kLibrary, kVideo, kShow, kPhoto, true, false, false, false },
        DropCase { "PhotosOnPhotoCollection", kLibrary, kPhoto, kUser, kPhoto, true, false, false, true },
        DropCase { "PhotosOnVideoCollection", kLibrary, kPhoto, kUser, kVideo, true, false, false, false },
        DropCase { "VideosOnVideoCollection", kUser, kVideo, kUser, kVideo, true, false, false, true },
        DropCase { "VideosOnPhotoCollection", kUser, kVideo, kUser, kPhoto, true, false, false, false },
        DropCase { "DownloadsOnVideoCollection", kDownloads, kMixed, kUser, kVideo, true, false, false, true },
        DropCase { "FavouritesOnPhotoCollection", kFavourites, kMixed, kUser, kPhoto, true, false, false, false },
        DropCase { "SmartOnBurn", kSmart, kVideo, kBurn, kMixed, true, false, false, true },
        DropCase { "LibraryOnBurnWhileBurning", kLibrary, kPhoto, kBurn, kMixed, true, false, true, false },
        // Items whose files are all gone are refused where files are kept.
        DropCase { "MissingFilesOnCollection", kLibrary, kPhoto, kUser, kPhoto, true, true, false, false },
        DropCase { "MissingFilesOnSlideshow", kLibrary, kPhoto, kShow, kPhoto, true, true, false, false },
        DropCase { "MissingFilesOnBurn", kLibrary, kPhoto, kBurn, kMixed, true, true, false, false },
        DropCase { "MissingFilesOnTrash", kLibrary, kPhoto, kTrash, kMixed, false, true, false, true },
        // The Trash takes a library's items only.
        DropCase { "LibraryOnTrash", kLibrary, kVideo, kTrash, kMixed, false, false, false, true },
        DropCase { "UserCollectionOnTrash", kUser, kPhoto, kTrash, kMixed, false, false, false, false },
        DropCase { "LibraryOnLibrary", kLibrary, kPhoto, kLibrary, kPhoto, false, false, false, false },
        DropCase { "LibraryOnFavourites", kLibrary, kPhoto, kFavourites, kMixed, false, false, false, false },
        DropCase { "LibraryOnSite", kLibrary, kPhoto, 0, kPhoto, false, false, false, false },
        // Rows that cannot be deleted take nothing of the keeping kind.
        DropCase { "PhotosOnUndeletableCollection", kLibrary, kPhoto, kUser, kPhoto, false, false, false, false },
        DropCase { "UnknownSource", -1, kPhoto, kFavourites, kMixed, false, false, false, false }),
    [](const ::testing::TestParamInfo<DropCase>& param) { return std::string(param.param.name); });

// Only the host of the saved site text survives. The scheme becomes http whatever it was, and the
// path ends as a single slash.
TEST(SourceListAddress, OpensTheSitesHostOverHttp)
{
    EXPECT_EQ(QVOutlineCommands::siteAddress(QStringLiteral("http://www.imbrook.example")).toString(),
        QStringLiteral("http://www.imbrook.example/"));
    // Text without a scheme must still be read as a host. Parsed as a plain URL it would be a
    // relative path with an empty host.
    EXPECT_EQ(QVOutlineCommands::siteAddress(QStringLiteral("www.clipwell.example")).toString(),
        QStringLiteral("http://www.clipwell.example/"));
    // The https scheme, the path "feed" and the query "x=1" are all dropped, which leaves http,
    // photos.example and a slash.
    EXPECT_EQ(QVOutlineCommands::siteAddress(QStringLiteral("https://photos.example/feed?x=1")).toString(),
        QStringLiteral("http://photos.example/"));
    // Empty text and text of spaces alone both give an invalid URL, so a caller can tell that
    // there is nothing to open.
    EXPECT_FALSE(QVOutlineCommands::siteAddress(QString()).isValid());
    EXPECT_FALSE(QVOutlineCommands::siteAddress(QStringLiteral("   ")).isValid());
}

// ---- the commands on a built list ----

class FakeBurnService : public QVBurnService {
public:
    // Answers with whatever the test last stored in the field, so a burn can be started or stopped
    // without any disc hardware.
    bool getBurning() const override { return burning; }
    // Counts the refusals instead of showing a sheet, so a test can check that the user was told
    // exactly once.
    void putSheetForBurnCollectionCancel() override { ++refusalSheets; }
    // This and the overrides below do nothing: the tests here use only the burning state and the
    // refusal count.
    void setToBurnitem(int) override { }
    void setCancelButton(QAbstractButton*) override { }
    void setBurnButton(QAbstractButton*) override { }
    void setStatusField(QLabel*) override { }
    void checkForNoItemAndnotAvailable(const Items&) override { }
    void burnCDForItems(const Items&) override { }
    void ejectCD() override { }
    QString getBurningStatus() const override { return {}; }
    void cancelBurn() override { }
    bool burning = false;
    int refusalSheets = 0;
};

// Each test gets its own temporary folder, defaults file, scripted alerts and registry. The usual
// order is to add collections and photos to the registry, call build(), then select a row and run
// a command. Calling saveAndReload() replaces both the registry and the controller, so rows,
// collections and items fetched earlier belong to the old ones and must be looked up again by key
// or name.
class SourceCommandsTest : public ::testing::Test {
protected:
    // The defaults are redirected before the registry is made, so nothing in the test reads or
    // writes the user's real settings. The folder is new and holds no saved data, so the
    // predefined collections have to be created here.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QStringLiteral("/User Data");
        UserDefaults::standardUserDefaults().setStoragePathForTesting(dir.path() + QStringLiteral("/defaults.ini"));
        alerts = qvtest::ScriptedAlerts::install();
        fresh();
        made.registry->createMissingPredefinedAggregates();
    }

    // Runs even when SetUp stopped at a failed assertion, which is why the registry is tested for
    // null. The controller goes first because it works on the registry, and thumbnail passes are
    // waited for so that none is still running when the registry is uninstalled.
    void TearDown() override
    {
        controller.reset();
        qvtest::ScriptedAlerts::uninstall();
        if (made.registry) {
            made.registry->waitForThumbnailPasses();
            made.registry->uninstall();
        }
        // The defaults stop pointing into the temporary folder before that folder is deleted along
        // with the fixture.
        UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
    }

    // Makes and installs a registry over the same folder but loads nothing into it. Any earlier
    // registry must be uninstalled first, because the assignment drops the fixture's hold on it.
    void fresh()
    {
        made = qvtest::makeUserDataRegistry(folder);
        made.registry->install();
    }

    // Saves the user's data, starts again from the file and builds the list anew.
    void saveAndReload()
    {
        {
            QVSaveDataConversion adapter;
            // Zero is success. A failure leaves only this helper, not the test that called it, so
            // the checks after the call still run, against the old registry.
            ASSERT_EQ(made.registry->serializeWithObjectToTemp(adapter, false), 0);
        }
        // The old controller and registry are taken down completely before the new registry is
        // made, so what the test sees afterwards can only have come from the file.
        controller.reset();
        made.registry->waitForThumbnailPasses();
        made.registry->uninstall();
        fresh();
        QVSaveDataConversion adapter;
        // Loading comes before the predefined collections are filled in, so those that the file
        // brought back are already there and only the absent ones are created.
        made.registry->deserializeWithObject(adapter);
        made.registry->createMissingPredefinedAggregates();
        build();
    }

    void build()
    {
        controller = std::make_unique<QVOutlineViewController>();
        controller->setRegistry(made.registry);
        // The controller gets the fake's address, not a copy, so a test may change the fake's
        // burning field after the list is built and the commands will see it.
        controller->commands()->setBurnService(&burner);
        view()->resize(260, 600);
        view()->show();
        view()->activateWindow();
        // Naming a row in place and setting the focus need an active window, so the build fails
        // here if the platform never activates it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view()));
        // The notification is posted by hand once the controller exists and has its registry.
        // Tests look for rows as soon as build() returns, so the list must be filled by then.
        NotificationCenter::defaultCenter().post(kAggregatesDidLoadNotification);
    }

    // Both accessors ask the current controller every time. A pointer kept across saveAndReload()
    // would belong to the controller that was thrown away.
    QVOutlineView* view() const { return controller->outlineView(); }
    QVOutlineCommands* commands() const { return controller->commands(); }

    // Searches what the list shows, not what the registry holds, and takes the first match from
    // the top. A null result means that the list has no such row, which several tests use as proof
    // that a row has gone.
    QVOutlineViewNode* rowNamed(const QString& name) const
    {
        for (int row = 0; row < view()->numberOfRows(); ++row) {
            if (view()->nodeAtRow(row)->nameOfNode() == name)
                return view()->nodeAtRow(row);
        }
        return nullptr;
    }

    // The delete and restore commands take no row argument, so tests choose the row here first. A
    // null node, as from a name rowNamed() did not find, fails here instead of reaching the
    // controller.
    void select(const QVOutlineViewNode* node)
    {
        ASSERT_NE(node, nullptr);
        controller->selectItem(node);
        view()->setFocus();
    }

    // The counterpart of rowNamed() for the registry: it finds a collection by name whether or not
    // the list has a row for it.
    std::shared_ptr<QVAggregate> named(const QString& name) const
    {
        for (const std::shared_ptr<QVAggregate>& aggregate : made.registry->aggregateList()) {
            if (aggregate->aggregateName() == name)
                return aggregate;
        }
        return nullptr;
    }

    std::shared_ptr<QVAggregate> library(int itemType) const
    {
        return made.registry->itemHandler()->defaultAggregateOfTheItemOfType(itemType);
    }

    // A downloaded photo of the library whose file exists.
    QVMediaItemPtr libraryPhoto(const QString& itemID)
    {
        QVMediaItemPtr item = qvtest::makeFullItem(itemID, QVMediaItem::kPhotoItem, QVMediaItem::kDownloaded);
        const QString path = dir.path() + QLatin1Char('/') + itemID + QStringLiteral(".jpg");
        QFile file(path);
        // A fatal assertion is not allowed in a function that returns a value, so a failed open is
        // only recorded and the helper goes on.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file only has to exist, since the drop rules refuse items whose files are missing;
        // these four bytes are not a real picture.
        file.write("jpeg");
        item->setFilePath(path);
        const std::shared_ptr<QVAggregate> photos = library(QVMediaItem::kPhotoItem);
        // The link is made on both sides: the library lists the item, and the item records the
        // library's key as a parent.
        photos->addItem(item);
        item->addParentAggregateWithKey(photos->aggregateKey());
        return item;
    }

    // Keeps the collection's order and any repeats, so comparing the result with a list also
    // checks the order and that no item was added twice.
    QStringList itemIDs(const std::shared_ptr<QVAggregate>& aggregate) const
    {
        QStringList ids;
        for (const QVMediaItemPtr& item : aggregate->items())
            ids.append(item->itemID());
        return ids;
    }

    // Declared first so that it is destroyed last, after the controller and the registry that use
    // files inside it.
    QTemporaryDir dir;
    QString folder;
    qvtest::UserDataRegistry made;
    std::shared_ptr<qvtest::ScriptedAlerts> alerts;
    // Must stay above the controller. Members are destroyed in reverse order, so the fake outlives
    // the controller that holds a pointer to it.
    FakeBurnService burner;
    std::unique_ptr<QVOutlineViewController> controller;
};

TEST_F(SourceCommandsTest, ANewCollectionIsRenamedAndBothSurviveASaveAndReload)
{
    build();
    controller->createCollection(QVAggregate::kPhotoCategory);
    // Creating a collection also selects its row, which is how the test finds the new key without
    // knowing it beforehand.
    const QVOutlineViewNode* created = view()->selectedNode();
    ASSERT_NE(created, nullptr);
    const QString key = created->aggregateKey();
    const std::shared_ptr<QVAggregate> collection = made.registry->aggregateForKey(key);
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->aggregateType(), QVAggregate::kUserAggregate);
    EXPECT_EQ(collection->aggregateCategoryType(), QVAggregate::kPhotoCategory);
    EXPECT_TRUE(view()->isEditing()) << "a new collection is named in place at once";
    // Closes the open editor, so the renames below come only from the direct calls to
    // setObjectValue().
    view()->abandonEditing();

    qvtest::Notifications posted;
    // White space is trimmed at both ends, including the line break, and kept between the words:
    // the stored name is "Trip to the sea".
    controller->setObjectValue(controller->nodeOfKey(key), QStringLiteral("  Trip to the sea \n"));
    EXPECT_EQ(posted.countOf(QString(kQVAggregateTitleDidChangeNotification)), 1);
    EXPECT_EQ(collection->aggregateName(), QStringLiteral("Trip to the sea"));
    // Three spaces trim down to nothing, and an empty name is not accepted.
    controller->setObjectValue(controller->nodeOfKey(key), QStringLiteral("   "));
    EXPECT_EQ(collection->aggregateName(), QStringLiteral("Trip to the sea")) << "a blank name keeps the old one";

    saveAndReload();
    // The key is the same after the reload, while the variable "collection" still refers to the
    // object from before the save. The new one has to be fetched.
    const std::shared_ptr<QVAggregate> reloaded = made.registry->aggregateForKey(key);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->aggregateName(), QStringLiteral("Trip to the sea"));
    EXPECT_NE(rowNamed(QStringLiteral("Trip to the sea")), nullptr);
}

TEST_F(SourceCommandsTest, AnEmptyCollectionIsDeletedWithoutAskingAndStaysGone)
{
    qvtest::addCollection(*made.registry, QVAggregate::kUserAggregate, kVideo, QStringLiteral("Aggregate50"),
        QStringLiteral("Empty one"));
    qvtest::addCollection(
        *made.registry, QVAggregate::kUserAggregate, kVideo, QStringLiteral("Aggregate51"), QStringLiteral("Kept one"));
    build();
    select(rowNamed(QStringLiteral("Empty one")));
    // Created after the row was selected, so that selection is not counted and the single change
    // expected below is the one caused by the deletion.
    qvtest::Notifications posted;
    commands()->deleteCollection();
    EXPECT_TRUE(alerts->shown.isEmpty());
    EXPECT_EQ(made.registry->aggregateForKey(QStringLiteral("Aggregate50")), nullptr);
    EXPECT_EQ(rowNamed(QStringLiteral("Empty one")), nullptr);
    EXPECT_EQ(posted.countOf(kHierarchySelectionChangedNotification), 1) << "the new selection goes out once";
    // The selection may not be left empty or land on a row that cannot be selected, such as a
    // group heading.
    ASSERT_NE(view()->selectedNode(), nullptr);
    EXPECT_TRUE(QVOutlineView::isSelectableNode(view()->selectedNode()));

    saveAndReload();
    EXPECT_EQ(named(QStringLiteral("Empty one")), nullptr);
    // The second collection shows that the save really wrote the list; without it, a reload that
    // lost everything would pass as well.
    EXPECT_NE(named(QStringLiteral("Kept one")), nullptr);
}

TEST_F(SourceCommandsTest, DeletingACollectionWithItemsAsksAndNamesRunningDownloads)
{
    // The unfinished download is what adds the warning about running downloads to the front of the
    // sheet's message.
    const QVMediaItemPtr downloading = qvtest::makeFullItem(QStringLiteral("d1"), kVideo, QVMediaItem::kDownloading);
    qvtest::addCollection(*made.registry, QVAggregate::kUserAggregate, kVideo, QStringLiteral("Aggregate60"),
        QStringLiteral("Talks"), { downloading });
    qvtest::addCollection(*made.registry, QVAggregate::kSmartAggregate, kPhoto, QStringLiteral("Aggregate61"),
        QStringLiteral("Birds"), { qvtest::makeFullItem(QStringLiteral("p1"), kPhoto, QVMediaItem::kDownloaded) });
    build();

    select(rowNamed(QStringLiteral("Talks")));
    // The number is an index into the sheet's buttons, which are Cancel and then Delete, so 0
    // cancels and 1 deletes. The scripted sheet is answered before the command returns, so the
    // result can be checked at once.
    alerts->answerWith = 0; // Cancel
    commands()->deleteCollection();
    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(alerts->shown.at(0).title, L("Delete") + QLatin1Char(' ') + L("New_Collection"));
    EXPECT_TRUE(alerts->shown.at(0).message.startsWith(L("DownLoads_In_Preogress_Message")));
    EXPECT_TRUE(alerts->shown.at(0).message.endsWith(QStringLiteral(" 'Talks'?")));
    EXPECT_EQ(alerts->shown.at(0).buttons, QStringList({ L("Cancel"), L("Delete") }));
    EXPECT_NE(made.registry->aggregateForKey(QStringLiteral("Aggregate60")), nullptr) << "Cancel keeps it";

    select(rowNamed(QStringLiteral("Birds")));
    alerts->answerWith = 1; // Delete
    commands()->deleteCollection();
    ASSERT_EQ(alerts->shown.size(), 2);
    // The title names the kind of collection: a smart collection has its own word here, where the
    // user collection above had the general one.
    EXPECT_EQ(alerts->shown.at(1).title, L("Delete") + QLatin1Char(' ') + L("Smart_Collection"));
    // The only item in this collection is already downloaded, so the message must not carry the
    // warning.
    EXPECT_FALSE(alerts->shown.at(1).message.contains(L("DownLoads_In_Preogress_Message")));
    EXPECT_EQ(made.registry->aggregateForKey(QStringLiteral("Aggregate61")), nullptr);

    saveAndReload();
    EXPECT_NE(named(QStringLiteral("Talks")), nullptr);
    EXPECT_EQ(named(QStringLiteral("Birds")), nullptr);
}

TEST_F(SourceCommandsTest, TheSheetDeletesTheCollectionItAskedAbout)
{
    qvtest::addCollection(*made.registry, QVAggregate::kUserAggregate, kVideo, QStringLiteral("Aggregate70"),
        QStringLiteral("Asked"), { qvtest::makeFullItem(QStringLiteral("v1"), kVideo, QVMediaItem::kDownloaded) });
    qvtest::addCollection(*made.registry, QVAggregate::kUserAggregate, kVideo, QStringLiteral("Aggregate71"),
        QStringLiteral("Other"), { qvtest::makeFullItem(QStringLiteral("v2"), kVideo, QVMediaItem::kDownloaded) });
    build();
    // The sheet stays open while the user picks another row, then is answered Delete.
    AlertPresenter::Answer answer;
    // Keeps the callback in the test's own variable and does not answer, which leaves the sheet
    // open for as long as the test wants.
    class Holding : public AlertPresenter {
    public:
        explicit Holding(AlertPresenter::Answer& held)
            : mHeld(held)
        {
        }
        void showAlert(const Alert&, QWidget*, Answer a) override { mHeld = std::move(a); }
        void openDialog(QDialog*, Answer) override { }
        AlertPresenter::Answer& mHeld;
    };
    // Takes the place of the scripted presenter from SetUp, so the list of shown alerts is not
    // filled in this test.
    AlertPresenter::setShared(std::make_shared<Holding>(answer));
    select(rowNamed(QStringLiteral("Asked")));
    commands()->deleteCollection();
    // Proves that the sheet was asked for and that its answer was caught before the test calls it.
    ASSERT_TRUE(static_cast<bool>(answer));
    select(rowNamed(QStringLiteral("Other")));
    // Answers Delete while the other row is selected. If the command looked up the selection only
    // now, it would delete Aggregate71; it has to remember Aggregate70 from the moment it asked.
    answer(1);
    EXPECT_EQ(made.registry->aggregateForKey(QStringLiteral("Aggregate70")), nullptr);
    EXPECT_NE(made.registry->aggregateForKey(QStringLiteral("Aggregate71")), nullptr);
}

TEST_F(SourceCommandsTest, DeletingTheLastSavedSearchTakesItsGroupAway)
{
    qvtest::addCollection(*made.registry, QVAggregate::kSiteSearchAggregate, kPhoto, QStringLiteral("Aggregate80"),
        QStringLiteral("cats"));
    build();
    // The group is checked before the deletion too, so its absence afterwards is a real change and
    // not a heading that never existed.
    ASSERT_NE(rowNamed(L("Search_Results")), nullptr);
    select(rowNamed(QStringLiteral("cats")));
    commands()->deleteCollection();
    EXPECT_EQ(rowNamed(L("Search_Results")), nullptr);
    EXPECT_EQ(made.registry->aggregateForKey(QStringLiteral("Aggregate80")), nullptr);
    EXPECT_TRUE(QVOutlineView::isSelectableNode(view()->selectedNode()));
}

TEST_F(SourceCommandsTest, TheBurnCollectionCannotGoWhileItBurns)
{
    // The collection holds an item on purpose. Deleting a filled collection normally asks first,
    // so the empty alert list below shows that the burn check comes before that question.
    qvtest::addCollection(*made.registry, QVAggregate::kBurnAggregate, kMixed, QStringLiteral("Aggregate90"),
        QStringLiteral("Burn Collection"), { libraryPhoto(QStringLiteral("b1")) });
    build();
    select(rowNamed(QStringLiteral("Burn Collection")));
    burner.burning = true;
    commands()->deleteCollection();
    EXPECT_EQ(burner.refusalSheets, 1);
    EXPECT_TRUE(alerts->shown.isEmpty());
    // The refusal leaves the collection in the registry, where the running burn still needs it.
    EXPECT_NE(made.registry->aggregateForKey(QStringLiteral("Aggregate90")), nullptr);
}

TEST_F(SourceCommandsTest, DroppedPhotosJoinACollectionOnceAndStayAfterAReload)
{
    const QVMediaItemPtr first = libraryPhoto(QStringLiteral("photo-a"));
    const QVMediaItemPtr second = libraryPhoto(QStringLiteral("photo-b"));
    qvtest::addCollection(
        *made.registry, QVAggregate::kUserAggregate, kPhoto, QStringLiteral("Aggregate100"), QStringLiteral("Album"));
    qvtest::addCollection(
        *made.registry, QVAggregate::kUserAggregate, kVideo, QStringLiteral("Aggregate101"), QStringLiteral("Films"));
    build();
    const QString source = library(QVMediaItem::kPhotoItem)->aggregateKey();
    QMimeData data;
    // Written through the same class the commands read from, naming the source collection by key
    // and the items by their identifiers.
    QVItemDragPasteboard::write(data, { source, false, { QStringLiteral("photo-a"), QStringLiteral("photo-b") } });

    const QVOutlineViewNode* album = rowNamed(QStringLiteral("Album"));
    // The third argument says whether the drag began in this program, and the last is true where
    // the drop is to be carried out. The photos match the user's collection but not the video one,
    // as in the drop table.
    EXPECT_FALSE(commands()->handleDrop(rowNamed(QStringLiteral("Films")), &data, true, false));
    EXPECT_FALSE(commands()->handleDrop(album, &data, false, false)) << "another program's drag";
    ASSERT_TRUE(commands()->handleDrop(album, &data, true, false));
    ASSERT_TRUE(commands()->handleDrop(album, &data, true, true));
    // A repeated drop succeeds but adds nothing: after two drops of two photos the collection
    // holds two items, not four.
    ASSERT_TRUE(commands()->handleDrop(album, &data, true, true)) << "items already there are taken again";
    const std::shared_ptr<QVAggregate> collection = made.registry->aggregateForKey(QStringLiteral("Aggregate100"));
    EXPECT_EQ(itemIDs(collection), QStringList({ QStringLiteral("photo-a"), QStringLiteral("photo-b") }));
    EXPECT_TRUE(itemIDs(made.registry->aggregateForKey(QStringLiteral("Aggregate101"))).isEmpty());
    EXPECT_EQ(library(QVMediaItem::kPhotoItem)->count(), 2) << "a copy leaves the library as it was";

    saveAndReload();
    EXPECT_EQ(itemIDs(made.registry->aggregateForKey(QStringLiteral("Aggregate100"))),
        QStringList({ QStringLiteral("photo-a"), QStringLiteral("photo-b") }));
}

TEST_F(SourceCommandsTest, ForeignAndMalformedDropsChangeNothing)
{
    libraryPhoto(QStringLiteral("photo-a"));
    qvtest::addCollection(
        *made.registry, QVAggregate::kUserAggregate, kPhoto, QStringLiteral("Aggregate110"), QStringLiteral("Album"));
    build();
    const QVOutlineViewNode* album = rowNamed(QStringLiteral("Album"));
    const QString source = library(QVMediaItem::kPhotoItem)->aggregateKey();

    QMimeData unknown;
    // The data is well formed, but its source key matches no collection, so there is nowhere to
    // look the photo up.
    QVItemDragPasteboard::write(unknown, { QStringLiteral("Aggregate999"), false, { QStringLiteral("photo-a") } });
    EXPECT_FALSE(commands()->handleDrop(album, &unknown, true, true)) << "a source the registry does not hold";
    QMimeData text;
    // Has the same sort of content as a real drag, but under the plain text type, so it is the
    // data's type that decides and not how the text looks.
    text.setText(source + QStringLiteral("\n0\nphoto-a"));
    EXPECT_FALSE(commands()->handleDrop(album, &text, true, true)) << "plain text is not the item format";
    // This data is valid, so the refusals that follow come from the target or the origin of the
    // drop, not from the data.
    QMimeData onHeader;
    QVItemDragPasteboard::write(onHeader, { source, false, { QStringLiteral("photo-a") } });
    EXPECT_FALSE(commands()->handleDrop(rowNamed(L("Collections")), &onHeader, true, true));
    EXPECT_FALSE(commands()->handleDrop(nullptr, &onHeader, true, true)) << "between or below the rows";

    // A drop from another program reaches the view without a source widget and is refused there.
    const QPoint onAlbum = view()->visualRect(controller->model()->indexForNode(album)).center();
    // The event is aimed at the middle of the album's row with valid photo data, which would be
    // accepted from inside the program. The missing source widget is the only reason left to
    // refuse it.
    QDropEvent drop(onAlbum, Qt::CopyAction, &onHeader, Qt::LeftButton, Qt::NoModifier);
    // Item views receive their drop events through the viewport, so sending the event to the view
    // itself would not take the same path.
    QApplication::sendEvent(view()->viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    // Checked once at the end, and so covers every refused drop above.
    EXPECT_EQ(made.registry->aggregateForKey(QStringLiteral("Aggregate110"))->count(), 0);
}

TEST_F(SourceCommandsTest, LibraryItemsDroppedOnTheTrashCanBeRestored)
{
    libraryPhoto(QStringLiteral("photo-a"));
    libraryPhoto(QStringLiteral("photo-b"));
    build();
    const std::shared_ptr<QVAggregate> photos = library(QVMediaItem::kPhotoItem);
    QMimeData data;
    QVItemDragPasteboard::write(data, { photos->aggregateKey(), false, { QStringLiteral("photo-a") } });
    qvtest::Notifications posted;
    ASSERT_TRUE(commands()->handleDrop(rowNamed(L("Trash")), &data, true, true));
    EXPECT_EQ(posted.countOf(kItemsAreAddedToTrashNotification), 1);
    // The notification carries the key of the library the photo came from, not the key of the
    // Trash.
    EXPECT_EQ(posted.last(kItemsAreAddedToTrashNotification).userInfo.value(kAggrKey), photos->aggregateKey());
    EXPECT_FALSE(made.registry->isTrashEmpty());
    EXPECT_TRUE(commands()->validateMenuItem(Command::RestoreToOriginal));

    saveAndReload();
    EXPECT_FALSE(made.registry->isTrashEmpty()) << "the Trash is kept in the file";
    // The rebuilt list starts with its own selection, so the Trash has to be selected again before
    // restoring.
    select(rowNamed(L("Trash")));
    commands()->restoreToOriginal();
    EXPECT_TRUE(made.registry->isTrashEmpty());
    // The library is fetched again because "photos" belongs to the registry before the reload. Two
    // items mean that photo-a is back next to photo-b, which never left.
    EXPECT_EQ(itemIDs(library(QVMediaItem::kPhotoItem)).size(), 2);
    EXPECT_FALSE(commands()->validateMenuItem(Command::EmptyTrash));

    // The second round checks that the restored state is what gets saved, so the photo does not
    // return to the Trash at the next start.
    saveAndReload();
    EXPECT_TRUE(made.registry->isTrashEmpty());
    EXPECT_EQ(library(QVMediaItem::kPhotoItem)->count(), 2);
}

TEST_F(SourceCommandsTest, EmptyingTheTrashAsksFirst)
{
    libraryPhoto(QStringLiteral("photo-a"));
    build();
    QMimeData data;
    QVItemDragPasteboard::write(
        data, { library(QVMediaItem::kPhotoItem)->aggregateKey(), false, { QStringLiteral("photo-a") } });
    ASSERT_TRUE(commands()->handleDrop(rowNamed(L("Trash")), &data, true, true));

    alerts->answerWith = 0;
    commands()->emptyTrash();
    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(alerts->shown.at(0).title, L("Empty_Trash_Title"));
    EXPECT_EQ(alerts->shown.at(0).buttons, QStringList({ L("Cancel"), L("Ok_Msg") }));
    EXPECT_FALSE(made.registry->isTrashEmpty()) << "Cancel empties nothing";
    alerts->answerWith = 1;
    commands()->emptyTrash();
    // Waits because the Trash may still be emptying when the command returns, unlike the deletions
    // above, which are checked at once.
    EXPECT_TRUE(qvtest::waitUntil([this] { return made.registry->isTrashEmpty(); }));

    saveAndReload();
    EXPECT_TRUE(made.registry->isTrashEmpty());
    // The only photo is gone for good: emptying the Trash does not put it back into the library.
    EXPECT_EQ(library(QVMediaItem::kPhotoItem)->count(), 0);
}

TEST_F(SourceCommandsTest, ContextMenusFitTheirRows)
{
    qvtest::addCollection(
        *made.registry, QVAggregate::kUserAggregate, kPhoto, QStringLiteral("Aggregate120"), QStringLiteral("Album"));
    build();
    // The menu is made without a parent, so the pointer here must delete it. A row without a menu
    // gives null, which becomes an empty list just as a menu without items would.
    const auto titles = [this](const QVOutlineViewNode* node) {
        QStringList names;
        std::unique_ptr<QMenu> menu(commands()->menuForNode(node, nullptr));
        if (menu) {
            for (const QAction* action : menu->actions())
                names.append(action->text());
        }
        return names;
    };
    EXPECT_EQ(
        titles(rowNamed(L("Trash"))), QStringList({ L("Empty_Trash_Menu_Title"), L("Restore_Trash_Menu_Title") }));
    // Only the first item is compared. If the row had no menu, value(0) would give an empty string
    // and fail the check without reading past the end.
    EXPECT_EQ(titles(rowNamed(L("Favorite"))).value(0), L("Schedule"));
    EXPECT_EQ(titles(rowNamed(QStringLiteral("Album"))),
        QStringList(
            { L("Rename_Collection_Menu_Title"), L("Delete_Collection_Menu_Title"), L("Transfer_Photo_Title") }));
    EXPECT_TRUE(titles(rowNamed(L("All_Photos"))).isEmpty());
    EXPECT_TRUE(titles(rowNamed(L("Collections"))).isEmpty());

    // The favourites' item reads Edit while a schedule is set.
    const auto favourites = std::dynamic_pointer_cast<QVFavoriteAggregate>(
        made.registry->aggregateForKey(rowNamed(L("Favorite"))->aggregateKey()));
    ASSERT_NE(favourites, nullptr);
    // The title is worked out when the menu is built, so the menu is asked for again after every
    // change of state.
    favourites->setScheduledDownloadState(QVScheduledAggregateInterface::kScheduleScheduled);
    EXPECT_EQ(titles(rowNamed(L("Favorite"))).value(0), L("Edit"));
    favourites->setScheduledDownloadState(7);
    EXPECT_EQ(titles(rowNamed(L("Favorite"))).value(0), L("Edit"));
    favourites->setScheduledDownloadState(QVScheduledAggregateInterface::kScheduleIdle);

    // Without the transfer, its item stays disabled; an empty Trash offers nothing.
    select(rowNamed(QStringLiteral("Album")));
    // The positions follow the titles checked above: 0 renames, 1 deletes and 2 transfers.
    std::unique_ptr<QMenu> menu(commands()->menuForNode(rowNamed(QStringLiteral("Album")), nullptr));
    EXPECT_FALSE(menu->actions().at(2)->isEnabled());
    EXPECT_TRUE(menu->actions().at(0)->isEnabled());
    // Nothing was put in the Trash in this test, so its first item, which empties it, must be
    // disabled.
    std::unique_ptr<QMenu> trash(commands()->menuForNode(rowNamed(L("Trash")), nullptr));
    EXPECT_FALSE(trash->actions().at(0)->isEnabled());
}

TEST_F(SourceCommandsTest, TheFavouritesScheduleCommandsPostForTheSmartFolderHandler)
{
    libraryPhoto(QStringLiteral("photo-a"));
    build();
    const QVOutlineViewNode* row = rowNamed(L("Favorite"));
    const auto favourites
        = std::dynamic_pointer_cast<QVFavoriteAggregate>(made.registry->aggregateForKey(row->aggregateKey()));
    ASSERT_NE(favourites, nullptr);
    select(row);
    // The favourites are still empty here, and scheduling needs at least one item.
    EXPECT_FALSE(commands()->validateMenuItem(Command::ScheduleFavourites)) << "nothing to schedule yet";
    QMimeData data;
    QVItemDragPasteboard::write(
        data, { library(QVMediaItem::kPhotoItem)->aggregateKey(), false, { QStringLiteral("photo-a") } });
    EXPECT_FALSE(commands()->handleDrop(row, &data, true, true)) << "the library's items do not go to the favourites";
    // The photo is added directly because the drop just above was refused, as the table's
    // LibraryOnFavourites row expects.
    favourites->addItem(library(QVMediaItem::kPhotoItem)->items().first());
    EXPECT_TRUE(commands()->validateMenuItem(Command::ScheduleFavourites));
    // There is something to schedule now but no schedule set yet, so there is nothing to cancel.
    EXPECT_FALSE(commands()->validateMenuItem(Command::CancelSchedule));

    qvtest::Notifications posted;
    // One command serves both menu titles and picks its notification from the text passed in.
    // Schedule posts the first name counted below and Edit the second, so the text must be the
    // same localized string the menu shows.
    commands()->scheduleFavouriteCollection(L("Schedule"));
    commands()->scheduleFavouriteCollection(L("Edit"));
    EXPECT_EQ(posted.countOf(QStringLiteral("QVFavouriteIsScheduledNotification")), 1);
    EXPECT_EQ(posted.countOf(QStringLiteral("QVFavouriteFolderWillEditNotification")), 1);
    // The collection travels as its key in the user info, so the receiver has to look it up in the
    // registry.
    EXPECT_EQ(posted.last(QStringLiteral("QVFavouriteIsScheduledNotification")).userInfo.value(kAggrKey),
        row->aggregateKey());
    favourites->setScheduledDownloadState(QVScheduledAggregateInterface::kScheduleDownloading);
    // The favourites still hold the photo, so it is the running download that blocks a new
    // schedule here.
    EXPECT_FALSE(commands()->validateMenuItem(Command::ScheduleFavourites));
}

} // namespace
