// The preview window on the real web engine: a page of the loopback site simulator loads into the web view, which
// then shows, and the page's title reads back. One page load, so the engine's start is the cost.
//
// QUORVEL_WEBPREVIEW_SHOT=<file.png> also saves a picture of the window once the page's picture has arrived.

#include "support/TestUtil.h"

#include "core/QVVideoItem.h"
#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/ClipwellSite.h"
#include "tools/sitesim/sites/PreviewSite.h"
#include "views/WebPreview/QVPreviewHandlr.h"
#include "views/WebPreview/QVWebView.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(WebPreviewEngine, aSitePageLoadsIntoTheWebViewAndItsTitleReadsBack)
{
    qvsim::SiteSimulator sim;
    qvsim::PreviewSite::install(sim);
    qvsim::ClipwellSite(1).install(sim, qvtest::fixturesDir() + QStringLiteral("/media"));
    ASSERT_TRUE(sim.start());

    auto item = std::make_shared<QVVideoItem>();
    item->setItemID(QStringLiteral("clip"));
    item->setTitle(QStringLiteral("A clip"));
    item->setSiteKey(QStringLiteral("www.clipwell.test"));
    item->setPreviewURL(sim.url(QStringLiteral("/preview/clip")).toString());

    QVPreviewHandlr handler;
    handler.showPreviewForItem(item);
    EXPECT_EQ(handler.previewWindow()->windowTitle(), QStringLiteral("www.clipwell.test-A clip"));
    const QString title = qvsim::PreviewSite::pageTitle(QStringLiteral("clip"));
    ASSERT_TRUE(qvtest::waitUntil(
        [&] { return handler.isWebViewShown() && handler.previewView()->title() == title; }, std::chrono::seconds(60)))
        << handler.loadingText().toStdString() << " / " << handler.previewView()->title().toStdString();
    EXPECT_EQ(sim.requestsFor(QStringLiteral("/preview/clip")).size(), 1);

    if (const QString shot = qEnvironmentVariable("QUORVEL_WEBPREVIEW_SHOT"); !shot.isEmpty()) {
        // The page and its picture (the site's thumbnail, colour bars) are painted a moment after they arrive.
        const QPoint onPage(700, 300);
        const QPoint insidePicture(294, 150);
        QImage picture;
        EXPECT_TRUE(qvtest::waitUntil([&] {
            picture = handler.previewWindow()->grab().toImage();
            return picture.pixelColor(onPage) == QColor(0x1d, 0x1f, 0x24)
                && picture.pixelColor(insidePicture).hsvSaturation() > 80;
        }));
        EXPECT_TRUE(picture.save(shot));
    }
    handler.previewWindow()->close();
}

} // namespace
