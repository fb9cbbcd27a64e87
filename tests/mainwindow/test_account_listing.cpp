// An Albumora account added through the account sheet, listed by the real plug-in against the loopback
// simulator: the source list posts the account's selection, the registry fetches its albums, and the account's
// password ends up in the keychain only.

#include "ProfileTestKit.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAggregateCreationResponse.h"
#include "core/QVCustomAggregate.h"
#include "core/QVMediaItem.h"
#include "core/QVPluginManager.h"
#include "core/QVSaveDataConversion.h"
#include "core/QVUserDataFile.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVOutlineView.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVUserProfileHandler.h"
#include "platform/Keychain.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/SiteKeys.h"
#include "support/TestUtil.h"
#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/AllSites.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace C = QVContract;
using qvtest::waitUntil;

using qvtest::kAlbumora;
// An upper limit, not a delay: the wait ends as soon as its condition holds, so only a failing run
// takes this long.
constexpr auto kNetworkWait = std::chrono::seconds(60);

// The content pane's part: asks the registry for what the source list's selection names.
class ContentPaneStandIn : public QVAggregateCreationResponse {
public:
    // Called with the collection that answers a request. Its key is recorded so that the test can
    // tell the account's answer from that of another collection. The pointer is used unchecked and
    // must not be null.
    void aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate) override
    {
        answers.append(aggregate->aggregateKey());
    }
    QStringList answers;
};

