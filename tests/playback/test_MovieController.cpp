/*
 * Tests the movie controller against a fake engine whose clock moves when a test says so, which
 * makes positions, ends and rates exact without decoding anything. MovieFixture supplies engine,
 * controller, host and settings; play() loads an item in a chosen mode, after which tests press
 * buttons, move sliders or post notifications and compare controller, engine and host. Because the
 * fake clock does not run by itself, tests often refresh the time labels and the slider by hand
 * after moving it. The display mode matters throughout: the end of a movie or its deletion has a
 * different outcome in the separate window than in the main window or full screen.
 */
#include "MovieTestFixture.h"
#include "support/TestUtil.h"

#include "core/QVAggregate.h"
#include "core/QVAppStatus.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "playback/Handler/QVPlaybackDefaults.h"
#include "playback/Movie/QVMovieMessage.h"
#include "playback/Movie/QVMovieTimeText.h"
#include "playback/Movie/QVQTMovieView.h"
#include "playback/Movie/QtMovieEngine.h"
#include "playback/MovieBar/QVPlayControlButton.h"
#include "playback/MovieBar/QVPlayerPictures.h"
#include "playback/MovieBar/QVSlider.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QSignalSpy>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace {
// In milliseconds, the unit of the engine's durations and positions; 5,400,000 in all.
constexpr qint64 kNinetyMinutes = qint64 { 90 } * 60 * 1000;
constexpr int kMain = QVPlayController::kModeMainWindow;
constexpr int kFull = QVPlayController::kModeFullScreen;
constexpr int kSeparate = QVPlayController::kModeSeparateWindow;
} // namespace

