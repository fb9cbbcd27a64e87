/*
 * Drives the control buttons and sliders with simulated mouse events and checks what they ask of
 * their delegate. The recording delegate takes the player's place: it answers questions from plain
 * flags and writes down requests in order. A button turns a short press into a click and a long
 * one into rising fast levels, while the position slider pauses a playing movie during a drag. The
 * delegate has to be set before the first event, and it is declared before the control so that it
 * outlives it.
 */
#include "support/TestUtil.h"

#include "playback/MovieBar/QVPlayControlButton.h"
#include "playback/MovieBar/QVPlayControlDelegate.h"
#include "playback/MovieBar/QVPlayerPictures.h"
#include "playback/MovieBar/QVSlider.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Records what the slider and the buttons ask, in order.
class RecordingDelegate : public QVPlayControlDelegate {
public:
    // Answers from the flag that setPlayState writes, so a slider that pauses the movie also reads
    // the pause back.
    bool getPlayState() const override { return playing; }
    void setPlayState(bool state) override
    {
        playing = state;
        // The bool is written as a number, so a pause is recorded as setPlayState:0.
        calls << QStringLiteral("setPlayState:%1").arg(state);
    }
    void setPlayPauseImage() override { calls << QStringLiteral("setPlayPauseImage"); }
    void playFromCurrentPosition() override { calls << QStringLiteral("playFromCurrentPosition"); }
    // Levels are kept apart from calls, so calls can be compared with an exact list however many
    // ticks a hold lasted.
    void fastForward(int level) override { forwardLevels << level; }
    void fastRewind(int level) override { rewindLevels << level; }
    void playWithNormalRate() override { calls << QStringLiteral("playWithNormalRate"); }
    bool isMovieDone() const override { return done; }
    bool isMovieStarted() const override { return started; }
    void onForwardBtnClk() override { calls << QStringLiteral("forwardClick"); }
    void onRewindBtnClk() override { calls << QStringLiteral("rewindClick"); }

    bool playing = true;
    // The end and the start of the movie are separate flags, because a released forward button
    // depends on the first and a released rewind button on the second.
    bool done = false;
    bool started = false;
    QStringList calls;
    QList<int> forwardLevels;
    QList<int> rewindLevels;
};

// Short enough that five ticks take about 150 ms instead of five full hold intervals.
constexpr int kShortHoldMs = 30;

} // namespace

TEST(PlayControlButton, AShortClickIsOneClickAndNoFastLevel)
{
    for (const int tag : { QVPlayControlButton::kForwardTag, QVPlayControlButton::kRewindTag }) {
        RecordingDelegate delegate;
        QVPlayControlButton button(tag);
        button.setDelegate(&delegate);
        button.resize(24, 24);
        // The release follows at once, before the hold timer can tick, so the press counts as a
        // click.
        QTest::mousePress(&button, Qt::LeftButton);
        EXPECT_TRUE(button.isDown());
        QTest::mouseRelease(&button, Qt::LeftButton);
        EXPECT_FALSE(button.isDown());
        EXPECT_EQ(delegate.calls,
            QStringList { tag == QVPlayControlButton::kForwardTag ? QStringLiteral("forwardClick")
                                                                  : QStringLiteral("rewindClick") });
        EXPECT_TRUE(delegate.forwardLevels.isEmpty());
        EXPECT_TRUE(delegate.rewindLevels.isEmpty());
        EXPECT_FALSE(button.isHoldTimerRunning());
    }
}

TEST(PlayControlButton, HoldingRaisesTheLevelToThreeAndTheReleaseReturnsToNormal)
{
    RecordingDelegate delegate;
    QVPlayControlButton button(QVPlayControlButton::kForwardTag);
    button.setDelegate(&delegate);
    button.setHoldInterval(kShortHoldMs);
    button.resize(24, 24);
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_TRUE(delegate.forwardLevels.isEmpty()); // the first level comes one interval after the press
    // The timer may tick more than five times before the release, so only the first five levels
    // are compared below.
    ASSERT_TRUE(qvtest::waitUntil([&] { return delegate.forwardLevels.size() >= 5; }));
    QTest::mouseRelease(&button, Qt::LeftButton);
    // The level rises by one for each tick and stays at 3.
    EXPECT_EQ(delegate.forwardLevels.mid(0, 5), (QList<int> { 1, 2, 3, 3, 3 }));
    // Once a level was reached, the release asks for the normal rate and no longer counts as a
    // click.
    EXPECT_EQ(delegate.calls, QStringList { QStringLiteral("playWithNormalRate") });
    EXPECT_FALSE(button.isFastForwarded());
    EXPECT_FALSE(button.isHoldTimerRunning());
}

