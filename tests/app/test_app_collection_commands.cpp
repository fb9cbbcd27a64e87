// Collections as the running program offers and fills them: the item menus' "Add to Collection" entry over the
// real registry and main window, and what a smart folder's finished run hands on (its slideshow, its transfer, and
// the items it could not download, which the person is told of).

#include "support/AppSessionTest.h"
#include "support/SiteKeys.h"
#include "support/TestUtil.h"

#include "app/QVULA.h"
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAggregateCreationResponse.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/QVScheduleHelper.h"
#include "core/QVSmartAggregate.h"
#include "core/contract/QVPluginContract.h"
#include "core/contract/QVSmartFolderRules.h"
#include "export/QVTranferFiles.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVOutlineViewController.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "views/Commands/QVContextMenuHandler.h"
#include "views/Commands/QVItemCommandMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using qvtest::waitUntil;
namespace C = QVContract;
namespace R = QVSmartFolderRules;
namespace Menu = QVItemCommandMenu;

using qvtest::kAlbumora;
// Runs the program's shared registry and main window through collection work and checks what a
// person would get from it. A small receiver catches the registry's answer to a creation request,
// and the fixture builds on it with helpers that make collections and put ready items into
// libraries. The first test opens the item menus for several pairings of item and collection, then
// triggers the entry where it is offered. The second hands a smart folder two items with files and
// one without, then follows the alert, the slideshow and the transfer that come out of it. Keys of
// the collections made are gathered as the tests run, so that teardown can delete them from the
// registry.
class Requester : public QVAggregateCreationResponse {
public:
    void aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate) override { last = aggregate; }
    std::shared_ptr<QVAggregate> last;
};

class CollectionsInTheProgram : public qvtest::AppSessionTest {
protected:
    void SetUp() override
    {
        AppSessionTest::SetUp();
        // A failed ASSERT in the base class only leaves the base's own SetUp, so the failure has
        // to be asked for here before going on.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(mFolder.isValid());
        mAlerts->answerWith = 0;
    }

    void TearDown() override
    {
        // Done before the base class tears down, while the registry can still be asked to delete.
        // Keys the test has already deleted must be cleared from the list first.
        for (const QString& key : std::as_const(mMade))
            registry()->deleteAggregateForKey(key);
        AppSessionTest::TearDown();
    }

    static std::shared_ptr<QVAggregateController> registry()
    {
        return QVAggregateController::sharedAggregateController();
    }

    // A collection asked of the program's registry as its menus ask for one; deleted after the test.
    std::shared_ptr<QVAggregate> make(int type, int category, const QString& name, const QVariantMap& values = {})
    {
        // The answer is read straight after the request, so this works only because the registry
        // replies before the call returns. With no reply, `last` is still null and the caller gets
        // null, which the tests assert against.
        auto requester = std::make_shared<Requester>();
        auto request
            = registry()->createRequestDictionaryForAggregateTypeCategoryTypeAggregateName(type, category, name);
        // The extra values go in after the registry's own, so a value given here replaces one
        // already in the request under the same key.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            request->insert(it.key(), it.value());
        // The registry holds its requester weakly: this one lives until the answer.
        request->insert(kAggrDelegate, QVAggregateController::requestDelegate(requester));
        registry()->requestForAggregateOfType(request);
        if (requester->last)
            mMade.append(requester->last->aggregateKey());
        return requester->last;
    }

    // A downloaded item of the type with a file of its own, in its library and, when given, in `also` too.
    QVMediaItemPtr downloaded(int itemType, const QString& id, const std::shared_ptr<QVAggregate>& also = nullptr)
    {
        auto item = std::make_shared<QVMediaItem>();
        item->setItemID(id);
        item->setTitle(QStringLiteral("Title of ") + id);
        item->setItemType(itemType);
        item->setState(QVMediaItem::kDownloaded);
        const QString path = mFolder.filePath(
            id + (itemType == QVMediaItem::kPhotoItem ? QStringLiteral(".png") : QStringLiteral(".mp4")));
        // Every item gets the same small picture, videos too: a video's .mp4 holds PNG data. The
        // format is named in the save call because QImage could not tell it from that suffix.
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        EXPECT_TRUE(picture.save(path, "PNG"));
        item->setFilePath(path);
        const auto library = registry()->itemHandler()->defaultAggregateOfTheItemOfType(itemType);
        // The link is made both ways, the collection holding the item and the item naming the
        // collection as a parent. A null `also` is passed over, leaving the item in its library
        // only.
        for (const std::shared_ptr<QVAggregate>& each : { library, also }) {
            if (!each)
                continue;
            each->addItem(item);
            item->addParentAggregateWithKey(each->aggregateKey());
        }
        return item;
    }

    // Whether the menu, opened now, offers "Add to Collection".
    static bool addOffered(QMenu* menu)
    {
        // The signals stand in for opening and closing, so no popup appears or blocks the test. A
        // missing entry and a disabled one both count as not offered. The answer is taken before
        // the menu is told it closes, since closing may let the entry go.
        Q_EMIT menu->aboutToShow();
        QAction* entry = Menu::entryNamed(*menu, Menu::kAddToCollectionKey);
        const bool enabled = entry && entry->isEnabled();
        Q_EMIT menu->aboutToHide();
        return enabled;
    }

