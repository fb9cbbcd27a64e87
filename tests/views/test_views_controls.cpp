/*
 * Drives the small view controls with synthetic mouse, key, wheel and hover events and checks the
 * values, signals and picture names that result. Where a look lasts for a single drawing, a grab
 * of the widget serves as that one paint, so the order of grabs and checks matters. Scrolling is
 * checked through the notifications a recorder collects, whose stop comes later and has to be
 * waited for. Repainting on a change of active window is checked by counting paint events.
 */
#include "platform/NotificationCenter.h"
#include "support/ImageDiff.h"
#include "support/TestUtil.h"
#include "views/Controls/QVActivateButtonDelegate.h"
#include "views/Controls/QVButton.h"
#include "views/Controls/QVChannelButton.h"
#include "views/Controls/QVCustomScroller.h"
#include "views/Controls/QVProgressBarCell.h"
#include "views/Controls/QVReturnKeyClicks.h"
#include "views/Controls/QVScrollNotifications.h"
#include "views/Controls/QVScrollView.h"
#include "views/Controls/QVSegmentedControl.h"
#include "views/Controls/QVSlideshowPopUpButton.h"
#include "views/Controls/QVSplitView.h"
#include "views/Controls/QVStepper.h"
#include "views/Controls/QVZoomSlider.h"
#include "views/Grid/QVThumbnailScrollVew.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHash>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Records the scroll notifications posted while it lives.
class ScrollRecorder {
public:
    // The name and sender filters are left empty and the lambda sorts by name itself, so other
    // notifications that reach it leave no entry. A stop is stored together with its flag, which
    // tells the tests whether a redraw was asked for.
    ScrollRecorder()
    {
        mToken = NotificationCenter::defaultCenter().addObserver(
            {}, {},
            [this](const QVNotification& n) {
                if (n.name == k_QVScrollStartNotification)
                    mEvents.append(QStringLiteral("start"));
                else if (n.name == k_QVScrollStopNotification)
                    mEvents.append(n.userInfo.value(kScrollEndNotificationKey).toBool() ? QStringLiteral("stop YES")
                                                                                        : QStringLiteral("stop NO"));
            },
            &mContext);
    }
    // The observer captures this, so it has to be gone before the event list is destroyed.
    ~ScrollRecorder() { NotificationCenter::defaultCenter().removeObserver(mToken); }
    QStringList events() const { return mEvents; }

private:
    QObject mContext;
    NotificationCenter::Token mToken = 0;
    QStringList mEvents;
};

