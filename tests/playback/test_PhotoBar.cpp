/*
 * Follows the control bar and header of the photo player from the first mouse movement to the
 * automatic hiding. Time is in the test's hands: a manual clock replaces the hide timer and
 * running slides are moved straight to their end. The main concern is the header, which must fit
 * each photo's title, both at rest and when the photo changes during a slide.
 */
#include "ManualBarTimer.h"
#include "PhotoTestKit.h"
#include "support/TestUtil.h"

#include "playback/Shared/QVControlBarOverlay.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QToolButton>

using namespace phototest;

namespace {
// Setting a running animation to its total duration finishes it, so no real time has to pass.
// Without a slide this does nothing.
void finishSlide(QVControlBarOverlay* overlay)
{
    if (QAbstractAnimation* slide = overlay->slideAnimation())
        slide->setCurrentTime(slide->totalDuration());
}
} // namespace

TEST_F(PhotoPlayerTest, ThePhotoBarSlidesInOnMovementAndItsButtonsStepThroughThePhotos)
{
    const auto first = photo(QStringLiteral("a"));
    const auto second = photo(QStringLiteral("b"));
    // Longer than the first: the header must grow to show it whole.
    second->setTitle(QStringLiteral("Sunset over the bay, the long way round the harbour"));
    startAndWait(first, QVPlayList({ first, second }));
    QVControlBarOverlay* overlay = player.controlBarOverlay();
    auto* clock = new ManualBarTimer;
    overlay->setHideTimer(clock);
    // The overlay is told that the pointer rests in the middle of the view, so the real mouse of
    // the machine has no influence.
    overlay->setPointerLocator([](const QWidget* view) { return view->rect().center(); });
    QWidget* view = player.getDisplayView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(player.controlBarView()->isVisible());

    // No button is held: movement alone must bring the bar in. The same event is sent again later.
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 100), view->mapToGlobal(QPointF(100, 100)), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    finishSlide(overlay);
    ASSERT_TRUE(player.controlBarView()->isVisible());
    EXPECT_EQ(player.controlBarView()->parentWidget(), view);
    EXPECT_TRUE(player.headerView()->isVisible());
    EXPECT_EQ(player.headerTitle(), first->titleForDisplay());

    // Header sizes for the first title, resting and sliding in again on the next movement.
    QWidget* header = player.headerView();
    const auto showsItsTextsWhole = [&] {
        // The header is as wide as its texts ask for, but never wider than the view.
        EXPECT_EQ(header->width(), std::min(header->sizeHint().width(), view->width()));
        // QRect::center() rounds to whole pixels: 300 wide at x 250 in a view of 800 gives 399
        // instead of 400, hence the tolerance of 1.
        EXPECT_NEAR(header->geometry().center().x(), view->width() / 2.0, 1.0);
    };
    showsItsTextsWhole();
    const int firstWidth = header->width();

    ASSERT_TRUE(player.nextButton()->isEnabled());
    player.nextButton()->click();
    EXPECT_TRUE(qvtest::waitUntil([&] { return shownId() == QStringLiteral("b"); }));
    EXPECT_EQ(player.headerTitle(), second->titleForDisplay());
    EXPECT_GT(header->width(), firstWidth);
    showsItsTextsWhole();

    // Back to the short title while the header is still sliding in: the slide ends at the short title's size.
    overlay->removeAnimationWindow();
    QCoreApplication::sendEvent(view, &move);
    ASSERT_TRUE(overlay->isAnimating());
    player.previousButton()->click();
    EXPECT_TRUE(qvtest::waitUntil([&] { return shownId() == QStringLiteral("a"); }));
    finishSlide(overlay);
    // An end size fixed when the slide began would still be that of the long title.
    EXPECT_EQ(header->width(), firstWidth);
    showsItsTextsWhole();

    // Exactly the full delay since the last movement is enough to start the slide out, which is
    // then finished by hand.
    clock->advance(QVControlBarOverlay::kHideDelayMs);
    finishSlide(overlay);
    EXPECT_FALSE(player.controlBarView()->isVisible());
}
