// The single-video lookup against a router that keeps its requests, so the test answers them from a worker
// thread as a plug-in would: the request it builds, the item it makes or reuses, and every way it ends.

#include "mediaitem/MediaItemTestKit.h"
#include "support/TestUtil.h"

#include "core/QVDynamicItemGenerator.h"
#include "core/QVErrorPanelPresenter.h"
#include "core/QVVideoItem.h"
#include "core/contract/QVPluginContract.h"
#include "platform/Localization.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <gtest/gtest.h>

using itemtest::RecordingRouter;

namespace {

// Drives the lookup from both ends. A test starts it on the main thread, takes the request out of
// the recording router and ends it through the request's responder on a worker thread; the results
// then show in the current item, the recording presenter and the state of the menu entry. Whatever
// the lookup hands over to the main thread runs only when the test drains events or waits, so
// checks of shown errors follow one of the two. The items' router and the installed lookup are
// static and set anew for each fixture.
const QString kSite = QStringLiteral("lookup.test");
const QString kLink = QStringLiteral("http://www.lookup.test/watch?v=abc");
// A reference, because copying at this point could read the constant before it is initialised if
// it lives in another translation unit.
const QString& kMarker = QVDynamicItemLookupInterface::kErrorHandlingMarker;

// Request callbacks never come on the main thread.
void onWorker(const std::function<void()>& fn)
{
    // Waiting here means the callback has finished when this returns, but work it posted to the
    // main thread has not run yet. A callback that itself waited for the main thread would
    // deadlock.
    QThread* thread = QThread::create(fn);
    thread->start();
    thread->wait();
    delete thread;
}

void drainMainThread()
{
    // Handling one event can post the next, so a single round may not be enough. The fixed count
    // also suits checks that nothing happens, where there is no condition to wait for.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Keeps the texts in order and counts the hides, so tests can tell one message from two and a
// needless hide from none.
class RecordingPresenter : public QVErrorPanelPresenter {
public:
    void showErrorText(const QString& text) override
    {
        shown << text;
        visible = true;
    }
    void hideErrorPanel() override
    {
        ++hides;
        visible = false;
    }
    // The generator asks this before hiding, so it has to follow the two calls above.
    bool isErrorPanelShown() const override { return visible; }
    QStringList shown;
    int hides = 0;
    bool visible = false;
};

// Binds nothing: a site no plug-in serves.
class UnboundRouter : public QVRequestRouter {
public:
    void processRequest(const QVRequestPtr&) override { }
    bool addRequestToPool(const QVRequestPtr&) override
    {
        ++queued;
        return true;
    }
    // Must stay 0: a request that got no delegate should be failed by the lookup, not queued.
    int queued = 0;
};

QString lookupErrorFor(const QString& link)
{
    return Localization::string(QStringLiteral("Invalid_Preview_URL")).arg(link);
}

QString downloadErrorFor(const QString& link)
{
    // Here the link is appended, not substituted, so an empty link leaves the text ending in " :
    // ".
    return Localization::string(QStringLiteral("Download_Preview_URL_Error")) + QStringLiteral(" : ") + link;
}

// The address is never contacted, as the recording router only keeps the download request.
QVariantMap videoInfo(const QString& id)
{
    return QVariantMap {
        { QVContract::kMediaId, id },
        { QVContract::kMediaTitle, QStringLiteral("Title of ") + id },
        { QVContract::kMediaType, 1 },
        { QVContract::kMediaDownloadUrl, QStringLiteral("http://127.0.0.1:1/") + id + QStringLiteral(".mp4") },
    };
}

// Joins one generator to a recording router, a recording presenter and a small library in known;
// the helpers below start a lookup and end it.
class LookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Serves the items' downloads and also the lookup's own requests, because the generator is
        // given no router of its own here.
        QVMediaItem::setRequestRouter(router);
        QVDynamicItemLookupInterface::setLookup(generator);
        generator->setErrorPresenter(presenter);
        // Stands for the library. An identifier missing from known gives a null item, upon which
        // the lookup makes a new one.
        generator->setItemFinder([this](const QString& id, int type) -> QVMediaItemPtr {
            finderCalls << id + QLatin1Char('/') + QString::number(type);
            return known.value(id);
        });
    }