TEST(MovieTimeText, LabelsKeepTwoDigitFieldsAndShowHoursOnlyWhenThereAreSome)
{
    // Milliseconds are cut off, not rounded: 999 still reads 00:00. 3,787,500 ms is 3787 whole
    // seconds, or 1 hour, 3 minutes and 7 seconds. Hours appear from 3,600,000 ms on, and a
    // negative time reads as zero.
    const std::pair<qint64, const char*> rows[] = {
        { 0, "00:00" },
        { 999, "00:00" },
        { 59'999, "00:59" },
        { 187'000, "03:07" },
        { 3'599'000, "59:59" },
        { 3'600'000, "01:00:00" },
        { 3'787'500, "01:03:07" },
        { kNinetyMinutes, "01:30:00" },
        { 86'400'000 + 61'000, "01:01" }, // days are dropped
        { -5, "00:00" },
    };
    for (const auto& [ms, text] : rows)
        EXPECT_EQ(QVMovieTimeText::labelText(ms), QString::fromLatin1(text)) << ms;
    EXPECT_EQ(QVMovieTimeText::remainingText(kNinetyMinutes, 0), QStringLiteral("-01:30:00"));
    // 187 - 60 = 127 seconds left, shown as 2 minutes 7 with a leading minus.
    EXPECT_EQ(QVMovieTimeText::remainingText(187'000, 60'000), QStringLiteral("-02:07"));
    // Cut off as well: 900 ms short of the next second still counts as 3787. The line below drops
    // a full day and keeps the 2 seconds beyond it.
    EXPECT_EQ(QVMovieTimeText::wholeSeconds(3'787'900), 3787);
    EXPECT_EQ(QVMovieTimeText::wholeSeconds(86'400'000 + 2'000), 2);
}

TEST(MovieController, LoadingSetsTheLabelsTheSliderRangeAndHalfTheVolume)
{
    MovieFixture f(kNinetyMinutes);
    const auto movie = f.item(QStringLiteral("long"));
    ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), kMain));
    QVMovieController& c = *f.controller;
    EXPECT_EQ(c.getState(), QVPlayController::kStatePlaying);
    EXPECT_TRUE(c.getPlayState());
    EXPECT_TRUE(f.engine->isPlaying());
    EXPECT_EQ(c.elapsedText(), QStringLiteral("00:00"));
    EXPECT_EQ(c.remainingText(), QStringLiteral("-01:30:00")); // at the start, the whole duration
    // The position slider counts whole seconds: 90 x 60 = 5400.
    EXPECT_EQ(c.positionSlider()->maxValue(), 5400);
    // Half of the volume slider's range, which ends at 1.3, not at 1.
    EXPECT_FLOAT_EQ(c.getMovieVolume(), 0.65f);
    EXPECT_FLOAT_EQ(f.engine->volume(), 0.65f);
    EXPECT_DOUBLE_EQ(c.volumeSlider()->maxValue(), 1.3);
    EXPECT_EQ(c.playPauseImageName(), QVPlayerPictures::kPauseImage);
    ASSERT_EQ(f.host.addedViews.size(), 1);
    EXPECT_EQ(f.host.addedViews.first(), c.getDisplayView());
    EXPECT_TRUE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying);
    EXPECT_TRUE(c.hasTimeTimers());
    EXPECT_EQ(c.sliderTimerInterval(), QVMovieController::kMinSliderIntervalMs);

    // Moves just the fake engine. The two calls below do what the controller's timers would do, so
    // the labels can be checked without waiting.
    f.engine->advanceTo(61'000);
    c.setCurrentTimeDisplay();
    c.setSliderPosition();
    EXPECT_EQ(c.elapsedText(), QStringLiteral("01:01"));
    // 5400 - 61 = 5339 seconds, that is 1 hour, 28 minutes and 59 seconds.
    EXPECT_EQ(c.remainingText(), QStringLiteral("-01:28:59"));
    EXPECT_EQ(c.positionSlider()->doubleValue(), 61);
}

TEST(MovieController, ASavedVolumeIsUsedAndVolumeAboveOneIsKeptLogically)
{
    MovieFixture f;
    f.defaults.set(kMovieVolume, 1.3);
    // Built by hand after the setting is stored, so the saved volume is there whenever the
    // controller looks for it; the fixture's own controller already exists by then.
    QVMovieController c(new FakeMovieEngine);
    // The cast is valid because the line above handed the controller exactly this type of engine.
    auto* engine = static_cast<FakeMovieEngine*>(c.engine());
    engine->setNextLoad(5000, false);
    const auto movie = f.item(QStringLiteral("m"));
    c.setPlayHandler(&f.handler);
    c.setPlayMode(kMain);
    c.playItemOfAggregate(movie, QVPlayList({ movie }));
    ASSERT_TRUE(qvtest::waitUntil([&] { return c.getState() == QVPlayController::kStatePlaying; }));
    EXPECT_FLOAT_EQ(c.getMovieVolume(), 1.3f);
    EXPECT_FLOAT_EQ(engine->volume(), 1.3f);
    // The slider holds a double while the volume is a float, and 1.3 has no exact form in either,
    // so the two are compared with a tolerance.
    EXPECT_NEAR(c.volumeSlider()->doubleValue(), 1.3, 1e-6);
}

TEST(MovieController, AFileThatWillNotPlayStillSetsTheBarButStartsNoSliderTimer)
{
    MovieFixture f;
    // Set before playing starts, because it decides how the next load ends.
    f.engine->setNextFailure(QStringLiteral("not a movie"));
    const auto movie = f.item(QStringLiteral("bad"));
    f.controller->setPlayMode(kMain);
    f.controller->playItemOfAggregate(movie, QVPlayList({ movie }));
    QVMovieController& c = *f.controller;
    // Waits for the failure itself; the state that other tests wait for would say nothing about
    // whether the load had failed yet.
    ASSERT_TRUE(qvtest::waitUntil([&] { return f.engine->status() == MovieEngine::Status::Failed; }));
    // The controller still counts itself as playing after the failure, so code that asks for the
    // play state must not take it as proof that a movie is loaded.
    EXPECT_TRUE(c.getPlayState());
    EXPECT_EQ(c.elapsedText(), QStringLiteral("00:00"));
    // Without a duration the slider has no range to move in, and the interval of 0 below means
    // that no slider timer was started.
    EXPECT_EQ(c.positionSlider()->maxValue(), 0);
    EXPECT_EQ(c.sliderTimerInterval(), 0);
    EXPECT_EQ(c.movieView()->message(), QStringLiteral("not a movie"));
}

TEST(MovieController, ForwardStepsPlaysTheNextVideoOrKeepsPlaying)
{
    struct Row {
        const char* name;
        bool playing;
        QList<const char*> list; // "m" is the movie; "v…" videos, "p…" photos
        qint64 expectedPosition;
        bool expectPlaying;
        const char* expectedItem;
    };
    // A frame is 40 ms, so a step from 1000 lands on 1040. Paused, the button steps even though a
    // video follows. Playing, it looks at the next item alone: in the third row that is the photo
    // p1, so v2 behind it is not started and the movie steps a frame instead.
    const Row rows[] = {
        { "paused steps a frame", false, { "m", "v2" }, 1040, false, "m" },
        { "playing, nothing later: a frame on, still playing", true, { "m" }, 1040, true, "m" },
        { "playing, a photo next: the movie goes on", true, { "m", "p1", "v2" }, 1040, true, "m" },
        { "playing, a video next: it starts", true, { "m", "v2" }, 0, true, "v2" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MovieFixture f;
        QList<std::shared_ptr<QVMediaItem>> items;
        for (const char* id : row.list)
            items << f.item(QString::fromLatin1(id), id[0] == 'p' ? 1 : 0);
        // The first item of the list is the one played, so each row must begin with the movie.
        ASSERT_TRUE(f.play(items.first(), QVPlayList(items), kMain));
        // Away from 0, so that a step to 1040 cannot be confused with a newly loaded video at 0.
        f.engine->advanceTo(1000);
        if (!row.playing)
            f.controller->onPauseBtnClk();
        f.controller->onForwardBtnClk();
        // Just the row that changes to v2 loads anything. Its load finishes later, so position and
        // play state are read after it.
        if (QLatin1String(row.expectedItem) != QLatin1String("m")) {
            ASSERT_TRUE(qvtest::waitUntil([&] { return f.engine->status() == MovieEngine::Status::Loaded; }));
        }
        EXPECT_EQ(f.controller->getMediaItem()->itemID(), QString::fromLatin1(row.expectedItem));
        EXPECT_EQ(f.engine->position(), row.expectedPosition);
        EXPECT_EQ(f.engine->isPlaying(), row.expectPlaying);
    }
}

// The mirror image of the forward button: paused it steps back a frame, playing it turns to the
// item before, and a photo or the start of the list in that place leaves the current movie
// running.
TEST(MovieController, RewindStepsBackOrPlaysThePreviousVideo)
{
    MovieFixture f;
    const auto first = f.item(QStringLiteral("v1"));
    const auto second = f.item(QStringLiteral("v2"));
    ASSERT_TRUE(f.play(second, QVPlayList({ first, second }), kMain));
    f.engine->advanceTo(2000);
    f.controller->onPauseBtnClk();
    f.controller->onRewindBtnClk();
    // One frame of 40 ms back from 2000.
    EXPECT_EQ(f.engine->position(), 1960);
    EXPECT_FALSE(f.engine->isPlaying());

    f.controller->onPauseBtnClk(); // plays again
    f.controller->playPreviousItem();
    ASSERT_TRUE(qvtest::waitUntil([&] { return f.engine->status() == MovieEngine::Status::Loaded; }));
    EXPECT_EQ(f.controller->getMediaItem(), first);
    // The item changes in the controller, so the engine's path is checked too: it must really have
    // opened the other file.
    EXPECT_EQ(f.engine->loadedPath(), first->filePath());

    // The first video has nothing before it: rewind leaves it playing.
    f.controller->onRewindBtnClk();
    EXPECT_EQ(f.controller->getMediaItem(), first);
    EXPECT_TRUE(f.engine->isPlaying());

    // The nearest playable item before is a photo: the movie goes on.
    const auto photo = f.item(QStringLiteral("p1"), 1);
    // Playing second again replaces first, which was still on; the photo now stands directly
    // before it and keeps rewind from reaching the video further back.
    ASSERT_TRUE(f.play(second, QVPlayList({ first, photo, second }), kMain));
    f.controller->onRewindBtnClk();
    EXPECT_EQ(f.controller->getMediaItem(), second);
    EXPECT_TRUE(f.engine->isPlaying());
}

// In the main window and in full screen the end closes playback and returns to the browser. The
// separate window stays open with the movie paused at its start, ready to be played again.
TEST(MovieController, TheEndReturnsToTheBrowserOrRewindsInTheSeparateWindow)
{
    const std::pair<int, bool> rows[] = { { kMain, true }, { kFull, true }, { kSeparate, false } };
    for (const auto& [mode, backToBrowser] : rows) {
        SCOPED_TRACE(mode);
        MovieFixture f(4000);
        const auto movie = f.item(QStringLiteral("m"));
        ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), mode));
        // Equal to the duration given to the fixture, so this reaches the end of the movie.
        f.engine->advanceTo(4000);
        // Full screen goes back through black.
        ASSERT_TRUE(qvtest::waitUntil([&] { return !f.controller->isFadeInRunning(); }));
        if (backToBrowser) {
            EXPECT_EQ(f.host.browserRestores.size(), 1);
            EXPECT_EQ(f.controller->getState(), QVPlayController::kStateNothingLoaded);
            EXPECT_EQ(f.controller->getPlayMode(), QVPlayController::kModeIdle);
            EXPECT_EQ(f.controller->getDisplayView(), nullptr);
            // The playing flag is shared by the whole program; left set, it would tell other parts
            // that a movie is still on.
            EXPECT_FALSE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying);
        } else {
            EXPECT_TRUE(f.host.browserRestores.isEmpty());
            EXPECT_EQ(f.controller->getState(), QVPlayController::kStatePaused);
            EXPECT_EQ(f.engine->position(), 0);
            // Rewinding has to clear the end mark as well, because the forward button treats a
            // finished movie differently from a paused one.
            EXPECT_FALSE(f.controller->isMovieDone());
            EXPECT_EQ(f.controller->positionSlider()->doubleValue(), 0);
            EXPECT_EQ(f.controller->playPauseImageName(), QVPlayerPictures::kPlayImage);
        }
    }
}

