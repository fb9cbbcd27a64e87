// The cover flow over a real photo listing: the Imbrook plug-in fetches the simulator's feed, the photos are
// shown as covers above a list, and the covers near the selection fetch their thumbnails through the thumbnail
// pool, each arrival redrawing its cover.
#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"
#include "core/contract/QVPluginContract.h"
#include "platform/UserDefaults.h"
#include "support/FakeContentPane.h"
#include "support/PluginTestHarness.h"
#include "support/SiteViewTest.h"
#include "support/TestUtil.h"
#include "tools/sitesim/sites/ImbrookSite.h"
#include "views/CoverFlow/QVCoverFlowController.h"
#include "views/CoverFlow/QVCoverFlowSplitView.h"
#include "views/CoverFlow/QVIKFlowView.h"
#include "views/QVViewType.h"

#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

namespace C = QVContract;
using qvsim::ImbrookSite;

const QString kSiteId = QStringLiteral("http://www.imbrook.example");
const QString kListingKey = QStringLiteral("Aggregate1");

// The share of the rectangle's pixels that are strongly coloured (the placeholder is grey).
double colourfulShare(const QImage& image, const QRect& rect)
{
    // Every second pixel of every second row is read, about a quarter of the rectangle, which is
    // enough for a share and keeps repeated calls quick.
    int colourful = 0;
    int all = 0;
    for (int y = rect.top(); y <= rect.bottom(); y += 2) {
        for (int x = rect.left(); x <= rect.right(); x += 2) {
            // A cover may reach past the grabbed image. Such points are left out of both counts,
            // so they do not lower the share.
            if (!image.rect().contains(x, y))
                continue;
            ++all;
            // Saturation runs from 0 to 255 and is 0 for pure grey, so a limit of 80 leaves room
            // for slightly tinted greys.
            colourful += image.pixelColor(x, y).hsvSaturation() > 80 ? 1 : 0;
        }
    }
    // A rectangle wholly outside the image has no samples and counts as colourless, which avoids a
    // division by zero.
    return all == 0 ? 0.0 : double(colourful) / all;
}

class CoverFlowSiteListing : public qvtest::SiteViewTest<ImbrookSite> {
protected:
    CoverFlowSiteListing()
        : SiteViewTest(kSiteId)
    {
    }

    static void SetUpTestSuite() { startSite(new ImbrookSite()); }

    void SetUp() override
    {
        ASSERT_NE(sManager->pluginForSite(kSiteId), nullptr) << "Imbrook.plugin was not loaded";
        // The feed's address is known only once the simulator runs, so it is written here, before
        // the test makes its first request.
        UserDefaults::standardUserDefaults().setValue(
            QStringLiteral("ImbrookServer"), ImbrookSite::feedBase(*sSimulator));
        routeItemRequests();
    }
};

// With cover 6 selected, the covers from five before it to five after it must load, while the
// first and the last item must not even be asked for.
TEST_F(CoverFlowSiteListing, CoversNearTheSelectionShowTheirFetchedThumbnails)
{
    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 50 } });
    ASSERT_TRUE(runToEnd(request, 1));
    const QVariantList answer = lastCall().data.toList();
    // With 20 items or more, the last index is at least 19, well clear of the covers 1 to 11 that
    // are expected to load.
    ASSERT_GE(answer.size(), 20);

    // Declared before the window on purpose: the controller works on this pane and is a child of
    // the window, and locals are destroyed in reverse order, so the pane outlives it.
    FakeContentPane pane;
    pane.mState.viewType = QVViewType::kListAndCoverFlowView;
    auto listing = std::make_shared<QVAggregate>();
    listing->setAggregateType(QVAggregate::kSiteListingAggregate);
    listing->setAggregateKey(kListingKey);
    listing->setAggregateName(QStringLiteral("Imbrook"));
    pane.mAggregate = listing;

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* controller = new QVCoverFlowController(pane, &window);
    auto* split = new QVCoverFlowSplitView(*controller, &window);
    layout->addWidget(split);
    auto* list = new QListWidget;
    for (const QVariant& entry : answer) {
        auto item = std::make_shared<QVMediaItem>();
        item->setFieldsFromSiteInfo(entry.toMap(), QVMediaItem::kPhotoItem, kListingKey, kSiteId);
        // The pane's items and the list's rows are filled in step, so row i of the list stands for
        // item i of the flow.
        pane.mItems << item;
        list->addItem(item->titleForDisplay());
    }
    split->setListView(list);
    window.resize(1100, 640);
    split->setSizes({ 400, 240 });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Comes after the items are in the pane, so the controller meets a filled collection and picks
    // the flow page over the message page.
    controller->setAggregate(listing);
    ASSERT_EQ(controller->currentPage(), QVCoverFlowController::kFlowPage);

    // The selection is made in the list and reaches the flow through the split view, as a user's
    // click would.
    list->setCurrentRow(6);
    QVIKFlowView* flow = controller->getCoverFlowView();
    ASSERT_TRUE(qvtest::waitUntil([&] { return !flow->isMoving() && flow->selectedIndex() == 6; }));
    flow->repaint();

    const auto near = [&] {
        int loaded = 0;
        // Covers 6 - 5 = 1 to 6 + 5 = 11, eleven items in all.
        for (int i = 1; i <= 11; ++i)
            loaded += pane.mItems[i]->isActualThumbnailImage() ? 1 : 0;
        return loaded;
    };
    // The message is worked out only on failure, so it gives the number reached when the wait ran
    // out.
    ASSERT_TRUE(qvtest::waitUntil([&] { return near() == 11; })) << near() << " of 11 thumbnails arrived";
    // Item 0 is six places from the selection, the first one outside the range on that side.
    // Neither a finished nor a running fetch is allowed.
    EXPECT_FALSE(pane.mItems[0]->isActualThumbnailImage() || pane.mItems[0]->getthumbnailFetchingSate());
    EXPECT_FALSE(pane.mItems.last()->isActualThumbnailImage() || pane.mItems.last()->getthumbnailFetchingSate());

    if (const QString out = qEnvironmentVariable("QUORVEL_COVERFLOW_SCREENSHOT"); !out.isEmpty())
        window.grab().save(out);

    // Every arrival redrew its cover: the middle one shows its (colourful) photo, not the grey placeholder.
    const qreal size = flow->coverSize();
    // The thumbnail's own proportions are fitted into the square cover size: a 160 by 120 picture
    // in a size of 200 gives 200 by 150. This must come after the thumbnails have arrived, since
    // the placeholder may have another shape.
    const QSizeF coverSize = QSizeF(pane.mItems[6]->thumbnailImage().size()).scaled(size, size, Qt::KeepAspectRatio);
    // Drawn in by 4 on each side, so that soft edges and the background around the cover stay out
    // of the count.
    const QRect cover = flow->coverGeometry(6, coverSize).polygon.boundingRect().toRect().adjusted(4, 4, -4, -4);
    // The flow is grabbed anew on each try, because a cover may be repainted later than its item
    // receives the thumbnail.
    ASSERT_TRUE(qvtest::waitUntil([&] { return colourfulShare(flow->grab().toImage(), cover) > 0.5; }))
        << colourfulShare(flow->grab().toImage(), cover);
}

} // namespace
