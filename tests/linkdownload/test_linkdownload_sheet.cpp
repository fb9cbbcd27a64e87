// The pasted-link sheet: which links it accepts (a web address of the lookup's site that the support list
// accepts), the identifier it cuts out, Download following the link and the network, the refusals of videos the
// library holds, and one video downloaded from the loopback site simulator through the lookup.

#include "mediaitem/MediaItemTestKit.h"
#include "support/ScriptedAlerts.h"
#include "support/TestUtil.h"

#include "core/Network/QVNetworkMonitor.h"
#include "core/QVConversion.h"
#include "core/QVDynamicItemGenerator.h"
#include "core/QVPluginManager.h"
#include "core/QVVideoItem.h"
#include "core/contract/QVPluginContract.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "tools/sitesim/SiteSimulator.h"
#include "views/Info/QVPreviewURLDownloadSheet.h"
#include "views/Info/QVVeltrioURLStrip.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using itemtest::RecordingRouter;

// Checks the pasted link at three depths. The strip is asked directly which links it accepts and
// what identifier it cuts out; the sheet is then driven through its field, button and network
// notifications with a router that merely records requests; last, a real plug-in manager fetches a
// file from the simulator. In the sheet, a link passes validation, then the identifier cut, then
// the question whether the library holds the video, and only then becomes a lookup request.
// Alerts, the network notification and the items' router are process-wide, so the tests install
// and remove them around their work.
const QString kSite = QStringLiteral("lookupsim.test");
const QString kLink = QStringLiteral("http://www.lookupsim.test/watch?v=clip");

// The support list for the test site, written to a folder of the test's own.
QString writeSupportList(const QTemporaryDir& folder)
{
    const QVariantMap list {
        { QVVeltrioURLStrip::kValidateKey, QVariantList { QStringLiteral("lookupsim.test/watch?v=") } },
        { QVVeltrioURLStrip::kSiteIdKey, QStringLiteral(".lookupsim.test/") },
        { QVVeltrioURLStrip::kCutKey,
            QVariantList { QStringLiteral("http://www.lookupsim.test/watch?v="), QStringLiteral("&feature=related") } },
    };
    QString path = folder.path() + QStringLiteral("/QVVeltrioURLStrip.plist");
    // The writer returns an error text, so an empty string means the list was written.
    EXPECT_EQ(PropertyList::writeFile(path, list), QString());
    return path;
}

QString longLink()
{
    // Starts with a link that is accepted on its own, so its length is the one thing that can get
    // it refused.
    return kLink + QString(QVVeltrioURLStrip::kMaxLinkLength, QLatin1Char('a'));
}

void postNetwork(bool reachable)
{
    // The tests check the button right after this call, so they count on observers having run by
    // the time post returns.
    NotificationCenter::defaultCenter().post(QString(kNetworkStatusChangedNotification), reachable);
}

