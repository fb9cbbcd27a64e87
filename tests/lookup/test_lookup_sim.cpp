// The single-video lookup end to end: the real plug-in manager and pools, a test plug-in that serves the
// single-video request and downloads with the kit's delegate from the loopback site simulator, the real
// conversion controller, and the heads-up panel on the offscreen platform.

#include "mediaitem/MediaItemTestKit.h"
#include "support/TestUtil.h"

#include "app/QVHUDPanel.h"
#include "app/QVHUDPanelPresenter.h"
#include "core/QVConversion.h"
#include "core/QVDynamicItemGenerator.h"
#include "core/QVPluginManager.h"
#include "core/QVVideoItem.h"
#include "platform/Localization.h"
#include "tools/sitesim/SiteSimulator.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString kSite = QStringLiteral("lookupsim.test");

// Gives an empty array when the file can't be opened, so comparing it with a readable, non-empty
// file fails.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Wires one whole lookup chain for each test. The router, the conversion callback and the
// presenter refer to fixture members without owning them, so work has to stop before those members
// go. Members are destroyed in reverse order of declaration: the generator first, the environment
// last.
class LookupSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A lookup needs the test plug-in's site to be loaded. A fatal failure here skips the test
        // body, but TearDown still runs.
        ASSERT_TRUE(manager.getSiteList().contains(kSite));
        // The empty deleter keeps the shared pointer from deleting the manager, which is a plain
        // member of the fixture.
        QVMediaItem::setRequestRouter(std::shared_ptr<QVRequestRouter>(&manager, [](QVRequestRouter*) {}));
        QVMediaItem::setConversionQueue(
            [this](const QVRequestPtr& r) { return conversion.addConversionRequestToThreadPool(r); });
        QVDynamicItemLookupInterface::setLookup(generator);
        generator->setErrorPresenter(std::make_shared<QVHUDPanelPresenter>(&panel));
        sim.serveDirectory(QStringLiteral("/media/"), qvtest::fixturesDir() + QStringLiteral("/media"));
        ASSERT_TRUE(sim.start());
        // The address is read once the simulator has started and is published before a test begins
        // its first lookup.
        qputenv("QUORVEL_LOOKUP_SIM_URL", sim.baseUrl().toUtf8());
    }
    void TearDown() override
    {
        // Both are shut down while the simulator, panel and generator still exist. The variable is
        // then removed so that later tests in the same process don't inherit this simulator's
        // address.
        manager.shutdown();
        conversion.shutdown();
        qunsetenv("QUORVEL_LOOKUP_SIM_URL");
    }

    // Clears the display setting left by an earlier lookup before starting the next one. Tests
    // then poll for the outcome with waitUntil.
    void lookUp(const QString& link, const QString& id)
    {
        generator->setDisplayItem(false);
        generator->downloadPreviewURL(link, id);
    }
    QString videosFolder() const
    {
        return env.downloads + QLatin1Char('/') + Localization::string(QStringLiteral("Downloads_Folder"))
            + QStringLiteral("/Videos");
    }

    itemtest::ItemEnvironment env;
    qvsim::SiteSimulator sim;
    QVPluginManager manager { QStringLiteral(LOOKUP_TEST_PLUGINS_DIR) };
    QVConversion conversion;
    QVHUDPanel panel;
    std::shared_ptr<QVDynamicItemGenerator> generator = std::make_shared<QVDynamicItemGenerator>(kSite);
};

TEST_F(LookupSimTest, aLinkBecomesADownloadedVideo)
{
    const QString link = QStringLiteral("http://www.lookupsim.test/watch?v=clip");
    lookUp(link, QStringLiteral("clip"));
    // The item may still be null on early polls, so it is checked before its state. Both the
    // finished download and the menu flag are awaited, because the checks below rely on the final
    // state.
    ASSERT_TRUE(qvtest::waitUntil(
        [&] {
            const auto item = generator->currentItem();
            return item && item->state() == QVMediaItem::kDownloaded && generator->isDisplayMenu();
        },
        std::chrono::seconds(30)));
    const auto item = std::dynamic_pointer_cast<QVVideoItem>(generator->currentItem());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->itemID(), QStringLiteral("clip"));
    EXPECT_EQ(item->itemType(), QVMediaItem::kVideoItem);
    EXPECT_EQ(item->siteKey(), kSite);
    EXPECT_EQ(item->author(), QStringLiteral("sim author"));
    EXPECT_EQ(item->filePath(), videosFolder() + QStringLiteral("/clip.mp4"));
    EXPECT_EQ(readFile(item->filePath()), readFile(qvtest::fixturesDir() + QStringLiteral("/media/clip.mp4")));
    EXPECT_FALSE(item->hasParentAggregateWithKey(QVDynamicItemLookupInterface::kErrorHandlingMarker));
    // The whole list is compared, so a repeated event, an extra one or a different order fails the
    // test.
    EXPECT_EQ(env.handler->eventsFor(QStringLiteral("clip")),
        (QStringList { QStringLiteral("add"), QStringLiteral("finish") }));
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(generator->lastErrorText().isEmpty());
    EXPECT_EQ(sim.requestsFor(QStringLiteral("/media/clip.mp4")).size(), 1);
}

TEST_F(LookupSimTest, errorsShowInThePanelWithTheLink)
{
    struct Case {
        const char* id;
        QString text; // %1: the link
    };
    const QString lookupError = Localization::string(QStringLiteral("Invalid_Preview_URL"));
    const QString downloadError
        = Localization::string(QStringLiteral("Download_Preview_URL_Error")) + QStringLiteral(" : %1");
    const Case cases[] = {
        { "missing", lookupError }, // the site knows no such video
        { "empty", lookupError }, // the site answers no video
        { "gone", downloadError }, // the video's file is not on the site
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A panel still visible from the previous case would end the wait below at once, and the
        // old text would be checked.
        panel.hide();
        const QString link = QStringLiteral("http://www.lookupsim.test/watch?v=") + QLatin1String(c.id);
        lookUp(link, QLatin1String(c.id));
        ASSERT_TRUE(qvtest::waitUntil([&] { return panel.isVisible(); }, std::chrono::seconds(30)));
        EXPECT_EQ(panel.text(), c.text.arg(link));
        EXPECT_TRUE(generator->isDisplayMenu());
        EXPECT_TRUE(generator->userPreviewURL().isEmpty());
    }
    // These checks follow the loop and describe its last case, so "gone" has to stay at the end of
    // the table. Its item remains current after the failed download, in the not-downloaded state.
    const auto item = generator->currentItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->itemID(), QStringLiteral("gone"));
    EXPECT_EQ(item->state(), QVMediaItem::kNotDownloaded);
    EXPECT_EQ(env.handler->count(QStringLiteral("downloading-key")), 0);
}

} // namespace