    // Holds the items' files and the second test's photo library; the directory is removed when
    // the fixture is destroyed.
    QTemporaryDir mFolder;
    QStringList mMade;
};

TEST_F(CollectionsInTheProgram, AddToCollectionIsOfferedWhenACollectionOfTheItemsKindExists)
{
    const struct {
        const char* name;
        int itemType;
        QList<int> collectionCategories; // the user collections there are
        bool offered;
    } cases[] = {
        { "a video and a video collection", QVMediaItem::kVideoItem, { QVAggregate::kVideoCategory }, true },
        { "a video and no collection", QVMediaItem::kVideoItem, {}, false },
        { "a photo and only a video collection", QVMediaItem::kPhotoItem, { QVAggregate::kVideoCategory }, false },
        { "a photo and a photo collection", QVMediaItem::kPhotoItem, { QVAggregate::kPhotoCategory }, true },
    };
    // One counter serves both collection names and item IDs, so neither repeats across cases: the
    // first case makes "Kept 1" and "menu2", the second only "menu3", the third "Kept 4" and
    // "menu5", the fourth "Kept 6" and "menu7".
    int n = 0;
    for (const auto& c : cases) {
        // The last case's collections go first. Otherwise the video collection of case one would
        // still be there in case two, which expects no offer.
        for (const QString& key : std::as_const(mMade))
            registry()->deleteAggregateForKey(key);
        mMade.clear();
        for (const int category : c.collectionCategories)
            ASSERT_NE(make(QVAggregate::kUserAggregate, category, QStringLiteral("Kept %1").arg(++n)), nullptr);
        const QVMediaItemPtr item = downloaded(c.itemType, QStringLiteral("menu%1").arg(++n));
        const auto library = registry()->itemHandler()->defaultAggregateOfTheItemOfType(c.itemType);
        ASSERT_TRUE(sSession->show(sSession->sourceList()->nodeOfKey(library->aggregateKey()), library->aggregateKey()))
            << c.name;
        sSession->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sSession->window())) << c.name;
        // Nothing here takes earlier cases' items out of the library, so the selection may hold
        // more than this case's item. The check at the end therefore looks the item up by its ID
        // instead of counting.
        sSession->pane()->selectAll();
        ASSERT_FALSE(sSession->pane()->getDownloadedSelectedItemIndices().isEmpty()) << c.name;

        QVContextMenuHandler& handler = sSession->pane()->contextMenuHandler();
        ASSERT_NE(handler.fileMenu(), nullptr) << "the program put no item commands in its File menu";
        EXPECT_EQ(addOffered(handler.fileMenu()), c.offered) << c.name << ": File menu";
        QMenu* context = handler.getContextualMenuForItemsAtIndices(sSession->pane()->getSelectedItemIndices());
        EXPECT_EQ(addOffered(context), c.offered) << c.name << ": context menu";
        // Opened again, once what each opening let go of is gone: the entry is still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(addOffered(handler.fileMenu()), c.offered) << c.name << ": File menu, opened again";
        // Sending the DeferredDelete events destroys objects given to deleteLater at once, without
        // a return to the event loop. An entry that depended on such an object would be missing at
        // this second opening.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(addOffered(context), c.offered) << c.name << ": context menu, opened again";
        if (!c.offered)
            continue;
        // The entry's collection takes the item.
        const QMenu* collections = Menu::entryNamed(*context, Menu::kAddToCollectionKey)->menu();
        // Each case that gets this far made exactly one collection, so the submenu must have one
        // entry, and it must stand for the first key in `mMade`.
        ASSERT_TRUE(collections && collections->actions().size() == 1) << c.name;
        collections->actions().first()->trigger();
        const auto target = registry()->aggregateForKey(mMade.first());
        // Compares pointers: the collection must hold the very same item object, not a copy with
        // the same ID.
        EXPECT_EQ(target->itemForKey(item->itemID()), item) << c.name;
    }
}