TEST(VeltrioURLStrip, acceptsOnlyWebLinksOfTheSiteThatTheListAccepts)
{
    QTemporaryDir folder;
    const QVVeltrioURLStrip strip(writeSupportList(folder), QStringLiteral("www.") + kSite);
    struct Case {
        QString link;
        bool valid;
    };
    // Containing the list's string is not enough. The row with another host carries that string in
    // its path, and the scripts and files carry it too, so scheme and host are checked separately.
    // The host has to match at a dot: "notlookupsim.test" ends with the site's name but is a
    // different domain.
    const Case cases[] = {
        { kLink, true },
        { QStringLiteral("https://lookupsim.test/watch?v=clip"), true },
        { QStringLiteral("  ") + kLink + QStringLiteral("\n"), true },
        { QString(), false },
        { QStringLiteral("   \n"), false },
        { QStringLiteral("http://www.lookupsim.test/channel/clip"), false }, // none of the list's strings
        { QStringLiteral("file:///www.lookupsim.test/watch?v=clip"), false },
        { QStringLiteral("javascript:alert('http://www.lookupsim.test/watch?v=clip')"), false },
        { QStringLiteral("ftp://www.lookupsim.test/watch?v=clip"), false },
        { QStringLiteral("http://evil.example/www.lookupsim.test/watch?v=clip"), false }, // another host
        { QStringLiteral("http://lookupsim.test.evil.example/watch?v=clip"), false },
        { QStringLiteral("http://notlookupsim.test/watch?v=clip"), false },
        { longLink(), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(strip.isPreviewURLValid(c.link), c.valid) << c.link.left(80).toStdString();
    // No list, no link.
    EXPECT_FALSE(QVVeltrioURLStrip(folder.path() + QStringLiteral("/none.plist"), kSite).isPreviewURLValid(kLink));
}

TEST(VeltrioURLStrip, cutsTheIdentifierOutOfTheLink)
{
    QTemporaryDir folder;
    const QVVeltrioURLStrip strip(writeSupportList(folder), kSite);
    struct Case {
        QString link;
        QString id;
    };
    const Case cases[] = {
        { kLink, QStringLiteral("clip") },
        { kLink + QStringLiteral("&feature=related"), QStringLiteral("clip") },
        { QStringLiteral("https://www.lookupsim.test/watch?v=Ab_9-x"), QStringLiteral("Ab_9-x") },
        { kLink + QStringLiteral(" \r\n"), QStringLiteral("clip") },
        { QStringLiteral("https://lookupsim.test/watch?v=clip"), QString() }, // no marker
        { kLink + QStringLiteral("&list=x"), QString() }, // what is left is no identifier
        { kLink + QStringLiteral("'%20OR%201"), QString() },
        { QStringLiteral("http://www.lookupsim.test/watch?v="), QString() },
        { kLink + QString(QVVeltrioURLStrip::kMaxVideoIDLength, QLatin1Char('a')), QString() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(strip.getVeltrioIDfromPreviewURL(c.link), c.id) << c.link.left(80).toStdString();
}

// Each test starts with the sheet open over a plain window, a router that records instead of
// sending, and a library that holds nothing until existing is set.
class SheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The router is given to the generator itself, so lookups started by the sheet are
        // recorded and never answered unless a test does so.
        generator->setRequestRouter(router);
        sheet.setSupportListPath(writeSupportList(folder));
        sheet.downloadMediaItemFromPreviewURL(&window);
    }
    // The scripted alerts were installed by a member initializer, before SetUp, and have to be
    // taken out again for the tests that follow.
    void TearDown() override { qvtest::ScriptedAlerts::uninstall(); }

    void submit(const QString& link)
    {
        sheet.linkField()->setText(link);
        // As Return in the field would, whatever the button says.
        sheet.previewURLDownloadAction();
    }
    // Counts since the fixture was built, so a test that submits more than once has to compare
    // with an earlier count.
    size_t lookups() const { return router->requests(QVContract::kRequestSingleVideo).size(); }

    itemtest::ItemEnvironment env;
    std::shared_ptr<qvtest::ScriptedAlerts> alerts = qvtest::ScriptedAlerts::install();
    QTemporaryDir folder;
    QWidget window;
    std::shared_ptr<RecordingRouter> router = std::make_shared<RecordingRouter>();
    std::shared_ptr<QVDynamicItemGenerator> generator = std::make_shared<QVDynamicItemGenerator>(kSite);
    // One entry for each question put to the library, as identifier, space and item type.
    QStringList asked;
    // What the library answers; null means it does not hold the video.
    std::shared_ptr<QVMediaItem> existing;
    // Declared last because its callback uses asked and existing: members are built in order of
    // declaration and destroyed in reverse, so the sheet goes before what it refers to.
    QVPreviewURLDownloadSheet sheet { generator, [this](const QString& itemID, int itemType) {
                                         asked << QStringLiteral("%1 %2").arg(itemID).arg(itemType);
                                         return existing;
                                     } };
};

TEST_F(SheetTest, downloadFollowsTheLinkAndTheNetwork)
{
    EXPECT_TRUE(sheet.isSheetOpen());
    EXPECT_FALSE(sheet.validateMenuItem(true, true)); // open already
    EXPECT_TRUE(sheet.linkField()->text().isEmpty());
    EXPECT_FALSE(sheet.downloadButton()->isEnabled());

    sheet.linkField()->setText(QStringLiteral("http://www.lookupsim.test/watch"));
    EXPECT_FALSE(sheet.downloadButton()->isEnabled());
    // setText leaves the cursor at the end, so the insertion completes the link, and the button
    // must follow this edit as well.
    sheet.linkField()->insert(QStringLiteral("?v=clip"));
    EXPECT_TRUE(sheet.downloadButton()->isEnabled());

    EXPECT_TRUE(sheet.reasonLabel()->isHidden());
    postNetwork(false);
    EXPECT_FALSE(sheet.downloadButton()->isEnabled());
    EXPECT_EQ(sheet.reasonLabel()->text(), Localization::string(QStringLiteral("PreviewURL_No_Network")));
    EXPECT_FALSE(sheet.reasonLabel()->isHidden());
    sheet.previewURLDownloadAction(); // nothing goes out without the network; the sheet stays and says why
    EXPECT_EQ(lookups(), 0u);
    EXPECT_TRUE(sheet.isSheetOpen());
    sheet.cancelButton()->click();
    EXPECT_FALSE(sheet.isSheetOpen());

    sheet.downloadMediaItemFromPreviewURL(&window);
    // The reason given during the previous opening must not survive into the new one.
    EXPECT_TRUE(sheet.reasonLabel()->isHidden());
    EXPECT_TRUE(sheet.linkField()->text().isEmpty());
    sheet.linkField()->setText(kLink);
    // Losing and regaining the network with an accepted link in the field must enable the button
    // again without any edit.
    postNetwork(false);
    postNetwork(true);
    EXPECT_TRUE(sheet.downloadButton()->isEnabled());

    sheet.cancelButton()->click();
    EXPECT_FALSE(sheet.isSheetOpen());
    EXPECT_TRUE(sheet.validateMenuItem(true, true));
    // A closed sheet has stopped observing, so the button keeps the state it had when the sheet
    // closed.
    postNetwork(false); // no longer heard
    EXPECT_TRUE(sheet.downloadButton()->isEnabled());
    EXPECT_EQ(lookups(), 0u);
}

TEST_F(SheetTest, anAcceptedLinkStartsOneLookupOfItsTrimmedIdentifier)
{
    sheet.linkField()->setText(QStringLiteral("  ") + kLink + QStringLiteral("&feature=related\n"));
    ASSERT_TRUE(sheet.downloadButton()->isEnabled());
    sheet.downloadButton()->click();
    EXPECT_FALSE(sheet.isSheetOpen());
    ASSERT_EQ(lookups(), 1u);
    const QVRequestPtr lookup = router->last(QVContract::kRequestSingleVideo);
    EXPECT_EQ(lookup->requestInfo()->value(QVContract::kMediaId).toString(), QStringLiteral("clip"));
    EXPECT_EQ(lookup->requestInfo()->value(QVContract::kSiteId).toString(), kSite);
    // The library is asked by an address built from the site and the identifier, whereas the
    // request above carries the bare identifier. Comparing the whole list also shows that it was
    // asked exactly once.
    EXPECT_EQ(asked, QStringList { QStringLiteral("http://gdata.lookupsim.test/feeds/api/videos/clip 0") });
    // While the lookup runs the command is not offered.
    EXPECT_FALSE(generator->isDisplayMenu());
    EXPECT_FALSE(sheet.validateMenuItem(true, true));
    EXPECT_TRUE(alerts->shown.isEmpty());
}

TEST_F(SheetTest, aVideoTheLibraryHoldsIsRefusedWithAnAlert)
{
    struct Case {
        int state;
        QString alert; // empty: the lookup starts
    };
    // The refused states have to come first. A row that starts a lookup leaves it unanswered and
    // the menu command disabled, and a refused row after it would then fail its check that the
    // command is still offered.
    const Case cases[] = {
        { QVMediaItem::kDownloading, QStringLiteral("PreviewURL_Downloading_Msg") },
        { QVMediaItem::kDownloaded, QStringLiteral("PreviewURL_Downloaded_Msg") },
        { QVMediaItem::kViewed, QStringLiteral("PreviewURL_Downloaded_Msg") },
        { QVMediaItem::kDownloadPaused, QString() },
        { QVMediaItem::kNotDownloaded, QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        auto item = std::make_shared<QVVideoItem>();
        item->setState(c.state);
        // The sheet's callback hands this item out as the library's copy, so it must be set before
        // the link is submitted.
        existing = item;
        alerts->shown.clear();
        const size_t before = lookups();
        sheet.downloadMediaItemFromPreviewURL(&window);
        submit(kLink);
        if (c.alert.isEmpty()) {
            EXPECT_TRUE(alerts->shown.isEmpty());
            EXPECT_EQ(lookups(), before + 1);
        } else {
            ASSERT_EQ(alerts->shown.size(), 1);
            EXPECT_EQ(alerts->shown.first().key, c.alert);
            EXPECT_EQ(alerts->shown.first().buttons, QStringList { Localization::string(QStringLiteral("OK")) });
            EXPECT_EQ(lookups(), before);
            EXPECT_TRUE(generator->isDisplayMenu());
        }
    }
}

TEST_F(SheetTest, badLinksCannotBeSubmitted)
{
    // The third link holds the accepted string in its query, but its host is unknown. The empty
    // one is refused with a message of its own.
    const QString bad[] = {
        QStringLiteral("file:///www.lookupsim.test/watch?v=clip"),
        QStringLiteral("javascript:alert('http://www.lookupsim.test/watch?v=clip')"),
        QStringLiteral("http://unknown.example/watch?v=clip&lookupsim.test/watch?v=clip"),
        QString(),
        longLink(),
    };
    for (const QString& link : bad) {
        SCOPED_TRACE(link.left(80).toStdString());
        sheet.downloadMediaItemFromPreviewURL(&window);
        sheet.linkField()->setText(link);
        EXPECT_FALSE(sheet.downloadButton()->isEnabled());
        // Said as it is typed (an empty field says nothing yet) and again when it is sent anyway.
        EXPECT_EQ(sheet.reasonLabel()->isHidden(), link.isEmpty());
        // Called directly because the disabled button would swallow a click; the action has to
        // repeat the checks and leave the sheet open for a correction.
        sheet.previewURLDownloadAction();
        EXPECT_TRUE(sheet.isSheetOpen());
        EXPECT_FALSE(sheet.reasonLabel()->isHidden());
        EXPECT_EQ(sheet.reasonLabel()->text(),
            link.isEmpty() ? Localization::string(QStringLiteral("PreviewURL_Empty"))
                           : Localization::string(QStringLiteral("PreviewURL_Not_Accepted"))
                                 .arg(QVVeltrioURLStrip::siteDomain(kSite)));
        // Closing lets the next pass open a fresh sheet, on which a reason left over from this
        // link would show up as a failure.
        sheet.cancelButton()->click();
    }
    EXPECT_EQ(lookups(), 0u);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(alerts->shown.isEmpty());
}

TEST_F(SheetTest, theReasonIsShownWholeOnAsManyLinesAsItTakes)
{
    QWidget* const dialog = sheet.reasonLabel()->window();
    dialog->show();
    // Heights mean little before the window is on screen, so the starting height is taken after
    // exposure.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    const int before = dialog->height();
    sheet.linkField()->setText(QStringLiteral("http://www.nowhere.example/watch?v=1"));
    QLabel* const reason = sheet.reasonLabel();
    // The sheet has grown by the reason's lines, however many the field's width wraps it into.
    ASSERT_TRUE(qvtest::waitUntil([&] { return dialog->height() > before; }));
    // The dialog may have grown before the label got its final geometry; pending layout events are
    // handled before the label is measured.
    QCoreApplication::processEvents();
    // Makes sure the text really needs more than one line at this width. Otherwise the next check
    // would pass without showing anything about wrapping.
    EXPECT_GT(reason->heightForWidth(reason->width()), reason->fontMetrics().height()) << "the reason wraps";
    EXPECT_GE(reason->height(), reason->heightForWidth(reason->width()));

    sheet.linkField()->clear();
    EXPECT_TRUE(qvtest::waitUntil([&] { return dialog->height() == before; })) << "and shrinks back without it";
}

TEST_F(SheetTest, anAcceptedLinkWithoutAnIdentifierSaysNoVideoWasFound)
{
    const QString link = QStringLiteral("https://lookupsim.test/watch?v=clip");
    sheet.linkField()->setText(link);
    ASSERT_TRUE(sheet.downloadButton()->isEnabled());
    sheet.downloadButton()->click();
    EXPECT_EQ(lookups(), 0u);
    EXPECT_EQ(generator->lastErrorText(), Localization::string(QStringLiteral("Invalid_Preview_URL")).arg(link));
    EXPECT_TRUE(generator->isDisplayMenu());
}

// The real plug-in manager and pools, the lookup test plug-in and the simulator's media.
TEST(LinkDownloadSim, aPastedLinkBecomesADownloadedVideo)
{
    itemtest::ItemEnvironment env;
    auto alerts = qvtest::ScriptedAlerts::install();
    QVPluginManager manager { QStringLiteral(LOOKUP_TEST_PLUGINS_DIR) };
    ASSERT_TRUE(manager.getSiteList().contains(kSite));
    QVConversion conversion;
    // The manager lives on the stack, so the pointer gets a deleter that does nothing; destroying
    // the pointer must not delete the manager.
    QVMediaItem::setRequestRouter(std::shared_ptr<QVRequestRouter>(&manager, [](QVRequestRouter*) {}));
    QVMediaItem::setConversionQueue(
        [&conversion](const QVRequestPtr& r) { return conversion.addConversionRequestToThreadPool(r); });
    auto generator = std::make_shared<QVDynamicItemGenerator>(kSite);
    QVDynamicItemLookupInterface::setLookup(generator);
    qvsim::SiteSimulator sim;
    sim.serveDirectory(QStringLiteral("/media/"), qvtest::fixturesDir() + QStringLiteral("/media"));
    ASSERT_TRUE(sim.start());
    // Has to follow start(), which settles the simulator's address, and precede the click, because
    // the plug-in reads the variable while it answers the lookup.
    qputenv("QUORVEL_LOOKUP_SIM_URL", sim.baseUrl().toUtf8());
    QTemporaryDir folder;
    QWidget window;
    // An empty callback: this sheet has no library to ask, so nothing can be refused as already
    // held.
    QVPreviewURLDownloadSheet sheet(generator, {});
    sheet.setSupportListPath(writeSupportList(folder));

    sheet.downloadMediaItemFromPreviewURL(&window);
    sheet.linkField()->setText(kLink);
    sheet.downloadButton()->click();
    // Both conditions are needed: the command is also offered before a lookup begins, and the item
    // can reach its final state before the command is offered again.
    const bool downloaded = qvtest::waitUntil(
        [&] {
            const auto item = generator->currentItem();
            return item && item->state() == QVMediaItem::kDownloaded && generator->isDisplayMenu();
        },
        std::chrono::seconds(30));
    // The workers are stopped and the process-wide settings undone before the assertion, since a
    // failing ASSERT leaves the function at once and would skip them.
    manager.shutdown();
    conversion.shutdown();
    qunsetenv("QUORVEL_LOOKUP_SIM_URL");
    qvtest::ScriptedAlerts::uninstall();
    ASSERT_TRUE(downloaded) << generator->lastErrorText().toStdString();
    const auto item = generator->currentItem();
    EXPECT_EQ(item->itemID(), QStringLiteral("clip"));
    EXPECT_EQ(item->itemType(), QVMediaItem::kVideoItem);
    QFile file(item->filePath());
    QFile fixture(qvtest::fixturesDir() + QStringLiteral("/media/clip.mp4"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly) && fixture.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), fixture.readAll());
    // One request means the file was fetched once, with no second attempt hidden behind the
    // matching bytes.
    EXPECT_EQ(sim.requestsFor(QStringLiteral("/media/clip.mp4")).size(), 1);
    EXPECT_TRUE(alerts->shown.isEmpty());
}

} // namespace