TEST(MovieController, AnEndWhileFastForwardIsHeldPausesWithoutRewindingThenForwardRewinds)
{
    MovieFixture f(4000);
    const auto movie = f.item(QStringLiteral("m"));
    ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), kSeparate));
    QVPlayControlButton* forward = f.controller->getBtnController(true);
    // Sets the button up as if it were being held, then runs one tick of the hold by hand instead
    // of waiting for its timer.
    forward->setFastForwardTimer();
    forward->fastForward();
    EXPECT_DOUBLE_EQ(f.engine->playbackRate(), 2.0);
    f.engine->advanceTo(4000);
    // While the button is held the end is only marked: the position stays at 4000, and the rewind
    // is left to the release.
    EXPECT_TRUE(f.controller->isMovieDone());
    EXPECT_EQ(f.engine->position(), 4000);
    EXPECT_EQ(f.controller->getState(), QVPlayController::kStatePaused);

    // Releasing after the end counts as a click: back to the start, paused.
    forward->mouseupWithForward();
    EXPECT_EQ(f.engine->position(), 0);
    EXPECT_FALSE(f.controller->isMovieDone());
    EXPECT_FALSE(f.controller->getPlayState());
    EXPECT_FALSE(f.engine->isPlaying());
}

// Dragging to the very end must pause first. A movie still playing when it lands on its end would
// count as finished, and in the main window that means closing and going back to the browser.
TEST(MovieController, ThePositionSliderAtItsMaximumPausesBeforeTheJump)
{
    MovieFixture f(10'000);
    const auto movie = f.item(QStringLiteral("m"));
    ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), kMain));
    QVSlider* slider = f.controller->positionSlider();
    // Between two seconds on purpose: 4.7 is cut to 4, giving 4000 ms, not 4700.
    slider->setDoubleValue(4.7);
    f.controller->setPlayController();
    EXPECT_EQ(f.engine->position(), 4000); // whole seconds
    EXPECT_TRUE(f.engine->isPlaying());

    // The maximum is 10 for this movie of 10,000 ms.
    slider->setDoubleValue(slider->maxValue());
    f.controller->setPlayController();
    EXPECT_FALSE(f.controller->getPlayState());
    EXPECT_FALSE(f.engine->isPlaying());
    EXPECT_EQ(f.engine->position(), 10'000);
}