// The objects here point to one another without always owning what they point to, so the order in
// SetUp and its counterpart in TearDown are part of how the fixture works.
class AccountListing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp skips the test body but not TearDown, which is why TearDown
        // checks the registry and the manager for null.
        ASSERT_TRUE(folder.isValid());
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.setStoragePathForTesting(folder.filePath(QStringLiteral("prefs.ini")));
        defaults.setValue(QStringLiteral("DownloadLocation"), folder.path());
        ASSERT_TRUE(simulator.start());
        for (const QString& line :
            qvsim::installAllSites(simulator, qvtest::fixturesDir() + QStringLiteral("/media"))) {
            // Splits at the first equals sign, so a value may contain more of them: "a=b=c" gives
            // the name "a" and the value "b=c". A line without the sign gives -1 and one without a
            // name gives 0; both fail the assertion below.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            ASSERT_GT(eq, 0);
            defaults.setValue(line.left(eq), line.mid(eq + 1));
        }
        defaults.setValue(QStringLiteral("AlbumoraMailDomain"), QStringLiteral("albumora.test"));
        defaults.setValue(QStringLiteral("SiteInformation"),
            QVariantList { QVariantMap { { C::kSiteId, kAlbumora }, { QStringLiteral("checkboxstate"), true } } });

        manager = std::make_unique<QVPluginManager>();
        QVAggregateController::Options options;
        options.siteList = manager->getSiteList(); // loads the plug-ins
        ASSERT_NE(manager->pluginForSite(kAlbumora), nullptr) << "the Albumora plug-in did not load";
        // The deleter does nothing because the manager stays owned by its unique_ptr. This shared
        // pointer does not keep it alive, so the router has to be cleared before the manager is
        // destroyed.
        QVMediaItem::setRequestRouter(std::shared_ptr<QVRequestRouter>(manager.get(), [](QVRequestRouter*) {}));
        options.siteOrder = QVariantMap {};
        registry = QVAggregateController::create(options);
        registry->install();
        registry->createMissingPredefinedAggregates();

        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Alerts go to the recording presenter, where the test can read them, and do not stop the
        // run with a dialog.
        AlertPresenter::setShared(presenter);
        handler = new QVUserProfileHandler(window.get(), window.get());
        controller = std::make_unique<QVOutlineViewController>();
        controller->setRegistry(registry);
        controller->setUserProfileHandler(handler);
        // What the content pane does with a selection: ask for the account's listing, a hundred at a time.
        mSelectionObserver = NotificationCenter::defaultCenter().addObserver(
            kHierarchySelectionChangedNotification, {},
            [this](const QVNotification& notification) {
                // Only a selection that names an account carries a user name. Others, such as the
                // site itself, ask for nothing here.
                if (!notification.userInfo.contains(C::kUserName))
                    return;
                // The notification's map is const and shared with other observers, so the extra
                // keys go into a copy. The registry receives it as a shared pointer and can hold
                // it beyond this callback.
                auto request = std::make_shared<QVariantMap>(notification.userInfo);
                request->insert(C::kResultCountKey, 100);
                request->insert(kAggrDelegate, QVAggregateController::requestDelegate(contentPane));
                registry->requestForAggregateOfType(request);
            },
            window.get());
        // Comes last, when the controller has its registry and handler and the selection observer
        // is in place, so a selection made in response is not missed.
        NotificationCenter::defaultCenter().post(kAggregatesDidLoadNotification);
    }

    void TearDown() override
    {
        // Removed first, because the callback uses the registry and the content pane and must not
        // start a new listing during the teardown.
        NotificationCenter::defaultCenter().removeObserver(mSelectionObserver);
        // Goes before the window, which owns the profile handler that the controller was given.
        controller.reset();
        window.reset();
        AlertPresenter::setShared(nullptr);
        if (registry) {
            for (const std::shared_ptr<QVAggregate>& aggregate : registry->aggregateList()) {
                // Only custom collections have a request to cancel; the cast gives null for the
                // other kinds and skips them.
                if (auto site = std::dynamic_pointer_cast<QVCustomAggregate>(aggregate))
                    site->cancelDataRequest();
            }
        }
        if (manager)
            manager->shutdown();
        // Delivers events still queued after the cancelling and the shutdown while the registry
        // and the manager exist to receive them.
        QCoreApplication::processEvents();
        if (registry) {
            registry->uninstall();
            // Waits for thumbnail work still under way before the last steps release the registry
            // and the manager.
            registry->waitForThumbnailPasses();
            registry.reset();
        }
        // The router points to the manager without owning it, so it is cleared before the manager
        // goes.
        QVMediaItem::setRequestRouter(nullptr);
        manager.reset();
        UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
    }

    // Uses key events, as a user would, so the field reports edits that setText() would not report
    // as typing. Backspace removes the selected text and does nothing in an empty field.
    static void retype(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    static bool settled(const std::shared_ptr<QVCustomAggregate>& collection)
    {
        // No request counts as finished. One that exists must have left the queue and reached full
        // progress, since the collection can hold items before that. The collection itself must
        // not be null.
        const QVRequestPtr request = collection->dataRequest();
        return collection->isItemsObtained() && !collection->isFetchingData()
            && (!request || (!request->isQueued() && request->progressOfTheRequest() == 1.0));
    }

    QByteArray fileBytes(const QString& path) const
    {
        // Settings are written lazily, so they are flushed first; otherwise the bytes on disk
        // could be older than the values just set. A file that cannot be opened gives an empty
        // array.
        UserDefaults::standardUserDefaults().synchronize();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder;
    Keychain::ScopedInMemoryBackend keychain;
    qvsim::SiteSimulator simulator;
    std::unique_ptr<QVPluginManager> manager;
    std::shared_ptr<QVAggregateController> registry;
    std::shared_ptr<profiletest::SheetPresenter> presenter = std::make_shared<profiletest::SheetPresenter>();
    std::shared_ptr<ContentPaneStandIn> contentPane = std::make_shared<ContentPaneStandIn>();
    std::unique_ptr<QWidget> window;
    QVUserProfileHandler* handler = nullptr; // owned by the window
    std::unique_ptr<QVOutlineViewController> controller;
    NotificationCenter::Token mSelectionObserver = 0;
};

TEST_F(AccountListing, AnAccountAddedInTheSheetListsItsAlbums)
{
    QVOutlineView* view = controller->outlineView();
    ASSERT_EQ(view->selectedNode()->nameOfNode(), QStringLiteral("Albumora"));
    EXPECT_EQ(controller->getSiteId(), kAlbumora);

    handler->manageUserAccount();
    ASSERT_TRUE(waitUntil([&] { return handler->userProfileWindow()->isVisible(); }));
    QTest::mouseClick(handler->addButton(), Qt::LeftButton);
    retype(handler->profileNameField(), QStringLiteral("Ann"));
    // The spaces are deliberate. The key and the user name expected below use "ann", so the sheet
    // has to trim the id.
    retype(handler->userIdField(), QStringLiteral(" ann "));
    retype(handler->passwordField(), QStringLiteral("pw-ann"));
    QTest::mouseClick(handler->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(presenter->alerts.isEmpty()) << presenter->alerts.join(u',').toStdString();
    QTest::mouseClick(handler->doneButton(), Qt::LeftButton);

    // Ann has three albums of thirty photos; the third is private and listed because her password is given.
    const QString key = QVUserProfileHandler::accountKey(kAlbumora, QStringLiteral("ann"), true);
    std::shared_ptr<QVCustomAggregate> listing;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Looked up again on each try, because the listing enters the registry only after the
            // new account has been selected.
            listing = std::dynamic_pointer_cast<QVCustomAggregate>(registry->aggregateForKey(key));
            // The albums answer one by one: wait for the third.
            return listing && settled(listing) && contentPane->answers.contains(key) && listing->count() >= 90;
        },
        kNetworkWait));
    EXPECT_EQ(listing->userName(), QStringLiteral("ann"));
    EXPECT_EQ(listing->aggregateName(), QStringLiteral("Ann"));
    const QList<QVMediaItemPtr> photos = listing->items();
    // The wait accepts ninety or more, so that a surplus ends it; the exact number is checked
    // here.
    EXPECT_EQ(photos.size(), 90);
    QSet<QString> ids;
    for (const QVMediaItemPtr& photo : photos) {
        EXPECT_EQ(photo->itemType(), QVMediaItem::kPhotoItem);
        EXPECT_TRUE(photo->thumbnailURL().startsWith(simulator.baseUrl())) << photo->itemID().toStdString();
        ids.insert(photo->itemID());
    }
    // A set drops repeated ids, so equal sizes mean that no photo was listed twice.
    EXPECT_EQ(ids.size(), photos.size());

    // Saved: the password goes to the keychain under the listing's key, never into the file.
    const QString dataFolder = folder.filePath(QStringLiteral("User Data"));
    registry->setUserDataStore(std::make_shared<QVUserDataFile>(dataFolder));
    {
        QVSaveDataConversion adapter;
        ASSERT_EQ(registry->serializeWithObjectToTemp(adapter, false), 0);
    }
    EXPECT_EQ(Keychain::password(KeyChainCreator::kServiceName, key), QStringLiteral("pw-ann"));
    // Searches the raw bytes of the file, so the password would be found under whatever key it had
    // been written.
    EXPECT_FALSE(fileBytes(dataFolder + QLatin1Char('/') + kSaveFileName).contains("pw-ann"));
    // At quit the default account is remembered by name, id and key only.
    handler->writeToUserDefaults();
    EXPECT_EQ(UserDefaults::standardUserDefaults().value(kDefaultUserKey).toMap().value(kAggrKey), key);
    EXPECT_FALSE(fileBytes(folder.filePath(QStringLiteral("prefs.ini"))).contains("pw-ann"));
    registry->setUserDataStore(nullptr);

    // Removing the account removes its listing and its keychain item.
    handler->manageUserAccount();
    ASSERT_TRUE(waitUntil([&] { return handler->userProfileWindow()->isVisible(); }));
    // Ann's is the only account, so it is the first row.
    handler->selectRow(0);
    QTest::mouseClick(handler->removeButton(), Qt::LeftButton);
    // Checked before "Done" is clicked: the removal takes effect at once, not when the sheet
    // closes.
    EXPECT_EQ(registry->aggregateForKey(key), nullptr);
    EXPECT_FALSE(keychain.backend().contains(KeyChainCreator::kServiceName, key));
    QTest::mouseClick(handler->doneButton(), Qt::LeftButton);
}

} // namespace