    // What the item-command handler does: disable the menu entry, then look the video up.
    QVRequestPtr lookUp(const QString& link, const QString& id)
    {
        generator->setDisplayItem(false);
        generator->downloadPreviewURL(link, id);
        // Requests are reused, so this may be the same object an earlier call returned, now
        // carrying the new identifier.
        return router->last(QVContract::kRequestSingleVideo);
    }
    static void answer(const QVRequestPtr& request, const QVariant& data)
    {
        // Read from the request at the moment of answering, so it belongs to the latest lookup. To
        // answer an earlier one, its responder must be saved beforehand.
        const auto responder = request->requestInfo()->responder();
        onWorker([&] { responder->didEndWithDataPendingDataRequest(data, 0, QVContract::kRequestSingleVideo); });
    }
    static void fail(const QVRequestPtr& request, const QString& text)
    {
        const auto responder = request->requestInfo()->responder();
        onWorker(
            [&] { responder->didErrorOccuredRequest(QVError::pluginError(text), QVContract::kRequestSingleVideo); });
    }
    std::shared_ptr<QVMediaItem> knownItem(const QString& id, int state)
    {
        auto item = std::make_shared<QVVideoItem>();
        item->setItemID(id);
        item->setTitle(id);
        item->setSiteKey(kSite);
        // A parent of its own lets tests see that the lookup's marker is added beside existing
        // parents and does not replace them.
        item->setParentAggregates({ QStringLiteral("Library") });
        item->setState(state);
        known.insert(id, item);
        return item;
    }

    itemtest::ItemEnvironment env;
    std::shared_ptr<RecordingRouter> router = std::make_shared<RecordingRouter>();
    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
    std::shared_ptr<QVDynamicItemGenerator> generator = std::make_shared<QVDynamicItemGenerator>(kSite);
    QHash<QString, QVMediaItemPtr> known;
    QStringList finderCalls;
};

TEST_F(LookupTest, theLookupAsksTheSiteForOneVideoWithOneReusedRequest)
{
    EXPECT_TRUE(generator->isDisplayMenu());
    const QVRequestPtr first = lookUp(kLink, QStringLiteral("abc"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->requestType(), QVContract::kRequestSingleVideo);
    const QVRequestInfoPtr info = first->requestInfo();
    EXPECT_EQ(info->value(QVContract::kSiteId).toString(), kSite);
    EXPECT_EQ(info->value(QVContract::kMediaId).toString(), QStringLiteral("abc"));
    EXPECT_EQ(info->value(QVContract::kResultCountKey).toInt(), 1);
    EXPECT_TRUE(info->responder());
    EXPECT_EQ(generator->userPreviewURL(), kLink);
    EXPECT_FALSE(generator->isDisplayMenu());

    // Nothing has queued the first request, as the router just records it, so the generator is
    // free to fill it again.
    const QVRequestPtr second = lookUp(QStringLiteral("http://other"), QStringLiteral("def"));
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->requestInfo()->value(QVContract::kMediaId).toString(), QStringLiteral("def"));
    EXPECT_EQ(generator->userPreviewURL(), QStringLiteral("http://other"));
}

TEST_F(LookupTest, aLookupStartedWhileTheLastOneStillWaitsCancelsItAndUsesANewRequest)
{
    const QVRequestPtr first = lookUp(kLink, QStringLiteral("abc"));
    // This is what separates the case from the one before: a request waiting in a pool must not
    // have its contents changed, so it is cancelled and a new one made.
    ASSERT_TRUE(first->markQueued()); // as a pool does while the request waits
    const QVRequestPtr second = lookUp(kLink, QStringLiteral("def"));
    EXPECT_NE(second, first);
    EXPECT_EQ(RecordingRouter::stub(first)->cancels.load(), 1);
    EXPECT_EQ(router->requests(QVContract::kRequestSingleVideo).size(), 2u);
}