TEST(SegmentedControl, IndexAtPointFollowsTheQuarters)
{
    // A quarter of 120 is 30, so 29 is still segment 0 and 30 is already segment 1. A point left
    // of the control counts as segment 0. With a width of 122 the expected 4 fits a whole-pixel
    // quarter of 30 (121 / 30), one past the last segment, and a width of 3 leaves a quarter of 0
    // and gives -1.
    const struct {
        qreal x;
        int width;
        int index;
    } cases[] = { { 29, 120, 0 }, { 30, 120, 1 }, { 119, 120, 3 }, { -5, 120, 0 }, { 121, 122, 4 }, { 1, 3, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ(QVSegmentedControl::imageIndexAtPoint(c.x, c.width), c.index) << c.x << " in " << c.width;
    EXPECT_EQ(QVSegmentedControl::segmentOriginX(0, 120), 0);
    // The origins are not plain multiples of 30: the second segment starts one pixel later and the
    // fourth one pixel earlier.
    EXPECT_EQ(QVSegmentedControl::segmentOriginX(1, 120), 31);
    EXPECT_EQ(QVSegmentedControl::segmentOriginX(2, 120), 60);
    EXPECT_EQ(QVSegmentedControl::segmentOriginX(3, 120), 89);
}

class SegmentedControlTest : public ::testing::Test {
protected:
    void click(int segment) { QTest::mouseClick(&mControl, Qt::LeftButton, {}, pointOf(segment)); }
    // Three pixels inside the segment's left edge, at mid height. For a width of 120, segment 2
    // gives x = 2 * 30 + 3 = 63.
    QPoint pointOf(int segment) const { return { segment * (mControl.width() / 4) + 3, mControl.height() / 2 }; }

    QVSegmentedControl mControl;
    // Must stay declared after mControl, since the spy connects to it while the members are being
    // initialised.
    QSignalSpy mActions { &mControl, &QVSegmentedControl::changeTheType };
};

TEST_F(SegmentedControlTest, ItsTooltipSaysWhatItSwitchesNotAKey)
{
    EXPECT_EQ(mControl.toolTip(),
        QStringLiteral("Show the items as a list, as a list with thumbnails, as thumbnails or as Cover Flow"));
}

TEST_F(SegmentedControlTest, AConfirmedClickSendsTheViewType)
{
    // A new control starts on segment 2, so the click on 0 below is a real change.
    EXPECT_EQ(mControl.selectedSegment(), 2);
    click(0);
    ASSERT_EQ(mActions.count(), 1);
    EXPECT_EQ(mActions.at(0).at(0).toInt(), 0);
    EXPECT_EQ(mControl.selectedSegment(), 0);
    // The press is over once the click is confirmed; a pressed segment left behind would keep its
    // pressed picture.
    EXPECT_EQ(mControl.pressedSegment(), QVSegmentedControl::kNoSegment);
}

TEST_F(SegmentedControlTest, DisabledListSegmentsRefuseButCoverFlowStillWorks)
{
    // Segments 0 and 1 are refused from here on. Their clicks must neither send a signal nor move
    // the selection, while segment 3 goes on working.
    mControl.selectOnlyPhotoSegment();
    click(0);
    click(1);
    EXPECT_EQ(mActions.count(), 0);
    EXPECT_EQ(mControl.selectedSegment(), 2);
    click(3);
    ASSERT_EQ(mActions.count(), 1);
    EXPECT_EQ(mActions.at(0).at(0).toInt(), 3);
}

TEST_F(SegmentedControlTest, ReleasingOnAnotherSegmentRestoresTheSelection)
{
    // Press and release are sent apart so that the state in between can be read: segment 0 is
    // pressed, but nothing is sent until the release confirms it. Releasing over segment 3
    // confirms neither of the two.
    QTest::mousePress(&mControl, Qt::LeftButton, {}, pointOf(0));
    EXPECT_TRUE(mControl.isSegmentControlIsSelected());
    EXPECT_EQ(mControl.pressedSegment(), 0);
    QTest::mouseRelease(&mControl, Qt::LeftButton, {}, pointOf(3));
    EXPECT_FALSE(mControl.isSegmentControlIsSelected());
    EXPECT_EQ(mActions.count(), 0);
    EXPECT_EQ(mControl.selectedSegment(), 2);
}

TEST_F(SegmentedControlTest, ADisabledControlSendsNothing)
{
    mControl.setControlDisabled(true);
    EXPECT_TRUE(mControl.isControlDisabled());
    click(0);
    EXPECT_EQ(mActions.count(), 0);
    // Picture names count from 1, so segment 2 has number 3. A disabled control shows the disabled
    // picture even for its selected segment and with the active flag set.
    EXPECT_EQ(mControl.imageNameForSegment(2, true), QStringLiteral("Disable-3.tif"));
}

TEST_F(SegmentedControlTest, TheKeyboardMovesTheRingAndChoosesTheRingedSegment)
{
    EXPECT_NE(mControl.focusPolicy() & Qt::TabFocus, 0) << "Tab reaches the switch";
    // Each row starts with the ring on segment 2. Past the left end it goes 2, 1, 0 and stays at 0
    // for the third key. With the list segments refused, Left cannot leave 2, and Space on the
    // segment already selected sends nothing.
    const struct {
        const char* what;
        bool photosOnly;
        QList<int> keys;
        int ringed;
        QList<int> sent;
    } cases[] = {
        { "Space on the selected segment", false, { Qt::Key_Space }, 2, {} },
        { "left then Space", false, { Qt::Key_Left, Qt::Key_Space }, 1, { 1 } },
        { "right then Return", false, { Qt::Key_Right, Qt::Key_Return }, 3, { 3 } },
        { "past the left end", false, { Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Enter }, 0, { 0 } },
        { "the list segments refused", true, { Qt::Key_Left, Qt::Key_Space }, 2, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same control serves all the rows, so what the last row left is undone first:
        // segments enabled again, then the selection back to 2, and only then the restriction this
        // row may ask for.
        mControl.setListSegmentsDisabled(false);
        mControl.setSelectedSegment(2);
        if (c.photosOnly)
            mControl.selectOnlyPhotoSegment();
        // Cleared after the set-up, so that only what the keys cause is counted.
        mActions.clear();
        for (const int key : c.keys)
            QTest::keyClick(&mControl, Qt::Key(key));
        EXPECT_EQ(mControl.focusedSegment(), c.ringed);
        QList<int> sent;
        for (const QList<QVariant>& action : mActions)
            sent << action.at(0).toInt();
        EXPECT_EQ(sent, c.sent);
        // The selection ends on the last segment sent, or stays on 2 when nothing was sent.
        EXPECT_EQ(mControl.selectedSegment(), c.sent.isEmpty() ? 2 : c.sent.last());
    }
}

TEST(ReturnKeyClicks, ReturnAndEnterPressAButtonAndOpenAPopUp)
{
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    auto* popUp = new QComboBox(&window);
    // Moved down so that the two widgets do not lie on top of each other.
    popUp->move(0, 40);
    popUp->addItems({ QStringLiteral("One"), QStringLiteral("Two") });
    QVReturnKeyClicks::install(button);
    QVReturnKeyClicks::install(popUp);
    // The window has to be shown, since a pop-up's list can only become visible from a visible
    // widget.
    window.show();
    QSignalSpy clicks(button, &QPushButton::clicked);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int clicks;
    } cases[] = {
        { Qt::Key_Return, Qt::NoModifier, 1 },
        { Qt::Key_Enter, Qt::KeypadModifier, 1 },
        { Qt::Key_Return, Qt::ControlModifier, 0 },
    };
    for (const auto& c : cases) {
        clicks.clear();
        QTest::keyClick(button, c.key, c.modifiers);
        // The click may come only after the event loop has run, so it is polled for. A row that
        // expects none skips the wait and goes to the exact count below.
        EXPECT_TRUE(c.clicks == 0 || qvtest::waitUntil([&] { return clicks.count() == c.clicks; })) << c.key;
        EXPECT_EQ(clicks.count(), c.clicks) << c.key;
    }
    QTest::keyClick(popUp, Qt::Key_Return);
    // The list's view belongs to the combo box and is shown in its own pop-up, so its visibility
    // tells whether the key opened it.
    EXPECT_TRUE(qvtest::waitUntil([popUp] { return popUp->view()->isVisible(); })) << "the list opens";
    popUp->hidePopup();
}

TEST_F(SegmentedControlTest, PicturesFollowTheStateAndTheWindow)
{
    mControl.setSelectedSegment(1);
    // The second argument chooses between the active and the inactive look: a selected segment
    // goes from Selected to SelectDisable, another from Normal to Disable.
    EXPECT_EQ(mControl.imageNameForSegment(1, true), QStringLiteral("Selected-2.tif"));
    EXPECT_EQ(mControl.imageNameForSegment(1, false), QStringLiteral("SelectDisable-2.tif"));
    EXPECT_EQ(mControl.imageNameForSegment(3, true), QStringLiteral("Normal-4.tif"));
    EXPECT_EQ(mControl.imageNameForSegment(3, false), QStringLiteral("Disable-4.tif"));
    mControl.setListSegmentsDisabled(true);
    // A refused segment takes the disabled picture even in an active window.
    EXPECT_EQ(mControl.imageNameForSegment(0, true), QStringLiteral("Disable-1.tif"));
    QTest::mousePress(&mControl, Qt::LeftButton, {}, pointOf(3));
    // Read while the button is still down, because the pressed picture belongs to the press and
    // not to the selection.
    EXPECT_EQ(mControl.imageNameForSegment(3, true), QStringLiteral("Normal_Segment_Click_4.tif"));
    QTest::mouseRelease(&mControl, Qt::LeftButton, {}, pointOf(3));
    EXPECT_FALSE(mControl.grab().isNull());
}

TEST(ScrollTracking, AWheelBurstGivesOneStartAndOneStop)
{
    ScrollRecorder recorder;
    QVThumbnailScrollVew view;
    view.resize(200, 200);
    // The view has no content, so the bar is given a range by hand for the wheel to have something
    // to scroll.
    view.verticalScrollBar()->setRange(0, 1000);
    // Five notches of 120 are sent back to back without returning to the event loop, so they
    // belong to one burst and only the first may post a start.
    for (int i = 0; i < 5; ++i) {
        QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.viewport(), &wheel);
    }
    EXPECT_TRUE(view.scrollStarted());
    EXPECT_EQ(recorder.events(), QStringList { QStringLiteral("start") });
    // The stop comes only once the event loop has run for a while after the last notch, hence the
    // wait of up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.events().size() == 2; }, 5000));
    EXPECT_EQ(recorder.events().last(), QStringLiteral("stop YES"));
    EXPECT_FALSE(view.scrollStarted());
}

class ScrollerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mScroller.resize(16, 200);
        mScroller.setRange(0, 100);
        // With a range of 100 and a page of 20 the knob is shorter than its groove, which leaves
        // it room to be dragged.
        mScroller.setPageStep(20);
        mScroller.show();
    }
    QRect part(QStyle::SubControl control) { return QVCustomScroller::partRect(mScroller, control); }

    // Declared before the scroller, so it listens before the scroller exists and is destroyed
    // after it.
    ScrollRecorder mRecorder;
    QVCustomScroller mScroller;
};

