// The web preview window over a recording web view: what it loads, when it shows the page, which late answers it
// drops, which addresses it refuses, and the flags the web engine is started with.

#include "mediaitem/MediaItemTestKit.h"
#include "support/TestUtil.h"
#include "webpreview/RecordingWebView.h"

#include "core/QVVideoItem.h"
#include "core/contract/QVPluginContract.h"
#include "platform/Localization.h"
#include "views/WebPreview/QVPreviewHandlr.h"
#include "views/WebPreview/QVWebEngineFlags.h"

#include <QPushButton>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using itemtest::RecordingRouter;
using qvtest::RecordingWebView;

// Drives QVPreviewHandlr without a network or a web engine. An item with an address goes straight
// to the recording view; one without makes the handler send a preview-link request, which the
// recording router keeps until answer() replies to it. The view's finish() then plays the end of a
// load, and the tests compare the recorded calls with the window's title, text and button. The
// last two tests cover the engine flags and need no window.
const QString kPage = QStringLiteral("http://127.0.0.1:1/preview/a");

// Leaving out previewURL gives an item whose address must be asked of the site. The site key and
// title together give the window title, "site.test-Title a" for the id "a".
std::shared_ptr<QVVideoItem> makeItem(const QString& id, const QString& previewURL = QString())
{
    auto item = std::make_shared<QVVideoItem>();
    item->setItemID(id);
    item->setTitle(QStringLiteral("Title ") + id);
    item->setSiteKey(QStringLiteral("site.test"));
    item->setPreviewURL(previewURL);
    return item;
}

// The site's answer to a preview-link request, from a worker thread as a plug-in gives it; the worker waits for
// the main thread, so this spins the event loop until it is through.
void answer(const QVRequestPtr& request, const QString& address)
{
    const std::shared_ptr<QVDelegate> responder = request->requestInfo()->responder();
    // The lambda holds its own copies of the responder and the address, so both outlive anything
    // the main thread drops while the worker runs.
    QThread* worker = QThread::create([responder, address] {
        responder->didEndWithDataPendingDataRequest(address, 0, QVContract::kRequestPreviewLink);
    });
    worker->start();
    // A bare wait() here would block the main thread while the worker waits for it, and neither
    // would go on.
    ASSERT_TRUE(qvtest::waitUntil([worker] { return worker->isFinished(); }));
    // The worker is finished by now, so this returns quickly; it makes sure the thread has ended
    // before the object is deleted, as Qt aborts when a running QThread is destroyed.
    worker->wait();
    delete worker;
}

// GoogleTest builds a new fixture for each test, so the recorded requests, calls and opened
// addresses start empty. The order of the members matters: env is built before the handler and
// destroyed after it, and view must exist before handler, whose constructor receives it.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QVMediaItem::setRequestRouter(router);
        // Replaces the real browser: the address is only noted, and true reports that it was
        // opened.
        handler.setBrowserOpener([this](const QUrl& url) {
            opened << url.toString();
            return true;
        });
    }

    itemtest::ItemEnvironment env;
    std::shared_ptr<RecordingRouter> router = std::make_shared<RecordingRouter>();
    RecordingWebView* view = new RecordingWebView;
    QVPreviewHandlr handler { nullptr, view };
    QStringList opened;
};

TEST_F(PreviewTest, aKnownAddressLoadsAtOnceAndShowsOnlyOnceLoaded)
{
    handler.showPreviewForItem(makeItem(QStringLiteral("a"), kPage));
    EXPECT_TRUE(handler.previewWindow()->isVisible());
    EXPECT_EQ(handler.previewWindow()->windowTitle(), QStringLiteral("site.test-Title a"));
    EXPECT_EQ(view->loads(), QStringList { QStringLiteral("load ") + kPage });
    // An address the item already has must not cost a request to the site.
    EXPECT_TRUE(router->requests(QVContract::kRequestPreviewLink).empty());
    EXPECT_FALSE(handler.isWebViewShown());
    EXPECT_EQ(handler.loadingText(), Localization::string(QStringLiteral("Loading...")));

    view->finish(true);
    EXPECT_TRUE(handler.isWebViewShown());
    ASSERT_TRUE(handler.openInBrowserButton()->isEnabled());
    // The click travels through the button to the opener set in SetUp(), which shows that the
    // browser gets the same address as the view.
    handler.openInBrowserButton()->click();
    EXPECT_EQ(opened, QStringList { kPage });
}

TEST_F(PreviewTest, aSecondPreviewStopsTheFirstLoadAndRetitlesAtOnce)
{
    handler.showPreviewForItem(makeItem(QStringLiteral("a"), kPage));
    // Forgets the first preview's calls, so that the first entry below belongs to the second one.
    // It has to be "stop": the old load ends before the new one begins.
    view->calls.clear();
    const QString second = QStringLiteral("https://127.0.0.1:1/preview/b");
    handler.showPreviewForItem(makeItem(QStringLiteral("b"), second));
    EXPECT_EQ(handler.previewWindow()->windowTitle(), QStringLiteral("site.test-Title b"));
    ASSERT_FALSE(view->calls.isEmpty());
    EXPECT_EQ(view->calls.first(), QStringLiteral("stop"));
    EXPECT_EQ(view->loads(), QStringList { QStringLiteral("load ") + second });
    EXPECT_FALSE(handler.isWebViewShown());
}