TEST(PlayControlButton, ReleasingAfterTheEndOrAtTheStartCountsAsAClick)
{
    struct Row {
        int tag;
        bool done;
        bool started;
        QString expected;
    };
    // Forward looks at done and rewind at started. The last row has done set, yet rewind ignores
    // it and returns to the normal rate.
    const Row rows[] = {
        { QVPlayControlButton::kForwardTag, true, false, QStringLiteral("forwardClick") },
        { QVPlayControlButton::kForwardTag, false, false, QStringLiteral("playWithNormalRate") },
        { QVPlayControlButton::kRewindTag, false, true, QStringLiteral("rewindClick") },
        { QVPlayControlButton::kRewindTag, true, false, QStringLiteral("playWithNormalRate") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected.toStdString());
        RecordingDelegate delegate;
        delegate.done = row.done;
        delegate.started = row.started;
        QVPlayControlButton button(row.tag);
        button.setDelegate(&delegate);
        button.resize(24, 24);
        QTest::mousePress(&button, Qt::LeftButton);
        // Calling the fast step directly puts the button in the held state without waiting for its
        // timer.
        if (row.tag == QVPlayControlButton::kForwardTag)
            button.fastForward();
        else
            button.fastRewind();
        QTest::mouseRelease(&button, Qt::LeftButton);
        EXPECT_EQ(delegate.calls, QStringList { row.expected });
    }
}

TEST(PlayerSlider, DraggingThePositionOfAPlayingMoviePausesItUntilTheRelease)
{
    RecordingDelegate delegate;
    QVSlider slider(QVSlider::kPositionTag);
    slider.setDelegate(&delegate);
    slider.settingImageToSliderCellImageforKnob(QImage(), QVPlayerPictures::picture(QVPlayerPictures::kPlayerSroll));
    slider.resize(220, 25);
    slider.setRange(0, 100);
    QSignalSpy actions(&slider, &QVSlider::sliderAction);
    // On a slider 220 wide with a range of 100, x = 160 is about 73 and x = 60 about 27. The
    // limits 60 and 40 leave room for the width of the knob.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(160, 12));
    EXPECT_FALSE(delegate.playing);
    EXPECT_EQ(delegate.calls, (QStringList { QStringLiteral("setPlayState:0"), QStringLiteral("setPlayPauseImage") }));
    EXPECT_GT(slider.doubleValue(), 60);
    QTest::mouseMove(&slider, QPoint(60, 12));
    EXPECT_LT(slider.doubleValue(), 40);
    // Forgets the calls of the press, so that the list below holds only what the release asks.
    delegate.calls.clear();
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(60, 12));
    // The order counts: playback is placed at the new position before the play state and the
    // picture return.
    EXPECT_EQ(delegate.calls,
        (QStringList { QStringLiteral("playFromCurrentPosition"), QStringLiteral("setPlayState:1"),
            QStringLiteral("setPlayPauseImage") }));
    EXPECT_GE(actions.count(), 2);
}

TEST(PlayerSlider, TheVolumeSliderNeverTouchesThePlayState)
{
    RecordingDelegate delegate;
    QVSlider slider(QVSlider::kVolumeTag);
    slider.setDelegate(&delegate);
    slider.resize(90, 30);
    // Here the pointer ends at 70 of 90, about 1.01 on this scale, which is above the 0.9 checked
    // below.
    slider.setRange(0, 1.3);
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(80, 15));
    QTest::mouseMove(&slider, QPoint(70, 15));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(70, 15));
    EXPECT_TRUE(delegate.calls.isEmpty());
    EXPECT_TRUE(delegate.playing);
    EXPECT_GT(slider.doubleValue(), 0.9);
}

TEST(PlayerSlider, AClickOnTheKnobOfAPausedSliderKeepsItsValue)
{
    RecordingDelegate delegate;
    // With the movie already paused, a press has nothing to pause and a release nothing to resume,
    // so calls must stay empty.
    delegate.playing = false;
    QVSlider slider(QVSlider::kPositionTag);
    slider.setDelegate(&delegate);
    slider.resize(220, 25);
    slider.setRange(0, 100);
    slider.setDoubleValue(50);
    QSignalSpy actions(&slider, &QVSlider::sliderAction);
    const QPoint knob = slider.knobRect().center().toPoint();
    // The press is 2 points off the centre but still on the knob. If the knob jumped to the
    // pointer, the value would move by about 1 from 50.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(knob.x() + 2, 12));
    EXPECT_DOUBLE_EQ(slider.doubleValue(), 50);
    EXPECT_EQ(actions.count(), 0);
    EXPECT_TRUE(delegate.calls.isEmpty());
}

TEST(PlayerSlider, ValuesStayInTheRangeAndItDraws)
{
    QVSlider slider(QVSlider::kVolumeTag);
    slider.settingImageToSliderCellImageforKnob(QVPlayerPictures::picture(QVPlayerPictures::kVolumeTrack),
        QVPlayerPictures::picture(QVPlayerPictures::kVolumeController));
    slider.resize(90, 30);
    slider.setRange(0, 1.3);
    // Values outside the range are pulled to the nearer end: 2.0 becomes 1.3 and -1 becomes 0.
    slider.setDoubleValue(2.0);
    EXPECT_DOUBLE_EQ(slider.doubleValue(), 1.3);
    slider.setDoubleValue(-1);
    EXPECT_DOUBLE_EQ(slider.doubleValue(), 0.0);
    // Grabbing renders the widget, so the drawing code runs although no window is shown.
    EXPECT_FALSE(slider.grab().isNull());
    slider.setRange(0, 0.5);
    EXPECT_DOUBLE_EQ(slider.maxValue(), 0.5);
}