TEST_F(ScrollerTest, AKnobDragThatEndsWhereItBeganDoesNotAskForARedraw)
{
    // The knob's place is asked of the scroller itself, so the press hits it whatever the length
    // of the groove.
    const QPoint knob = part(QStyle::SC_ScrollBarSlider).center();
    QTest::mousePress(&mScroller, Qt::LeftButton, {}, knob);
    QTest::mouseRelease(&mScroller, Qt::LeftButton, {}, knob);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mRecorder.events().size() == 2; }, 5000));
    // Press and release at one point still give a start and a stop, but the stop carries NO as the
    // value did not change.
    EXPECT_EQ(mRecorder.events(), (QStringList { QStringLiteral("start"), QStringLiteral("stop NO") }));
}

TEST_F(ScrollerTest, AKnobDragThatMovedAsksForARedraw)
{
    const QPoint knob = part(QStyle::SC_ScrollBarSlider).center();
    QTest::mousePress(&mScroller, Qt::LeftButton, {}, knob);
    // The same press, but with 40 pixels of travel before the release, which turns the stop's flag
    // to YES.
    QTest::mouseMove(&mScroller, knob + QPoint(0, 40));
    QTest::mouseRelease(&mScroller, Qt::LeftButton, {}, knob + QPoint(0, 40));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mRecorder.events().size() == 2; }, 5000));
    EXPECT_EQ(mRecorder.events().last(), QStringLiteral("stop YES"));
}