TEST_F(PreviewTest, anUnknownAddressIsAskedOfTheSiteAndLoadedWhenItArrives)
{
    auto item = makeItem(QStringLiteral("a"));
    handler.showPreviewForItem(item);
    EXPECT_EQ(handler.previewWindow()->windowTitle(), QStringLiteral("site.test-Title a"));
    EXPECT_TRUE(view->loads().isEmpty());
    // With no address yet there is nothing to open, so the button waits for the answer too.
    EXPECT_FALSE(handler.openInBrowserButton()->isEnabled());
    const std::vector<QVRequestPtr> asked = router->requests(QVContract::kRequestPreviewLink);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front()->requestInfo()->value(QVContract::kMediaId).toString(), QStringLiteral("a"));

    // answer() returns only once the worker is through, so the load is already recorded on the
    // next line.
    answer(asked.front(), kPage);
    EXPECT_EQ(view->loads(), QStringList { QStringLiteral("load ") + kPage });
    EXPECT_EQ(handler.previewURLString(), kPage);
    EXPECT_TRUE(handler.openInBrowserButton()->isEnabled());
}

TEST_F(PreviewTest, lateAnswersForAnotherItemOrAClosedWindowAreDropped)
{
    auto first = makeItem(QStringLiteral("a"));
    handler.showPreviewForItem(first);
    auto second = makeItem(QStringLiteral("b"));
    handler.showPreviewForItem(second);
    // Each preview sent its own request, in order: front() is the one for "a" and back() the one
    // for "b".
    ASSERT_EQ(router->requests(QVContract::kRequestPreviewLink).size(), 2u);

    // The first item's page arrives while the second is shown: it is not the page the title names.
    answer(router->requests(QVContract::kRequestPreviewLink).front(), kPage);
    EXPECT_TRUE(view->loads().isEmpty());

    // The second item's page arrives after the window closed: nothing loads behind the closed window.
    handler.previewWindow()->close();
    // Closing empties the view, so the page does not go on running in a hidden window.
    EXPECT_TRUE(view->calls.contains(QStringLiteral("clear")));
    answer(router->requests(QVContract::kRequestPreviewLink).back(), QStringLiteral("http://127.0.0.1:1/preview/b"));
    EXPECT_TRUE(view->loads().isEmpty());
    EXPECT_FALSE(handler.previewWindow()->isVisible());
    // The late address is not even kept, so it cannot turn up later as the current page.
    EXPECT_TRUE(handler.previewURLString().isEmpty());
}

TEST_F(PreviewTest, onlyWebPagesAreLoadedOrOpened)
{
    const char* refused[] = {
        "file:///etc/passwd",
        "javascript:alert(1)",
        "data:text/html,<b>x</b>",
        "ftp://127.0.0.1/file",
        "http://",
        "not an address",
        "  ",
    };
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        // One handler serves all rows, so the calls of the row before are dropped first.
        view->calls.clear();
        handler.showPreviewForItem(makeItem(QStringLiteral("x"), QString::fromUtf8(address)));
        EXPECT_TRUE(view->loads().isEmpty());
        EXPECT_FALSE(handler.isWebViewShown());
        EXPECT_EQ(handler.loadingText(), Localization::string(QStringLiteral("Preview_Load_Failed")));
        EXPECT_FALSE(handler.openInBrowserButton()->isEnabled());
        // Calls the method directly, because click() does nothing on a disabled button: the
        // refusal must hold in the handler too, not just in the button's state.
        handler.openInBrowser();
        EXPECT_TRUE(opened.isEmpty());
    }
}

TEST_F(PreviewTest, aFailedLoadKeepsThePageHiddenAndSaysSo)
{
    handler.showPreviewForItem(makeItem(QStringLiteral("a"), kPage));
    view->finish(false);
    EXPECT_FALSE(handler.isWebViewShown());
    EXPECT_EQ(handler.loadingText(), Localization::string(QStringLiteral("Preview_Load_Failed")));
    // The page can still be tried in the browser.
    EXPECT_TRUE(handler.openInBrowserButton()->isEnabled());
}

TEST(WebEngineFlags, chromiumGetsOnlyWhatThisProcessNeeds)
{
    struct Case {
        bool root;
        bool offscreen;
        QStringList flags;
    };
    // The lists are compared whole, so order counts: --no-sandbox comes before --disable-gpu.
    // Chromium refuses to start as root with its sandbox on, hence the first flag for root.
    const Case cases[] = {
        { false, false, {} },
        { true, false, { QStringLiteral("--no-sandbox") } },
        { false, true, { QStringLiteral("--disable-gpu") } },
        { true, true, { QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu") } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVWebEngineFlags::requiredFlags(c.root, c.offscreen), c.flags) << c.root << c.offscreen;
}

TEST(WebEngineFlags, applyingKeepsTheUsersFlagsAndAddsEachOnce)
{
    // The user's value already holds --disable-gpu, which an offscreen run needs as well. Applying
    // twice must still leave one copy, whether the flag came from the user or from the first call.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--lang=en --disable-gpu");
    QVWebEngineFlags::apply();
    QVWebEngineFlags::apply();
    const QStringList flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' '));
    EXPECT_EQ(flags.first(), QStringLiteral("--lang=en"));
    EXPECT_EQ(flags.count(QStringLiteral("--disable-gpu")), 1); // this test runs offscreen
    // The environment belongs to the whole process, so the variable is removed before other tests
    // can see it.
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}

} // namespace
