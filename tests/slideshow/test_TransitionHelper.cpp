/*
 * Checks, pixel by pixel, the frames painted between a source and a target image. A test calls
 * startTransition and then asks for the frame at a time in seconds or at a progress from 0 to 1;
 * easing turns the one into the other. The parameterised tests put every transition through the
 * same checks of its ends and its steady course. The others look at where a transition begins, the
 * dissolve's mixture, the easing curve and input that is refused or has to be fitted.
 */
#include "slideshow/QVTransitionHelper.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>

#include <cmath>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;

QImage solid(QRgb color, QSize size = QSize(kWidth, kHeight))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Frames with detail, so that a shifted or mirrored copy would not pass for the original.
QImage pattern(int seed)
{
    // Red follows x, green follows y and blue follows both, each cut to 0 to 255 by the mask. The
    // seed shifts all three: the first pixel is (40, 90, 7) for seed 1 and (80, 180, 14) for seed
    // 2. Red always differs between these two seeds, so the two frames have no equal pixel.
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(
                x, y, qRgb((x * 3 + seed * 40) & 255, (y * 5 + seed * 90) & 255, ((x ^ y) + seed * 7) & 255));
    }
    return image;
}

// Counts exact matches only, so a mixed colour belongs to neither image. The reference must be at
// least as large as the frame, and the frame must not be empty, since the count is divided by its
// area.
double fractionEqual(const QImage& frame, const QImage& reference)
{
    qint64 equal = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x)
            equal += frame.pixel(x, y) == reference.pixel(x, y) ? 1 : 0;
    }
    return double(equal) / (double(frame.width()) * frame.height());
}

// Used for failure messages. The number must lie from 0 to 4, the range of the table.
const char* nameOf(int transition)
{
    static const char* const names[] = { "ripple", "dissolve", "copy machine", "page curl", "swipe" };
    return names[transition];
}

class EveryTransition : public ::testing::TestWithParam<int> { };

TEST_P(EveryTransition, StartsAtTheSourceAndEndsAtTheTarget)
{
    const int n = GetParam();
    QVTransitionHelper helper(QSize(kWidth, kHeight));
    const QImage from = pattern(1);
    const QImage to = pattern(2);
    ASSERT_TRUE(helper.startTransition(n, from, to)) << nameOf(n);
    EXPECT_EQ(helper.transitionImageAtTime(0.0f), from) << nameOf(n);
    EXPECT_EQ(helper.transitionImageAtTime(1.0f), to) << nameOf(n);
    EXPECT_EQ(helper.frameAtProgress(0.0), from) << nameOf(n);
    EXPECT_EQ(helper.frameAtProgress(1.0), to) << nameOf(n);
    const QImage middle = helper.transitionImageAtTime(0.5f);
    EXPECT_EQ(middle.size(), from.size());
    // More than a tenth of the 57600 pixels must differ from each end, so a transition that merely
    // switches from one image to the other halfway would fail.
    EXPECT_LT(fractionEqual(middle, from), 0.9) << nameOf(n);
    EXPECT_LT(fractionEqual(middle, to), 0.9) << nameOf(n);
}

TEST_P(EveryTransition, TheTargetTakesOverSteadily)
{
    const int n = GetParam();
    QVTransitionHelper helper(QSize(kWidth, kHeight));
    const QImage from = solid(qRgb(200, 40, 30));
    const QImage to = solid(qRgb(20, 60, 210));
    ASSERT_TRUE(helper.startTransition(n, from, to));
    // For the dissolve the whole frame moves towards the target; measure the distance of one pixel's colour.
    double lastTarget = -1.0;
    // These start values lie outside what can be measured, so the first step passes whatever it
    // finds.
    double lastSource = 2.0;
    double lastBlue = -1.0;
    for (int step = 0; step <= 20; ++step) {
        const float t = float(step) / 20.0f;
        SCOPED_TRACE(testing::Message() << nameOf(n) << " at t=" << t);
        const QImage frame = helper.transitionImageAtTime(t);
        const double target = fractionEqual(frame, to);
        const double source = fractionEqual(frame, from);
        // A little slack for the few pixels a moving edge rounds one way or the other.
        EXPECT_GE(target, lastTarget - 0.002);
        EXPECT_LE(source, lastSource + 0.002);
        // Keeps the best value so far and not the last one, so that small steps backwards, each
        // within the slack, cannot add up unnoticed.
        lastTarget = std::max(lastTarget, target);
        lastSource = std::min(lastSource, source);
        // Between its ends a dissolve matches neither plain image, so the shares above say little
        // about it. Its blue has to climb from 30 to 210 without falling back.
        if (n == QVTransitionHelper::kDissolve) {
            const double blue = qBlue(frame.pixel(kWidth / 2, kHeight / 2));
            EXPECT_GE(blue, lastBlue);
            lastBlue = blue;
        }
    }
    EXPECT_DOUBLE_EQ(lastTarget, 1.0);
    EXPECT_DOUBLE_EQ(lastSource, 0.0);
}