TEST_F(ScrollerTest, KnobPicturesFollowTheWindow)
{
    // The pieces are inset by one pixel on either side (16 - 2 = 14) and fill the knob's height
    // without a gap: 10 + 19 + 11 = 40, starting at 50, 60 and 79.
    const auto active = QVCustomScroller::knobPieces(QRect(0, 50, 16, 40), true);
    ASSERT_EQ(active.size(), 3);
    EXPECT_EQ(active.at(0).name, QStringLiteral("scrollBar_enable_top.tif"));
    EXPECT_EQ(active.at(0).rect, QRect(1, 50, 14, 10));
    EXPECT_EQ(active.at(1).rect, QRect(1, 60, 14, 19));
    EXPECT_EQ(active.at(2).rect, QRect(1, 79, 14, 11));
    EXPECT_EQ(QVCustomScroller::knobPieces(QRect(0, 50, 16, 40), false).at(2).name,
        QStringLiteral("scrollBar_disable_bottom.tif"));
    // The horizontal scroller has picture names of its own, yet its first piece is still called
    // top.
    EXPECT_EQ(QVCustomHorizontalScroller::knobPieces(QRect(0, 0, 60, 14), false).at(0).name,
        QStringLiteral("Horizontal_scrollBar_disable_top.tif"));
    EXPECT_FALSE(mScroller.grab().isNull());
}