TEST(MovieVolume, TheSlidersWholeRangeMapsOntoTheSoundOutput)
{
    // The slider value is divided by 1.3 and held between 0 and 1: 0.65 gives 0.5, and 1.2 gives
    // about 0.92. Values above 1.0 are therefore still louder than 1.0, instead of all meaning
    // full volume.
    const std::pair<float, float> rows[] = {
        { 0.0f, 0.0f }, // the slider's ends: silence and full volume
        { 1.3f, 1.0f },
        { 0.65f, 0.5f },
        { 1.0f, 1.0f / 1.3f },
        { 1.2f, 1.2f / 1.3f }, // within the top 0.3: still short of full volume
        { -0.5f, 0.0f }, // out of range: held at the ends
        { 2.0f, 1.0f },
    };
    for (const auto& [slider, output] : rows)
        EXPECT_FLOAT_EQ(QtMovieEngine::outputVolumeFor(slider), output) << slider;
}

TEST(MovieController, EveryVolumeStepIsAChangeOfTheSoundOutput)
{
    MovieFixture f;
    const auto movie = f.item(QStringLiteral("m"));
    ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), kMain));
    QVMovieController& c = *f.controller;
    c.volumeSlider()->setDoubleValue(0.0);
    // Carries the slider's value on to the volume, which starts the climb from silence.
    c.setVolumeController();
    // Begins with the output at silence, so the first press is compared with something too.
    QList<float> outputs { QtMovieEngine::outputVolumeFor(f.engine->volume()) };
    // Up by the remote's steps from silence to the top of the slider.
    for (int press = 0; press < 100 && c.volumeSlider()->doubleValue() < c.volumeSlider()->maxValue(); ++press) {
        // The loop ends when the slider reaches its top; the limit of 100 presses keeps it finite
        // if the steps ever stop moving it.
        c.changeVolume(true);
        outputs << QtMovieEngine::outputVolumeFor(f.engine->volume());
    }
    // At 0.0625 a press, 20 presses reach 1.25 and the 21st is held at 1.3, so there are 22 values
    // with the first. A much shorter list would mean coarser steps.
    ASSERT_GE(outputs.size(), 20);
    EXPECT_FLOAT_EQ(outputs.constFirst(), 0.0f);
    EXPECT_FLOAT_EQ(outputs.constLast(), 1.0f);
    // Strictly greater: two equal neighbours would be a press that changes nothing one can hear.
    for (qsizetype i = 1; i < outputs.size(); ++i)
        EXPECT_GT(outputs.at(i), outputs.at(i - 1)) << "step " << i;
}

