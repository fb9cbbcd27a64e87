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
    startAndWait(first, QVPlayList({ first, second }));
    QVControlBarOverlay* overlay = player.controlBarOverlay();
    auto* clock = new ManualBarTimer;
    overlay->setHideTimer(clock);
    overlay->setPointerLocator([](const QWidget* view) { return view->rect().center(); });
    QWidget* view = player.getDisplayView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(player.controlBarView()->isVisible());

    QMouseEvent move(QEvent::MouseMove, QPointF(100, 100), view->mapToGlobal(QPointF(100, 100)), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    finishSlide(overlay);
    ASSERT_TRUE(player.controlBarView()->isVisible());
    EXPECT_EQ(player.controlBarView()->parentWidget(), view);
    EXPECT_TRUE(player.headerView()->isVisible());
    EXPECT_EQ(player.headerTitle(), first->titleForDisplay());

    ASSERT_TRUE(player.nextButton()->isEnabled());
    player.nextButton()->click();
    EXPECT_TRUE(qvtest::waitUntil([&] { return shownId() == QStringLiteral("b"); }));

    clock->advance(QVControlBarOverlay::kHideDelayMs);
    finishSlide(overlay);
    EXPECT_FALSE(player.controlBarView()->isVisible());
}