// Counts the paints the watched widgets get.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(const QList<QWidget*>& widgets)
    {
        for (QWidget* widget : widgets)
            widget->installEventFilter(this);
    }
    // A widget not painted since the last reset gives 0, as value() returns the default for a
    // missing key and adds no entry.
    int paints(QObject* widget) const { return mPaints.value(widget); }
    void reset() { mPaints.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++mPaints[watched];
        // The event is passed on, so that the widget still paints itself while being counted.
        return false;
    }

private:
    QHash<QObject*, int> mPaints;
};

TEST(ActiveLook, ControlsInsideAWindowRepaintWhenTheWindowIsLeftOrActivated)
{
    // The switch and the scrollers draw an active and an inactive look, so they must be drawn again when their
    // window stops being the active one and when it becomes it again (as when it is brought up from the tray).
    QWidget window;
    window.resize(300, 240);
    auto* control = new QVSegmentedControl(&window);
    control->setGeometry(0, 0, 120, 24);
    auto* scroller = new QVCustomScroller(&window);
    scroller->setGeometry(280, 30, 16, 200);
    scroller->setRange(0, 100);
    auto* horizontal = new QVCustomHorizontalScroller(&window);
    horizontal->setOrientation(Qt::Horizontal);
    horizontal->setGeometry(0, 220, 270, 15);
    horizontal->setRange(0, 100);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Paints still pending from showing the window are worked off before the counter is installed;
    // otherwise they would pass for a reaction to the change of window.
    QCoreApplication::processEvents();

    const QList<QWidget*> controls { control, scroller, horizontal };
    PaintCounter counter(controls);
    // One paint since the last reset is enough for each control, as the number of paints may vary
    // with the platform.
    const auto allRepainted = [&] {
        return std::all_of(
            controls.cbegin(), controls.cend(), [&](QWidget* widget) { return counter.paints(widget) > 0; });
    };
    // Says on failure which of the controls was left unpainted.
    const auto paints = [&] {
        return QStringLiteral("control %1, scroller %2, horizontal %3")
            .arg(counter.paints(control))
            .arg(counter.paints(scroller))
            .arg(counter.paints(horizontal))
            .toStdString();
    };
    // A second top-level window takes the activation away, which makes the first one inactive
    // while it stays shown.
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(QTest::qWaitFor(allRepainted, 2000)) << "window left: " << paints();

    // Without this the paints counted when the window was left would already satisfy the second
    // check.
    counter.reset();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(QTest::qWaitFor(allRepainted, 2000)) << "window activated: " << paints();
}

TEST(ImageButton, ThePressedLookLastsOnePaint)
{
    QVButton button(QStringLiteral("OK"));
    button.resize(80, 24);
    button.show();
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    // The states run 0 for disabled, 1 for normal and 2 for pressed.
    EXPECT_EQ(button.buttonState(), 2);
    EXPECT_EQ(button.mouseDownPoint(), QPoint(10, 10));
    button.grab(); // one paint
    EXPECT_EQ(button.buttonState(), 1) << "drawn pressed once, then normal while still held";
    // Released before the button is disabled, so that the later states are not those of a button
    // still held down.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    button.setEnabled(false);
    EXPECT_EQ(button.buttonState(), 0);
    EXPECT_EQ(QVButton::imagesForState(0).left, QStringLiteral("disable_left"));
    button.setEnabled(true);
    EXPECT_EQ(button.buttonState(), 1);
}

// A delegate whose answer the test can change between two clicks.
class ActiveSwitch : public QVActivateButtonDelegate {
public:
    bool isActivateButtonNeeded() const override { return mActive; }
    bool mActive = true;
};