TEST(MovieController, VolumeStepsStayInRangeAndTheMuteItemFollowsZero)
{
    MovieFixture f;
    QMainWindow window;
    QMenu* control = window.menuBar()->addMenu(Localization::string(QStringLiteral("Control")));
    QAction* mute = control->addAction(Localization::string(QStringLiteral("Mute_Item")));
    mute->setCheckable(true);
    // The test's only link between the player and the mute item is the host's main window, so it
    // is set before playing starts.
    f.host.mainWindow = &window;
    const auto movie = f.item(QStringLiteral("m"));
    ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), kMain));
    QVMovieController& c = *f.controller;
    QVSlider* volume = c.volumeSlider();

    volume->setDoubleValue(1.3);
    c.changeVolume(true);
    EXPECT_DOUBLE_EQ(volume->doubleValue(), 1.3);
    // 1.25 + 0.0625 would be 1.3125, just past the top, so this step has to be cut short.
    volume->setDoubleValue(1.25);
    c.changeVolume(true);
    EXPECT_DOUBLE_EQ(volume->doubleValue(), 1.3); // held within the range
    EXPECT_FLOAT_EQ(f.engine->volume(), 1.3f);

    // Exactly one step above silence. A sixteenth has an exact binary form, so the subtraction
    // gives a true 0, which is what checks the mute item.
    volume->setDoubleValue(0.0625);
    c.changeVolume(false);
    EXPECT_DOUBLE_EQ(volume->doubleValue(), 0.0);
    EXPECT_TRUE(mute->isChecked());
    // A further step down must neither go below zero nor change anything else.
    c.changeVolume(false);
    EXPECT_DOUBLE_EQ(volume->doubleValue(), 0.0);
    c.changeVolume(true);
    EXPECT_DOUBLE_EQ(volume->doubleValue(), 0.0625);
    EXPECT_FALSE(mute->isChecked());
    EXPECT_FLOAT_EQ(c.getMovieVolume(), 0.0625f);

    // Mute and back.
    volume->setDoubleValue(0.5);
    // Muting puts the slider's 0.5 by before setting it to zero, and unmuting brings that value
    // back, not the 0.0625 reached by the last step.
    c.muteMovieVolume(true);
    EXPECT_DOUBLE_EQ(volume->doubleValue(), 0.0);
    EXPECT_FLOAT_EQ(f.engine->volume(), 0.0f);
    c.muteMovieVolume(false);
    EXPECT_DOUBLE_EQ(volume->doubleValue(), 0.5);
    EXPECT_FLOAT_EQ(c.getMovieVolume(), 0.5f);
}