// Range leaves out its upper bound, so the numbers run from 0 to kTransitionCount - 1. A further
// transition also needs a name in nameOf.
INSTANTIATE_TEST_SUITE_P(Transitions, EveryTransition, ::testing::Range(0, QVTransitionHelper::kTransitionCount));

// Halfway through, each transition has uncovered the target on its own side of the frame. A frame of the
// player's size, so that the ripple's ring (180 wide) leaves room for both.
TEST(TransitionHelper, EachTransitionUncoversItsOwnSideFirst)
{
    const QSize size(1280, 720);
    const int w = size.width();
    const int h = size.height();
    struct Row {
        int transition;
        QPoint target;
        QPoint source;
    };
    // The dissolve has no row, as it changes the whole frame at once. For the sideways ones the
    // points lie at x = 128 and x = 1152, far from the middle at 640; the ripple is measured at
    // the centre and in a corner.
    const Row rows[] = {
        { QVTransitionHelper::kRipple, { w / 2, h / 2 }, { 1, 1 } },
        { QVTransitionHelper::kCopyMachine, { w / 10, h / 2 }, { w * 9 / 10, h / 2 } },
        { QVTransitionHelper::kPageCurl, { w / 10, h / 2 }, { w * 9 / 10, h / 2 } },
        { QVTransitionHelper::kSwipe, { w * 9 / 10, h / 2 }, { w / 10, h / 2 } },
    };
    const QRgb from = qRgb(250, 250, 0);
    const QRgb to = qRgb(0, 0, 250);
    for (const Row& row : rows) {
        SCOPED_TRACE(nameOf(row.transition));
        QVTransitionHelper helper(size);
        ASSERT_TRUE(helper.startTransition(row.transition, solid(from, size), solid(to, size)));
        const QImage frame = helper.transitionImageAtTime(0.5f);
        EXPECT_EQ(frame.pixel(row.target), to);
        EXPECT_EQ(frame.pixel(row.source), from);
    }
}

TEST(TransitionHelper, DissolveHalfwayIsTheAverage)
{
    QVTransitionHelper helper(QSize(kWidth, kHeight));
    ASSERT_TRUE(
        helper.startTransition(QVTransitionHelper::kDissolve, solid(qRgb(200, 0, 100)), solid(qRgb(0, 200, 100))));
    // Red and green meet at (200 + 0) / 2 = 100, give or take one for rounding. Blue is 100 in
    // both images and must not change at all.
    const QColor c = QColor::fromRgb(helper.transitionImageAtTime(0.5f).pixel(10, 10));
    EXPECT_NEAR(c.red(), 100, 1);
    EXPECT_NEAR(c.green(), 100, 1);
    EXPECT_EQ(c.blue(), 100);
}

TEST(TransitionHelper, TimeEasesInAndOutOverOneSecond)
{
    struct Row {
        float seconds;
        float progress;
    };
    // The values lie on (1 - cos(pi * t)) / 2: at 0.25 this is (1 - 0.7071068) / 2 = 0.1464466,
    // and at 0.75 it is the rest up to 1.
    const Row rows[] = { { 0.0f, 0.0f }, { 0.25f, 0.1464466f }, { 0.5f, 0.5f }, { 0.75f, 0.8535534f }, { 1.0f, 1.0f } };
    for (const Row& row : rows)
        EXPECT_NEAR(QVTransitionHelper::progressAtTime(row.seconds), row.progress, 1e-6) << row.seconds;
    // Five points alone would not show a dip between them, so the curve is also walked in steps of
    // 0.01.
    float last = -1.0f;
    for (int k = 0; k <= 100; ++k) {
        const float p = QVTransitionHelper::progressAtTime(float(k) / 100.0f);
        EXPECT_GE(p, last);
        last = p;
    }
}

TEST(TransitionHelper, AnUnknownNumberStartsNothing)
{
    QVTransitionHelper helper(QSize(kWidth, kHeight));
    // -1 and 5 are the nearest numbers outside the known range. A refused start leaves the helper
    // idle, and asking it for a frame gives a null image.
    for (int n : { -1, 5, 42 }) {
        EXPECT_FALSE(helper.startTransition(n, solid(qRgb(1, 2, 3)), solid(qRgb(4, 5, 6)))) << n;
        EXPECT_FALSE(helper.isRunning());
        EXPECT_TRUE(helper.transitionImageAtTime(0.5f).isNull());
    }
}

TEST(TransitionHelper, ATargetOfAnotherSizeIsFittedToTheSource)
{
    QVTransitionHelper helper(QSize(kWidth, kHeight));
    // Only sizes are compared below, so the small target needs no colour.
    ASSERT_TRUE(
        helper.startTransition(QVTransitionHelper::kSwipe, solid(qRgb(9, 9, 9)), QImage(20, 20, QImage::Format_RGB32)));
    // At one second the frame is the target itself, so its size shows that 20 by 20 was brought to
    // 320 by 180.
    EXPECT_EQ(helper.transitionImageAtTime(1.0f).size(), QSize(kWidth, kHeight));
    helper.stopTransition();
    EXPECT_FALSE(helper.isRunning());
}

} // namespace