TEST_F(LookupTest, anAnswerBecomesAVideoItemOfNoCollectionThatDownloads)
{
    const QVRequestPtr request = lookUp(kLink, QStringLiteral("abc"));
    // A fixed time in UTC, so the comparison below does not depend on the machine's time zone.
    const QDateTime added(QDate(2008, 3, 9), QTime(10, 0), Qt::UTC);
    QVariantMap info = videoInfo(QStringLiteral("abc"));
    info.insert(QVContract::kMediaPlaytime, QStringLiteral("00:03:10"));
    info.insert(QVContract::kMediaAuthor, QStringLiteral("author"));
    info.insert(QVContract::kMediaDescription, QStringLiteral("description"));
    info.insert(QVContract::kMediaComment, QStringLiteral("comment"));
    info.insert(QVContract::kMediaCategory, QStringLiteral("category"));
    info.insert(QVContract::kMediaFileSize, QStringLiteral("12 MB"));
    info.insert(QVContract::kMediaRating, QStringLiteral("4.5"));
    info.insert(QVContract::kMediaDateAdded, added);
    info.insert(QVContract::kMediaDimension, QStringLiteral("320x240"));
    info.insert(QVContract::kMediaFormat, QStringLiteral("mp4"));
    info.insert(QVContract::kMediaPreviewUrl, QStringLiteral("http://page"));
    info.insert(QVContract::kMediaThumbnailUrl, QStringLiteral("http://thumb"));
    info.insert(QVContract::kMediaLicense, QStringLiteral("licence"));
    info.insert(QVContract::kPluginData, QByteArray("opaque"));
    // The second video is there to show that it is ignored.
    answer(request, QVariantList { info, videoInfo(QStringLiteral("second")) });

    // The library is asked once, by identifier and video type, before an item is made.
    EXPECT_EQ(finderCalls, QStringList { QStringLiteral("abc/1") });
    const auto item = std::dynamic_pointer_cast<QVVideoItem>(generator->currentItem());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->itemID(), QStringLiteral("abc"));
    EXPECT_EQ(item->itemType(), QVMediaItem::kVideoItem); // whatever the site said
    EXPECT_EQ(item->siteKey(), kSite);
    // The marker is the sole parent. It is how the lookup recognises an item whose end it has to
    // report.
    EXPECT_EQ(item->parentAggregates(), QStringList { kMarker });
    EXPECT_EQ(item->title(), QStringLiteral("Title of abc"));
    EXPECT_EQ(item->titleForDisplay(), QStringLiteral("Title of abc"));
    EXPECT_EQ(item->playTime(), QStringLiteral("00:03:10"));
    EXPECT_EQ(item->author(), QStringLiteral("author"));
    EXPECT_EQ(item->description(), QStringLiteral("description"));
    EXPECT_EQ(item->comment(), QStringLiteral("comment"));
    EXPECT_EQ(item->category(), QStringLiteral("category"));
    EXPECT_EQ(item->size(), QStringLiteral("12 MB"));
    // The text "4.5" comes back as 4.0: the fraction does not survive.
    EXPECT_EQ(item->rating(), 4.0);
    EXPECT_EQ(item->dateAdded(), added);
    EXPECT_EQ(item->dimension(), QStringLiteral("320x240"));
    EXPECT_EQ(item->format(), QStringLiteral("mp4"));
    EXPECT_EQ(item->previewURL(), QStringLiteral("http://page"));
    EXPECT_EQ(item->thumbnailURL(), QStringLiteral("http://thumb"));
    EXPECT_EQ(item->itemLicenseInfo(), QStringLiteral("licence"));
    // The plug-in's own data passes through unchanged, for use when the video is downloaded.
    EXPECT_EQ(item->downloadURLInfo().toByteArray(), QByteArray("opaque"));

    // Only the first video of the answer is taken, and it downloads at once.
    EXPECT_EQ(item->state(), QVMediaItem::kDownloading);
    const auto downloads = router->requests(QVContract::kRequestDownload);
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads.front()->requestInfo()->value(QVContract::kMediaId).toString(), QStringLiteral("abc"));
    EXPECT_EQ(downloads.front()->requestInfo()->value(QVContract::kSiteId).toString(), kSite);
    EXPECT_EQ(downloads.front()->requestInfo()->value(QVContract::kMediaUrlKey).toString(),
        QStringLiteral("http://127.0.0.1:1/abc.mp4"));
    // Gives posted work the chance to enable the menu entry too early, which the next line would
    // catch.
    drainMainThread();
    EXPECT_FALSE(generator->isDisplayMenu()); // until the download ends
    EXPECT_TRUE(presenter->shown.isEmpty());
}