// Nothing has been put by without a mute, so unmuting takes the volume from 0.65 down to 0.
// Callers must therefore pair the two calls.
TEST(MovieController, UnmuteWithoutAMuteRestoresZero)
{
    MovieFixture f;
    const auto movie = f.item(QStringLiteral("m"));
    ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), kMain));
    f.controller->muteMovieVolume(false);
    EXPECT_FLOAT_EQ(f.controller->getMovieVolume(), 0.0f);
}

// The label shows the level and the engine runs at twice that: level 3 reads 3X and plays at 6.0.
// Releasing brings back rate 1.0, clears the label and restores whether the movie was playing
// before.
TEST(MovieController, HeldRatesShowTheirLevelAndTheReleaseReturnsToNormal)
{
    MovieFixture f;
    const auto movie = f.item(QStringLiteral("m"));
    ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), kMain));
    QVMovieController& c = *f.controller;
    for (int level = 1; level <= 3; ++level) {
        c.fastForward(level);
        EXPECT_DOUBLE_EQ(f.engine->playbackRate(), 2.0 * level);
        EXPECT_EQ(c.rateText(), QStringLiteral("%1X").arg(level));
    }
    c.playWithNormalRate();
    EXPECT_DOUBLE_EQ(f.engine->playbackRate(), 1.0);
    EXPECT_TRUE(f.engine->isPlaying());
    EXPECT_TRUE(c.rateText().isEmpty());

    // A paused movie fast-forwards while held and stops again on release.
    c.onPauseBtnClk();
    c.fastForward(1);
    // The hold has to start the engine, since a paused one would not move at any rate; the release
    // must then remember that the movie was paused.
    EXPECT_TRUE(f.engine->isPlaying());
    c.playWithNormalRate();
    EXPECT_FALSE(f.engine->isPlaying());
}

TEST(MovieController, AHeldRewindStopsAtTheStartAndTheReleasePlays)
{
    MovieFixture f;
    const auto movie = f.item(QStringLiteral("m"));
    ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), kMain));
    QVMovieController& c = *f.controller;
    f.engine->advanceTo(3000);
    // The slider is brought into line with the engine by hand after each move; here it tells the
    // rewind that the movie is not at its start.
    c.setSliderPosition();
    QVPlayControlButton* rewind = c.getBtnController(false);
    rewind->setFastRewindTimer();
    // One tick of the held button, run directly: level 1 backwards is rate -2.0, and the label
    // carries no sign.
    rewind->fastRewind();
    EXPECT_DOUBLE_EQ(f.engine->playbackRate(), -2.0);
    EXPECT_EQ(c.rateText(), QStringLiteral("1X"));

    f.engine->setPosition(0);
    c.setSliderPosition();
    rewind->fastRewind(); // at the start: the player pauses itself
    // Marks that the rewind has run into the start. The movie is paused but the rate stays at -2.0
    // until the release, so later ticks of the same hold find nothing to do.
    EXPECT_TRUE(c.isMovieStarted());
    EXPECT_FALSE(f.engine->isPlaying());
    rewind->fastRewind(); // further ticks change nothing
    EXPECT_FALSE(f.engine->isPlaying());
    EXPECT_DOUBLE_EQ(f.engine->playbackRate(), -2.0);

    // Letting go clears the mark and plays forward at normal speed, although the player had paused
    // itself.
    rewind->mouseupWitheRewind();
    EXPECT_TRUE(f.engine->isPlaying());
    EXPECT_DOUBLE_EQ(f.engine->playbackRate(), 1.0);
    EXPECT_FALSE(c.isMovieStarted());
}

// lastMoviePlayState() holds what the show found: 0 for a movie that was playing and got paused, 1
// for one already paused. Just the first kind is started again when the show ends, and the value
// then becomes 2.
TEST(MovieController, ASlideshowPausesAPlayingMovieAndResumesItAfterwards)
{
    const std::pair<bool, bool> rows[] = { { true, true }, { false, false } }; // playing at start, playing after
    for (const auto& [playing, playsAfter] : rows) {
        SCOPED_TRACE(playing);
        MovieFixture f;
        const auto movie = f.item(QStringLiteral("m"));
        ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), kMain));
        if (!playing)
            f.controller->onPauseBtnClk();
        // Setting the status is all it takes: the controller reacts to the change before the call
        // returns, so no wait follows.
        QVAppStatus::appStatus().setAppStatus(QVAppStatus::kSlideshowPlaying);
        EXPECT_EQ(f.controller->getState(), QVPlayController::kStatePaused);
        EXPECT_FALSE(f.engine->isPlaying());
        EXPECT_EQ(f.controller->lastMoviePlayState(), playing ? 0 : 1);
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::kSlideshowPlaying);
        EXPECT_EQ(f.engine->isPlaying(), playsAfter);
        EXPECT_EQ(f.controller->lastMoviePlayState(), playsAfter ? 2 : 1);
    }
}