TEST_F(CollectionsInTheProgram, AFinishedSmartFolderMakesItsSlideshowTransfersAndTellsWhatItCouldNotDownload)
{
    // Downloads fail: their folder cannot be made below a file.
    const QString blocker = mFolder.filePath(QStringLiteral("not-a-folder"));
    // Opening for writing creates the file, and an empty one is enough: no directory can be made
    // below a path that is a file.
    QFile block(blocker);
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    const QString library = mFolder.filePath(QStringLiteral("photo-library"));
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString downloadsBefore = defaults.stringValue(QStringLiteral("DownloadLocation"));
    const QString libraryBefore = defaults.stringValue(QVTranferFiles::kPhotoLibraryFolderKey);
    // The settings come back however the test ends.
    const std::shared_ptr<void> restore(nullptr, [&](void*) {
        // A shared pointer built with a deleter runs it even when it holds null, so this happens
        // on leaving the test, including the early return of a failed ASSERT.
        defaults.setValue(QStringLiteral("DownloadLocation"), downloadsBefore);
        defaults.setValue(QVTranferFiles::kPhotoLibraryFolderKey, libraryBefore);
    });
    defaults.setValue(QStringLiteral("DownloadLocation"), blocker + QStringLiteral("/below"));
    defaults.setValue(QVTranferFiles::kPhotoLibraryFolderKey, library);

    const auto smart = std::dynamic_pointer_cast<QVSmartAggregate>(
        make(QVAggregate::kSmartAggregate, QVAggregate::kPhotoCategory, QStringLiteral("Harbour Light"),
            { { C::kSiteId, kAlbumora }, { R::kFilters, QVariantList {} }, { R::kFilterSelectionKey, 0 },
                { R::kTransferOptionKey, 1 },
                { R::kActions, QVariantList { QVariantMap { { R::kActionKey, R::kActionCreateSlideshow } } } } }));
    // Null here means either that the registry gave no collection or that it gave one of another
    // class.
    ASSERT_NE(smart, nullptr);
    const QVMediaItemPtr first = downloaded(QVMediaItem::kPhotoItem, QStringLiteral("harbour1"), smart);
    const QVMediaItemPtr second = downloaded(QVMediaItem::kPhotoItem, QStringLiteral("harbour2"), smart);
    // Unlike the other two, this item gets no file and no downloaded state, and it is put into the
    // smart folder alone, not into the photo library.
    auto lost = std::make_shared<QVMediaItem>();
    lost->setItemID(QStringLiteral("harbour3"));
    lost->setTitle(QStringLiteral("The lighthouse at dusk"));
    lost->setItemType(QVMediaItem::kPhotoItem);
    smart->addItem(lost);
    lost->addParentAggregateWithKey(smart->aggregateKey());

    // Set up before the downloads start, so that a transfer finishing during one of the waits
    // below is still counted.
    QSignalSpy transferred(QVTranferFiles::transferer(), &QVTranferFiles::transferFinished);
    QStringList keysBefore;
    for (const std::shared_ptr<QVAggregate>& each : registry()->aggregateList())
        keysBefore.append(each->aggregateKey());
    // The query's results, as they reach the folder.
    smart->downloadforItems({ first, second, lost });
    // The folder must reach its completed state although one of its three items failed; a failure
    // must not leave it waiting.
    ASSERT_TRUE(waitUntil([&] { return smart->scheduledDownloadState() == QVScheduleHelper::kDownloadComplete; }));
    EXPECT_EQ(lost->state(), QVMediaItem::kNotDownloaded);

    // The person is told which item did not come.
    const auto told = std::find_if(mAlerts->shown.cbegin(), mAlerts->shown.cend(),
        [](const Alert& alert) { return alert.key == QStringLiteral("Smart_Folder_Items_Not_Downloaded_Title"); });
    ASSERT_NE(told, mAlerts->shown.cend()) << "the item the folder could not download went unmentioned";
    EXPECT_TRUE(told->message.contains(QStringLiteral("Harbour Light")));
    EXPECT_TRUE(told->message.contains(QStringLiteral("The lighthouse at dusk")));
    // An item that already had its file must stay out of the message.
    EXPECT_FALSE(told->message.contains(first->title()));

    // The slideshow of its photos, made by the program's own slideshow editor.
    std::shared_ptr<QVAggregate> slideshow;
    // A slideshow counts as new when its key is not in the list taken before the downloads, which
    // keeps out any that were there already.
    EXPECT_TRUE(waitUntil([&] {
        for (const std::shared_ptr<QVAggregate>& each : registry()->aggregateList()) {
            if (each->aggregateType() == QVAggregate::kSlideShowAggregate && !keysBefore.contains(each->aggregateKey()))
                slideshow = each;
        }
        return slideshow != nullptr;
    })) << "no slideshow was made";
    if (slideshow) {
        // The program made this collection, not `make`, so its key is added by hand for teardown
        // to delete.
        mMade.append(slideshow->aggregateKey());
        QStringList ids;
        for (const QVMediaItemPtr& item : slideshow->items())
            ids.append(item->itemID());
        // Sorted because the slideshow's order is not what is checked: the IDs must be harbour1
        // and harbour2, without harbour3.
        ids.sort();
        EXPECT_EQ(ids, (QStringList { first->itemID(), second->itemID() }));
    }

    // The downloaded files went to the photo library, into a folder of the smart folder's name.
    ASSERT_TRUE(transferred.count() > 0 || transferred.wait(60000)) << "no transfer ran";
    // Reading the first emission is sound only after the assertion above: `wait` sees new
    // emissions alone, so the count is looked at first in case the transfer had already finished.
    EXPECT_EQ(transferred.first().first().toInt(), 2);
    EXPECT_EQ(QDir(library + QStringLiteral("/Harbour Light")).entryList(QDir::Files).size(), 2);
}

} // namespace