TEST(Stepper, PressedHalfShowsOnlyForAnActiveDelegate)
{
    ActiveSwitch delegate;
    QVStepper stepper;
    stepper.setRange(1, 60);
    stepper.setValue(5);
    stepper.setDelegate(&delegate);
    QSignalSpy changed(&stepper, &QVStepper::valueChanged);
    // The point lies in the upper half, so the value goes from 5 to 6. The click has already
    // ended, yet the state stays pressed until the next paint shows it.
    QTest::mouseClick(&stepper, Qt::LeftButton, {}, QPoint(5, 3));
    EXPECT_EQ(stepper.value(), 6);
    EXPECT_EQ(stepper.buttonState(), 2);
    EXPECT_EQ(QVStepper::imageNameFor(2, QPoint(5, 3), stepper.rect()), QStringLiteral("stepperControl_ClickUP"));
    EXPECT_EQ(QVStepper::imageNameFor(2, QPoint(5, 18), stepper.rect()), QStringLiteral("stepperControl_ClickDown"));
    // Uses up the pressed state, so the next check starts from the normal one.
    stepper.grab(); // one paint
    EXPECT_EQ(stepper.buttonState(), 1);
    delegate.mActive = false;
    // The lower half steps back from 6 to 5. With the delegate inactive the state stays normal,
    // but the change is still signalled, which makes two signals in all.
    QTest::mouseClick(&stepper, Qt::LeftButton, {}, QPoint(5, 18));
    EXPECT_EQ(stepper.value(), 5) << "an inactive delegate still steps";
    EXPECT_EQ(stepper.buttonState(), 1);
    EXPECT_EQ(changed.count(), 2);
    stepper.setEnabled(false);
    EXPECT_EQ(
        QVStepper::imageNameFor(stepper.buttonState(), {}, stepper.rect()), QStringLiteral("stepperControl_disable"));
}

TEST(PopUp, ClickedPicturesShowForOneDrawing)
{
    QVSlideshowPopUpButtonCell cell;
    EXPECT_EQ(cell.imagesForDrawing().middle, QStringLiteral("popup_middle_normal"));
    cell.setButtonState(2);
    // Asking for the pictures uses up the pressed state, which is why the next line makes the same
    // call and expects the normal picture.
    EXPECT_EQ(cell.imagesForDrawing().left, QStringLiteral("popup_left_click"));
    EXPECT_EQ(cell.imagesForDrawing().left, QStringLiteral("popup_left_normal"));
    cell.setButtonState(0);
    EXPECT_EQ(cell.imagesForDrawing().left, QStringLiteral("popup_left_Disable"));

    QVSlideshowPopUpButton popUp;
    popUp.addItems({ QStringLiteral("Dissolve"), QStringLiteral("Page Curl") });
    popUp.setEnabled(false);
    // Enabling or disabling the button carries over to its cell, where 0 is disabled and 1 normal.
    EXPECT_EQ(popUp.cell().buttonState(), 0);
    popUp.setEnabled(true);
    EXPECT_EQ(popUp.cell().buttonState(), 1);
    EXPECT_FALSE(popUp.grab().isNull());
}

TEST(ChannelButton, HoverSwapsThePictureOnlyWhenEnabled)
{
    QVChannelButton next(QVChannelButton::kNextRow);
    EXPECT_EQ(next.imageName(), QStringLiteral("scrollDown.tif"));
    // The enter and leave events are sent straight to the button, so the real mouse pointer plays
    // no part.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&next, &enter);
    EXPECT_EQ(next.imageName(), QStringLiteral("channelMode_next_click.tif"));
    QCoreApplication::sendEvent(&next, &leave);
    EXPECT_EQ(next.imageName(), QStringLiteral("scrollDown.tif"));

    QVChannelButton previous(QVChannelButton::kPreviousRow);
    previous.setEnabled(false);
    QCoreApplication::sendEvent(&previous, &enter);
    EXPECT_EQ(previous.imageName(), QStringLiteral("ScrollUp.tif"));
    // The hover is remembered although a disabled button does not show it, so the picture and the
    // flag have to be checked apart.
    EXPECT_TRUE(previous.isMouseEntered());
    QCoreApplication::sendEvent(&previous, &leave);
    EXPECT_EQ(previous.imageName(), QStringLiteral("ScrollUp.tif"));
    EXPECT_EQ(QVChannelButton::hoverImageName(QVChannelButton::kPreviousRow),
        QStringLiteral("channelMode_Previous_click.tif"));
}