TEST(MovieController, AMoviePausedDuringTheSlideshowStaysPaused)
{
    MovieFixture f;
    const auto movie = f.item(QStringLiteral("m"));
    ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), kMain));
    // Records the movie as playing and pauses it, as in the test above.
    QVAppStatus::appStatus().setAppStatus(QVAppStatus::kSlideshowPlaying);
    // Another status change while the show runs records the state again: paused now.
    QVAppStatus::appStatus().setAppStatus(QVAppStatus::kVideoExporting);
    // Clears both flags in one change. The record now says the movie was paused, so the end of the
    // show does not start it.
    QVAppStatus::appStatus().resetAppStatus(QVAppStatus::kSlideshowPlaying | QVAppStatus::kVideoExporting);
    EXPECT_FALSE(f.engine->isPlaying());
}

// A photo shown in full screen announces itself through the same notification name that the movie
// controller listens to. The value 3 pauses the movie and records that it was playing; 4 starts it
// again and restores its window.
TEST(MovieController, AFullScreenPhotoPausesTheMovieAndItsCloseBringsTheWindowBack)
{
    MovieFixture f;
    const auto movie = f.item(QStringLiteral("m"));
    ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), kSeparate));
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(QVMovieController::kPlayStateChangedNotification, 3);
    EXPECT_FALSE(f.engine->isPlaying());
    EXPECT_EQ(f.controller->lastMoviePlayState(), 0);
    // The window is hidden and the playing flag cleared by hand, so the checks after the second
    // notification show that the controller brings both back.
    f.controller->getSeperateWindow()->hide();
    QVAppStatus::appStatus().resetAppStatus(QVAppStatus::kPlaying);

    center.post(QVMovieController::kPlayStateChangedNotification, 4);
    EXPECT_TRUE(f.engine->isPlaying());
    EXPECT_EQ(f.controller->lastMoviePlayState(), 2);
    EXPECT_TRUE(f.controller->getSeperateWindow()->isVisible());
    EXPECT_EQ(f.controller->getPlayMode(), kSeparate);
    EXPECT_TRUE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying);
    // At least once: what matters is that the window was asked to the front, not how often.
    EXPECT_GE(f.host.orderFronts, 1);
}

// The controller remembers the key of the collection it plays from and compares it with the one in
// each notification.
TEST(MovieController, SelectingAnotherCollectionEndsPlaybackInTheMainWindow)
{
    MovieFixture f;
    auto collection = std::make_shared<QVAggregate>();
    collection->setAggregateKey(QStringLiteral("Aggregate7"));
    const auto movie = f.item(QStringLiteral("m"));
    collection->addItem(movie);
    ASSERT_TRUE(f.play(movie, QVPlayList(collection), kMain));
    EXPECT_EQ(f.controller->selectedAggregateKey(), QStringLiteral("Aggregate7"));
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const QString name = QVMovieController::kHierarchySelectionChangedNotification;

    // Naming the same collection again must leave the movie alone, as a list may announce its
    // selection more than once.
    center.post(name, {}, { { QStringLiteral("aggr_key"), QStringLiteral("Aggregate7") } });
    EXPECT_EQ(f.controller->getState(), QVPlayController::kStatePlaying);

    // Another key ends playback at once and gives the browser its place back in the main window.
    center.post(name, {}, { { QStringLiteral("aggr_key"), QStringLiteral("Aggregate9") } });
    EXPECT_EQ(f.controller->getState(), QVPlayController::kStateNothingLoaded);
    EXPECT_EQ(f.host.browserRestores.size(), 1);
    EXPECT_EQ(QVAppStatus::appStatus().appMode(), QVAppStatus::kModeNoPlayback);
}