TEST_F(LookupTest, aKnownItemIsReusedAndDownloadedOnlyWhenNotDownloaded)
{
    struct Case {
        int state;
        bool downloads;
        bool marked;
        bool menuBack; // nothing will end, so the menu entry comes back at once
        int stateAfter;
    };
    // An item that is running or paused gets no second download but is marked, so that its end
    // brings the menu entry back. Downloaded and viewed items have no end to wait for: they stay
    // unmarked and the entry returns at once.
    const Case cases[] = {
        { QVMediaItem::kNotDownloaded, true, true, false, QVMediaItem::kDownloading },
        { QVMediaItem::kDownloading, false, true, false, QVMediaItem::kDownloading },
        { QVMediaItem::kDownloadPaused, false, true, false, QVMediaItem::kDownloadPaused },
        { QVMediaItem::kDownloaded, false, false, true, QVMediaItem::kDownloaded },
        { QVMediaItem::kViewed, false, false, true, QVMediaItem::kViewed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // One identifier for each state, so a row finds its own item and not the one left by the
        // row before.
        const QString id = QStringLiteral("known") + QString::number(c.state);
        const auto item = knownItem(id, c.state);
        // The router keeps the requests of earlier rows, so the difference is what counts.
        const std::size_t downloadsBefore = router->requests(QVContract::kRequestDownload).size();
        answer(lookUp(kLink, id), QVariantList { videoInfo(id) });
        drainMainThread();
        EXPECT_EQ(generator->currentItem(), item);
        EXPECT_EQ(item->state(), c.stateAfter);
        EXPECT_EQ(router->requests(QVContract::kRequestDownload).size() - downloadsBefore, c.downloads ? 1u : 0u);
        EXPECT_EQ(item->hasParentAggregateWithKey(kMarker), c.marked);
        EXPECT_TRUE(item->hasParentAggregateWithKey(QStringLiteral("Library")));
        EXPECT_EQ(generator->isDisplayMenu(), c.menuBack);
    }
    EXPECT_TRUE(presenter->shown.isEmpty());
}

TEST_F(LookupTest, aFailedLookupShowsTheLinkOnceAndEnablesTheMenu)
{
    struct Case {
        const char* name;
        std::function<void(const QVRequestPtr&)> end;
    };
    const Case cases[] = {
        { "site error", [](const QVRequestPtr& r) { fail(r, QVContract::kErrorNoResultsFound); } },
        // An answer naming no video would otherwise leave the menu entry disabled for good.
        { "empty list", [](const QVRequestPtr& r) { answer(r, QVariantList {}); } },
        { "not a list", [](const QVRequestPtr& r) { answer(r, QStringLiteral("abc")); } },
        { "no dictionary", [](const QVRequestPtr& r) { answer(r, QVariantList { QStringLiteral("abc") }); } },
        { "no identifier",
            [](const QVRequestPtr& r) {
                // A dictionary with a title but no identifier: being a map is not enough to name a
                // video.
                answer(r, QVariantList { QVariantMap { { QVContract::kMediaTitle, 1 } } });
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presenter->shown.clear();
        c.end(lookUp(kLink, QStringLiteral("abc")));
        // The error is shown on the main thread after the worker has returned, so it has to be
        // waited for.
        ASSERT_TRUE(qvtest::waitUntil([&] { return !presenter->shown.isEmpty(); }));
        // Comparing the whole list also proves that the text was shown once.
        EXPECT_EQ(presenter->shown, QStringList { lookupErrorFor(kLink) });
        EXPECT_EQ(generator->lastErrorText(), lookupErrorFor(kLink));
        EXPECT_TRUE(generator->userPreviewURL().isEmpty());
        EXPECT_TRUE(generator->isDisplayMenu());
        EXPECT_FALSE(generator->currentItem());
        EXPECT_TRUE(router->requests(QVContract::kRequestDownload).empty());
    }
    // The expected text comes from the same localized string, so without this line a translation
    // that lost its placeholder would go unnoticed.
    EXPECT_TRUE(lookupErrorFor(kLink).contains(kLink));
}

TEST_F(LookupTest, placeholdersInsideTheLinkAreShownAsTyped)
{
    // These are the markers QString::arg replaces. If the finished message went through another
    // arg, they would be filled in and the link would no longer appear as typed.
    const QString link = QStringLiteral("http://x/%1%2?q=%L1");
    fail(lookUp(link, QStringLiteral("abc")), QVContract::kErrorNoResultsFound);
    ASSERT_TRUE(qvtest::waitUntil([&] { return !presenter->shown.isEmpty(); }));
    EXPECT_TRUE(presenter->shown.first().endsWith(link));
}

TEST_F(LookupTest, onlyTheFirstAnswerOfTheCurrentLookupCounts)
{
    const QVRequestPtr request = lookUp(kLink, QStringLiteral("old"));
    // Has to be taken before the second lookup, which reuses the request and gives it a new
    // responder.
    const auto oldResponder = request->requestInfo()->responder();
    lookUp(QStringLiteral("http://new"), QStringLiteral("new"));
    onWorker([&] {
        oldResponder->didEndWithDataPendingDataRequest(
            QVariantList { videoInfo(QStringLiteral("old")) }, 0, QVContract::kRequestSingleVideo);
    });
    EXPECT_FALSE(generator->currentItem());

    // Two ends for the same lookup: the failure counts, and the answer after it must neither make
    // an item nor start a download.
    fail(request, QVContract::kErrorCannotConnectToSite);
    answer(request, QVariantList { videoInfo(QStringLiteral("new")) });
    ASSERT_TRUE(qvtest::waitUntil([&] { return !presenter->shown.isEmpty(); }));
    // The error has appeared already; draining lets a second message or a late item show itself
    // before the checks.
    drainMainThread();
    EXPECT_EQ(presenter->shown, QStringList { lookupErrorFor(QStringLiteral("http://new")) });
    EXPECT_FALSE(generator->currentItem());
    EXPECT_TRUE(router->requests(QVContract::kRequestDownload).empty());
}

TEST_F(LookupTest, aSiteThatNoPluginServesFailsTheLookup)
{
    const auto unbound = std::make_shared<UnboundRouter>();
    // Given to the generator alone, it takes precedence over the items' router set in SetUp.
    generator->setRequestRouter(unbound);
    generator->setDisplayItem(false);
    // Called directly because lookUp() would return a request from the recording router, which
    // sees none here.
    generator->downloadPreviewURL(kLink, QStringLiteral("abc"));
    ASSERT_TRUE(qvtest::waitUntil([&] { return !presenter->shown.isEmpty(); }));
    EXPECT_EQ(presenter->shown, QStringList { lookupErrorFor(kLink) });
    EXPECT_EQ(unbound->queued, 0);
    EXPECT_TRUE(generator->isDisplayMenu());
}

TEST_F(LookupTest, aFailedDownloadShowsTheDownloadErrorWithTheLink)
{
    answer(lookUp(kLink, QStringLiteral("abc")), QVariantList { videoInfo(QStringLiteral("abc")) });
    const auto item = generator->currentItem();
    ASSERT_TRUE(item);
    const auto download = router->last(QVContract::kRequestDownload);
    ASSERT_TRUE(download);
    const auto responder = download->requestInfo()->responder();
    onWorker(
        [&] { responder->didErrorOccuredRequest(QVError::pluginError(QVContract::kErrorDownloadFileNotFound), 3); });
    ASSERT_TRUE(qvtest::waitUntil([&] { return !presenter->shown.isEmpty(); }));
    // The text for a failed download, not the one for a failed lookup: the lookup itself had
    // succeeded.
    EXPECT_EQ(presenter->shown, QStringList { downloadErrorFor(kLink) });
    EXPECT_EQ(item->state(), QVMediaItem::kNotDownloaded);
    // Taking the marker off ends the lookup's interest in the item, so a later download of it
    // would not be reported here.
    EXPECT_FALSE(item->hasParentAggregateWithKey(kMarker));
    EXPECT_TRUE(generator->isDisplayMenu());

    // The link is forgotten once shown: a later error of the same lookup names none.
    generator->errorOccuredInDynamicItem(item);
    EXPECT_EQ(presenter->shown.last(), downloadErrorFor(QString()));
}

TEST_F(LookupTest, aCancelledDownloadEnablesTheMenuWithoutAnError)
{
    answer(lookUp(kLink, QStringLiteral("abc")), QVariantList { videoInfo(QStringLiteral("abc")) });
    const auto item = generator->currentItem();
    ASSERT_TRUE(item);
    // Lets the work posted by the start of the download finish first, so what follows is due to
    // the cancellation.
    drainMainThread();
    item->cancelDownload();
    drainMainThread();
    EXPECT_TRUE(generator->isDisplayMenu());
    EXPECT_FALSE(item->hasParentAggregateWithKey(kMarker));
    EXPECT_TRUE(presenter->shown.isEmpty());
    // Makes the lookup forget the item; the local pointer still keeps the object alive, unlike in
    // the next test.
    generator->itemRemovedFromParent();
    EXPECT_FALSE(generator->currentItem());
}

TEST_F(LookupTest, theLookedUpItemDiesWhenForgottenAndStopsItsDownload)
{
    answer(lookUp(kLink, QStringLiteral("abc")), QVariantList { videoInfo(QStringLiteral("abc")) });
    drainMainThread();
    // The temporary strong pointer is gone at the end of this statement, so the weak one does not
    // prolong the item's life.
    std::weak_ptr<QVMediaItem> watch = generator->currentItem();
    ASSERT_FALSE(watch.expired());
    const QVRequestPtr download = router->last(QVContract::kRequestDownload);
    ASSERT_TRUE(download);
    generator->itemRemovedFromParent();
    EXPECT_TRUE(watch.expired()); // its download request, still held by the router, does not keep it
    // The item cancels its unfinished download as it dies, once.
    EXPECT_EQ(RecordingRouter::stub(download)->cancels.load(), 1);
    // A late failure of that download shows nothing.
    const auto responder = download->requestInfo()->responder();
    onWorker(
        [&] { responder->didErrorOccuredRequest(QVError::pluginError(QVContract::kErrorDownloadFileNotFound), 3); });
    drainMainThread();
    EXPECT_TRUE(presenter->shown.isEmpty());
}

TEST_F(LookupTest, aLookupThatDiesWhileWaitingCancelsItsRequest)
{
    struct Case {
        const char* name;
        bool answered;
        int cancels;
    };
    // A lookup still waiting cancels its request when it is destroyed; one that has had its answer
    // has nothing left to cancel.
    const Case cases[] = { { "waiting", false, 1 }, { "answered", true, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A generator of the test's own, since the fixture's is held by the fixture and by the
        // installed lookup and could not be destroyed here.
        auto own = std::make_shared<QVDynamicItemGenerator>(kSite);
        own->setRequestRouter(router);
        own->downloadPreviewURL(kLink, QStringLiteral("abc"));
        const QVRequestPtr request = router->last(QVContract::kRequestSingleVideo);
        ASSERT_TRUE(request);
        if (c.answered)
            fail(request, QVContract::kErrorNoResultsFound);
        const std::weak_ptr<QVDynamicItemGenerator> watch = own;
        own.reset();
        // Posted work from the failure may still be pending; it is run before the check that
        // nothing keeps the generator alive.
        drainMainThread();
        EXPECT_TRUE(watch.expired());
        EXPECT_EQ(RecordingRouter::stub(request)->cancels.load(), c.cancels);
        fail(request, QVContract::kErrorNoResultsFound); // reaches nobody
        drainMainThread();
    }
    EXPECT_TRUE(presenter->shown.isEmpty());
}

TEST_F(LookupTest, orderOutHidesOnlyAShownPanel)
{
    // With no panel up, the presenter must not be asked to hide one.
    generator->orderOutErrorWindow();
    EXPECT_EQ(presenter->hides, 0);
    generator->displayErrorWindow(QStringLiteral("text"));
    // Checked without draining: on the main thread the text is shown before the call returns.
    EXPECT_TRUE(presenter->visible);
    generator->orderOutErrorWindow();
    EXPECT_EQ(presenter->hides, 1);
    EXPECT_FALSE(presenter->visible);
}

TEST(LookupSingleton, theSharedLookupIsOneObjectInstalledForTheItems)
{
    // Installed once, when it is made (the fixtures above uninstall every lookup afterwards).
    static const bool installedWhenMade = [] {
        // Being static, the check runs once in the process, when the shared object is first made.
        // Under repeated runs it could not pass again, because the lookup has been uninstalled by
        // then and later calls return the existing object without installing it.
        const auto made = QVDynamicItemGenerator::sharedInstance();
        return QVDynamicItemLookupInterface::lookup() == made;
    }();
    EXPECT_TRUE(installedWhenMade);
    const auto shared = QVDynamicItemGenerator::sharedInstance();
    EXPECT_EQ(QVDynamicItemGenerator::sharedInstance(), shared);
    EXPECT_EQ(shared->siteIdentifier(), QVDynamicItemGenerator::kDefaultSiteId);
    // The installed lookup is process-wide, so it is removed to keep items in later tests from
    // reporting to it.
    QVDynamicItemLookupInterface::setLookup(nullptr);
}

} // namespace
