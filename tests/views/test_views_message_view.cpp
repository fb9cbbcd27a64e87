// The black message view the cover flow shows in its place: where a message goes, and the switch between the
// message and the loading picture.
#include "support/TestUtil.h"
#include "views/CoverFlow/QVMessageView.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One view size and one text size with the rectangle and the two flags expected for them. A case
// sets at most one flag: a wrapped text keeps several lines, an elided one is cut to a single
// line.
struct LayoutCase {
    const char* name;
    QSizeF view;
    QSizeF text;
    QRectF rect;
    bool wrapped;
    bool elided;
};

TEST(MessageViewLayout, PlacesTheTextByItsWidthAndTheViewsHeight)
{
    // The first rectangle is plain centring: (400 - 100) / 2 = 150 and (300 - 30) / 2 = 135. Both
    // long texts get 60 free on either side, which leaves 280 of 400, and the wrapped one runs
    // from 130 down to the bottom edge at 300.
    const LayoutCase cases[] = {
        { "short text is centred on one line", { 400, 300 }, { 100, 30 }, { 150, 135, 100, 30 }, false, false },
        { "text wider than the inset width wraps a little above the middle", { 400, 300 }, { 370, 30 },
            { 60, 130, 280, 170 }, true, false },
        { "a low view centres a text that fits", { 400, 40 }, { 100, 30 }, { 150, 5, 100, 30 }, false, false },
        { "a low view cuts a long text to one line", { 400, 40 }, { 500, 30 }, { 60, 0, 280, 40 }, false, true },
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QVMessageView::TextLayout layout = QVMessageView::layoutForText(c.view, c.text);
        EXPECT_EQ(layout.rect, c.rect);
        EXPECT_EQ(layout.wrapped, c.wrapped);
        EXPECT_EQ(layout.elided, c.elided);
    }
}

TEST(MessageViewLayout, CentresSizesInRectangles)
{
    // The rectangle's origin counts: 10 + (100 - 40) / 2 = 40 and 10 + (60 - 20) / 2 = 30.
    EXPECT_EQ(QVMessageView::drawStringOfSizeCenteredIn({ 40, 20 }, { 10, 10, 100, 60 }), QPointF(40, 30));
    EXPECT_EQ(QVMessageView::rectCenteredInRectWithSize({ 0, 0, 400, 300 }, { 32, 32 }), QRectF(184, 134, 32, 32));
}

// The brightest grey in a band across the view's middle, and whether the corners stay black.
struct Shot {
    int brightestInMiddle = 0;
    bool blackCorners = false;
};

Shot look(QVMessageView& view)
{
    // In RGB32 a pixel reads back with full alpha, which is what the comparisons with qRgb below
    // need.
    const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    Shot shot;
    // In a view 300 high the band covers rows 135 to 164, inside the 32 rows that the centred
    // loading picture takes up from 134.
    for (int y = image.height() / 2 - 15; y < image.height() / 2 + 15; ++y) {
        for (int x = 0; x < image.width(); ++x)
            shot.brightestInMiddle = std::max(shot.brightestInMiddle, qGray(image.pixel(x, y)));
    }
    shot.blackCorners
        = image.pixel(1, 1) == qRgb(0, 0, 0) && image.pixel(image.width() - 2, image.height() - 2) == qRgb(0, 0, 0);
    // Pictures are saved only when the variable is set. The name depends on the mode alone, so a
    // later shot in the same mode replaces the earlier file.
    if (const QString dir = qEnvironmentVariable("QUORVEL_GRAB_DIR"); !dir.isEmpty())
        image.save(dir + QStringLiteral("/message-view-")
            + (view.displayMsg() ? QStringLiteral("text") : QStringLiteral("loading")) + QStringLiteral(".png"));
    return shot;
}

TEST(MessageView, ShowsTheMessageOrTheCentredLoadingPicture)
{
    QVMessageView view;
    view.resize(400, 300);
    view.setMessageStringTo(QStringLiteral("No items in this collection."));
    view.show();
    // isVisible() on the picture is true only while its parent window is shown too, so the checks
    // below need the window up first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.messageString(), QStringLiteral("No items in this collection."));

    Shot text = look(view);
    EXPECT_TRUE(text.blackCorners);
    EXPECT_FALSE(view.imageView()->isVisible());
    // White at a fifth of full strength over black.
    EXPECT_GT(text.brightestInMiddle, 30);
    // A fifth of 255 is 51, which the bounds 30 and 70 enclose.
    EXPECT_LT(text.brightestInMiddle, 70);

    view.setDisplayMsg(false);
    EXPECT_TRUE(view.imageView()->isVisible());
    EXPECT_EQ(view.imageView()->geometry(), QRect(184, 134, 32, 32));
    const Shot loading = look(view);
    EXPECT_TRUE(loading.blackCorners);
    EXPECT_GT(loading.brightestInMiddle, 70) << "the loading picture is drawn, not the dim text";

    view.resize(600, 200);
    // (600 - 32) / 2 = 284 and (200 - 32) / 2 = 84.
    EXPECT_EQ(view.imageView()->geometry(), QRect(284, 84, 32, 32)) << "stays centred when the view changes size";

    view.setDisplayMsg(true);
    EXPECT_FALSE(view.imageView()->isVisible());
    text = look(view);
    EXPECT_LT(text.brightestInMiddle, 70);
}

} // namespace