// The notification is posted directly, without removing the item from anywhere. The separate
// window drops the movie but stays open with a message in its place; in the main window and in
// full screen the controller lets the movie play on.
TEST(MovieController, DeletingTheMovieOfTheSeparateWindowLeavesAMessageThere)
{
    const std::pair<int, bool> rows[] = { { kSeparate, true }, { kMain, false }, { kFull, false } };
    for (const auto& [mode, message] : rows) {
        SCOPED_TRACE(mode);
        MovieFixture f;
        const auto movie = f.item(QStringLiteral("m"));
        ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), mode));
        // The item travels inside a QVariant as the notification's object; the controller can
        // compare it with the one it is playing.
        NotificationCenter::defaultCenter().post(QString(kQVItemIsDeletedNotification), QVariant::fromValue(movie));
        if (!message) {
            EXPECT_EQ(f.controller->getState(), QVPlayController::kStatePlaying);
            continue;
        }
        EXPECT_EQ(f.controller->getState(), QVPlayController::kStateNothingLoaded);
        EXPECT_EQ(f.controller->getMediaItem(), nullptr);
        QWidget* window = f.controller->getSeperateWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), Localization::string(QStringLiteral("Nowplaying")));
        const auto messages = window->findChildren<QVMovieMessage*>();
        // Exactly one, since first() needs an element and a second message would lie on top of the
        // other.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.first()->message(), Localization::string(QStringLiteral("NothingToDisplay")));
        window->resize(700, 520);
        // Lets pending resize events and layout work run before the sizes are compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(messages.first()->size(), window->size()); // grows with the window
    }
}

TEST(MovieController, RemoteFeedbackPictureLevels)
{
    // The values match the volume counted in steps of 0.0625 with the fraction dropped: 1.3 is
    // 20.8 steps and gives 20, 0.65 is 10.4 and gives 10.
    const std::pair<double, int> rows[] = { { 0.0625, 1 }, { 1.0, 16 }, { 1.3, 20 }, { 0.0, 0 }, { 0.65, 10 } };
    for (const auto& [value, level] : rows)
        EXPECT_EQ(QVMovieController::volumeLevel(value), level) << value;
}

// Closing the window by its own means must do what a stop does: empty the engine, clear the
// playing flag and keep the window's place for later.
TEST(MovieController, ClosingTheSeparateWindowEndsItsPlayback)
{
    MovieFixture f;
    const auto movie = f.item(QStringLiteral("m"));
    ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), kSeparate));
    QWidget* window = f.controller->getSeperateWindow();
    ASSERT_NE(window, nullptr);
    // An unusual place and size, so that the frame read after the close cannot match by being some
    // default.
    window->setGeometry(100, 120, 640, 480);
    window->close();
    EXPECT_EQ(f.controller->getState(), QVPlayController::kStateNothingLoaded);
    EXPECT_EQ(f.engine->status(), MovieEngine::Status::NoMedia);
    EXPECT_EQ(f.controller->getWindowFrame(), QRect(100, 120, 640, 480));
    EXPECT_FALSE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying);
}

// Goes through a handler of its own to check that what is saved is the slider's value up to 1.3,
// not the sound output, which ends at 1.0. Saving the output would bring a lower volume back next
// time.
TEST(MovieController, TheHandlerStoresTheLogicalVolumeAboveOne)
{
    MovieFixture f;
    QVPlayHandler handler;
    handler.setAppController(&f.host);
    FakeMovieEngine* engine = nullptr;
    // Takes the pointer by name and fills it in when the handler makes its movie player, so it is
    // still null until an item is played.
    setFakePlayerMakers(handler, engine);
    f.defaults.set(kWindowForVideoDisplay, 0);
    const auto movie = f.item(QStringLiteral("m"));
    handler.playItemInAggregate(movie, QVPlayList({ movie }));
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(qvtest::waitUntil([&] { return engine->status() == MovieEngine::Status::Loaded; }));
    handler.increaseVolume(); // 0.65 and up, to the top of the slider
    // Thirteen presses with the one above. At 0.0625 each, eleven carry 0.65 to the top, and the
    // rest must leave it at 1.3.
    for (int i = 0; i < 12; ++i)
        handler.increaseVolume();
    handler.saveVolumeToUserDefaults();
    EXPECT_NEAR(UserDefaults::standardUserDefaults().value(kMovieVolume).toDouble(), 1.3, 1e-6);
    EXPECT_NEAR(engine->volume(), 1.3, 1e-6); // the logical volume; the sound output gets its full 1.0
}