TEST(ProgressCell, DrawsOnlyWhileBusyAndWhiteWhenSelected)
{
    QVProgressBarCell cell;
    // An idle cell has no picture name at all, so there is nothing to draw.
    EXPECT_TRUE(cell.imageName(false).isEmpty());
    cell.setSpinning(true);
    EXPECT_EQ(cell.imageName(false), QStringLiteral("progress_indicator.tif"));
    EXPECT_EQ(cell.imageName(true), QStringLiteral("progress_indicator_white.tif"));
}

TEST(SplitView, ArrowKeysGoToTheListAndLettersNowhere)
{
    QVSplitView split(Qt::Vertical);
    auto* list = new QListWidget;
    list->addItems({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    list->setCurrentRow(0);
    split.addWidget(list);
    split.addWidget(new QWidget);
    EXPECT_EQ(split.handleWidth(), 2);
    // The key goes to the splitter and not to the list, so the row can only change if the splitter
    // hands the key on.
    QTest::keyClick(&split, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
    // The letter is chosen because a row starts with it: had the list received the key, its
    // type-ahead search would have gone to row 2.
    QTest::keyClick(&split, Qt::Key_C);
    EXPECT_EQ(list->currentRow(), 1);
}

TEST(SmallViews, TheZoomKnobFollowsTheValueAndTheScrollViewDrawsItsRing)
{
    QVZoomSlider slider;
    slider.setRange(180, 400);
    // The images compared below need one fixed size, and the knob's place depends on the width.
    slider.resize(slider.sizeHint());
    EXPECT_EQ(QVZoomSlider::knobOrigin(180, 180, 400, 100), QPointF(2, 4));
    slider.setValue(180);
    const QImage atLeast = slider.grab().toImage();
    slider.setValue(400);
    const QImage atMost = slider.grab().toImage();
    ASSERT_EQ(atLeast.size(), atMost.size());
    // Only the knob moves: from its place at the least value to its place at the most.
    const QRect changed = qvtest::changedRect(atLeast, atMost);
    // An empty difference gives -1, so a knob that did not move fails the check for at least 0.
    const int first = changed.isEmpty() ? -1 : changed.left();
    const int last = changed.right();
    const int width = slider.width();
    EXPECT_GE(first, 0) << "the knob moved";
    // The leftmost changed column is the knob's left edge at the least value; one pixel is allowed
    // for rounding and soft edges.
    EXPECT_LE(std::abs(first - int(QVZoomSlider::knobOrigin(180, 180, 400, width).x())), 1);
    // The knob has a width, so the last changed column must lie to the right of its origin at the
    // greatest value.
    EXPECT_GT(last, int(QVZoomSlider::knobOrigin(400, 180, 400, width).x()));

    // The ring is the scroll view's own: a plain scroll area has none.
    QVScrollView scroll;
    QScrollArea plain;
    // Both areas get the same size, so that the same pixel can be compared in the two images.
    for (QScrollArea* area : { static_cast<QScrollArea*>(&scroll), &plain })
        area->resize(100, 100);
    const QImage ringed = scroll.grab().toImage();
    const QImage bare = plain.grab().toImage();
    const QColor highlight = scroll.palette().color(QPalette::Highlight);
    // The differences of the three channels are added up and may reach 119, which leaves room for
    // a ring blended with what lies under it.
    const auto nearHighlight = [&highlight](QRgb pixel) {
        return std::abs(qRed(pixel) - highlight.red()) + std::abs(qGreen(pixel) - highlight.green())
            + std::abs(qBlue(pixel) - highlight.blue())
            < 120;
    };
    // The middle of each side of a 100 by 100 image; 99 is the last column or row.
    for (const QPoint& edge : { QPoint(0, 50), QPoint(50, 0), QPoint(99, 50), QPoint(50, 99) }) {
        EXPECT_TRUE(nearHighlight(ringed.pixel(edge))) << edge.x() << "," << edge.y();
        EXPECT_NE(ringed.pixel(edge), bare.pixel(edge)) << edge.x() << "," << edge.y();
    }
    EXPECT_EQ(ringed.pixel(50, 50), bare.pixel(50, 50)) << "the inside stays as the scroll area painted it";
}

} // namespace
