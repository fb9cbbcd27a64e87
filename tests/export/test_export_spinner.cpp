// The shared progress indicator: the two activity states, the wheel and the title they give, and the stop
// button of a running export.

#include "mainwindow/QVMainWindow.h"
#include "views/Controls/QVProgressIndicatorController.h"
#include "views/Controls/QVProgressIndicatorView.h"
#include "views/Controls/QVProgressWheel.h"

#include <QDir>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Controller = QVProgressIndicatorController;

// One call on the controller and what must hold right after it. The codes are written as constants
// or as plain numbers: in the table below, start 0 gives the export's title and start 2 the
// fetching title, just as the named start constants do.
struct Step {
    bool start; // animationStart, else animationStop
    int code;
    QString title; // expected after the step
    bool wheelShown;
};

struct Sequence {
    const char* name;
    QList<Step> steps;
};

class SpinnerTest : public ::testing::Test {
protected:
    SpinnerTest() { controller.setViews(&wheel, &field, &stopButton); }

    void apply(const Step& step)
    {
        if (step.start)
            controller.animationStart(step.code);
        else
            controller.animationStop(step.code);
    }

    QVProgressWheel wheel;
    QLabel field;
    QToolButton stopButton;
    // Declared last, so it is destroyed first, while the three widgets whose addresses it was
    // given still exist. Keep it below them.
    Controller controller;
};

TEST_F(SpinnerTest, titlesAndWheelFollowTheActivities)
{
    const QString both = QStringLiteral("Exporting and Fetching Data...");
    const QString exporting = QStringLiteral("Exporting...");
    const QString fetching = QStringLiteral("Fetching Data...");
    // The third sequence shows that title and state are separate. After starts 0 and 2 the title
    // names both activities; stop 5 takes fetching out of the title, yet when stop 1 then ends the
    // export, "Fetching Data..." comes back and the wheel stays, because the fetching itself was
    // still running.
    const QList<Sequence> sequences = {
        { "export, then fetching, fetching ends, export ends",
            { { true, Controller::kExportStarted, exporting, true }, { true, Controller::kFetchingStarted, both, true },
                { false, Controller::kFetchingEnded, exporting, true },
                { false, Controller::kExportEnded, QString(), false } } },
        { "fetching alone", { { true, 2, fetching, true }, { false, 3, QString(), false } } },
        { "stop 5 during an export keeps the export's title",
            { { true, 0, exporting, true }, { true, 2, both, true }, { false, 5, exporting, true },
                { false, 1, fetching, true } } },
        { "stop 4 without an export hides at once while still fetching",
            { { true, 2, fetching, true }, { false, 4, QString(), false } } },
        { "an unknown start code changes no state", { { true, 7, QString(), true }, { false, 9, QString(), false } } },
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        // Each sequence gets its own controller and widgets because states carry over: the third
        // one ends with fetching still running, which would spoil the titles of the next. The null
        // stop button also shows that title and wheel work without one.
        Controller fresh;
        QVProgressWheel freshWheel;
        QLabel freshField;
        fresh.setViews(&freshWheel, &freshField, nullptr);
        int index = 0;
        for (const Step& step : sequence.steps) {
            SCOPED_TRACE(index++);
            step.start ? fresh.animationStart(step.code) : fresh.animationStop(step.code);
            EXPECT_EQ(fresh.title(), step.title);
            EXPECT_EQ(freshField.text(), step.title);
            EXPECT_EQ(fresh.isWheelShown(), step.wheelShown);
            // isWheelShown is the controller's own answer; the wheel is asked as well, so that a
            // controller whose record and widget disagree fails here.
            EXPECT_EQ(freshWheel.isAnimating(), step.wheelShown);
            EXPECT_EQ(freshWheel.isHidden(), !step.wheelShown);
        }
    }
}

TEST_F(SpinnerTest, statesMeanRunningAtZero)
{
    EXPECT_EQ(controller.exportState(), Controller::kIdle);
    EXPECT_EQ(controller.dataFetchingState(), Controller::kIdle);
    controller.animationStart(Controller::kExportStarted);
    EXPECT_EQ(controller.exportState(), Controller::kRunning);
    // Ending the fetching display when no fetching was started must leave the running export
    // alone.
    controller.animationStop(Controller::kFetchingDisplayEndedAtOnce);
    EXPECT_EQ(controller.exportState(), Controller::kRunning);
    controller.animationStart(Controller::kFetchingStarted);
    controller.animationStop(Controller::kFetchingDisplayEnded);
    EXPECT_EQ(controller.dataFetchingState(), Controller::kRunning); // the display ended, not the fetching
    controller.animationStop(Controller::kExportEnded);
    EXPECT_EQ(controller.exportState(), Controller::kIdle);
}

TEST_F(SpinnerTest, startingTwiceKeepsTheWheelTurning)
{
    controller.animationStart(Controller::kExportStarted);
    // No event loop runs in this test, so the phase moves by these two calls alone. Still finding
    // 2 after the second start proves that the wheel was not restarted from the beginning.
    wheel.advance();
    wheel.advance();
    ASSERT_EQ(wheel.phase(), 2);
    controller.animationStart(Controller::kFetchingStarted);
    EXPECT_EQ(wheel.phase(), 2);
    EXPECT_TRUE(wheel.isAnimating());
}

TEST_F(SpinnerTest, shadowDependsOnTheTextColour)
{
    const QColor underWhite = Controller::shadowColourForText(Qt::white);
    // rgb() leaves the alpha out, so colour and opacity are checked apart, the opacity with a
    // tolerance because QColor stores channels with limited precision.
    EXPECT_EQ(underWhite.rgb(), QColor(Qt::black).rgb());
    EXPECT_NEAR(underWhite.alphaF(), 0.35, 0.01);
    // The near-white 250, 255, 255 is here to show that being light is not enough: it gets the
    // same white shadow as black and gray, while pure white text gets a black one.
    for (const QColor& text : { QColor(Qt::black), QColor(250, 255, 255), QColor(Qt::gray) }) {
        const QColor shadow = Controller::shadowColourForText(text);
        EXPECT_EQ(shadow.rgb(), QColor(Qt::white).rgb()) << text.name().toStdString();
        EXPECT_NEAR(shadow.alphaF(), 0.65, 0.01);
    }
}

TEST_F(SpinnerTest, stopButtonShowsOnlyWhileAnExportCanBeStopped)
{
    int stops = 0;
    controller.animationStart(Controller::kFetchingStarted);
    // The stopper is handed over before the export starts. It must be kept until then without
    // showing the button, and starting the export must reveal the button with no second call.
    controller.setExportStopper([&stops] { ++stops; });
    EXPECT_TRUE(stopButton.isHidden()); // fetching cannot be stopped here
    controller.animationStart(Controller::kExportStarted);
    EXPECT_FALSE(stopButton.isHidden());
    // 0.426 is 42.6 percent, and the tooltip says 42: the share is cut down, not rounded to 43.
    controller.setExportProgress(0.426);
    EXPECT_EQ(field.toolTip(), QStringLiteral("42 % exported"));
    stopButton.click();
    EXPECT_EQ(stops, 1);
    controller.animationStop(Controller::kExportEnded);
    EXPECT_TRUE(stopButton.isHidden());
    EXPECT_TRUE(field.toolTip().isEmpty());
    // Hiding a button does not keep click() from working on it, so a hidden button alone would not
    // explain the unchanged count.
    stopButton.click();
    EXPECT_EQ(stops, 1); // the ended export's stopper is gone
}

TEST(SpinnerViewTest, theSharedControllerDrivesTheViewItWasGiven)
{
    QVProgressIndicatorView view;
    view.resize(300, 24);
    view.show();
    // The test hands the view to no controller: constructing it is enough for the shared one to
    // drive it. So the view has to exist before the start below.
    Controller* shared = Controller::sharedProgressIndicatorController();
    shared->animationStart(Controller::kExportStarted);
    EXPECT_TRUE(view.wheel()->isAnimating());
    EXPECT_EQ(view.titleField()->text(), QStringLiteral("Exporting..."));
    view.wheel()->advance();
    const QImage picture = view.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    // Where the screenshots go when someone wants to look at them.
    const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        picture.save(QDir(folder).filePath(QStringLiteral("export-spinner.png")));
    // The shared controller outlives this test, so the export started here has to be ended here,
    // or the next test would begin with it still running.
    shared->animationStop(Controller::kExportEnded);
    EXPECT_FALSE(view.wheel()->isAnimating());
    EXPECT_TRUE(view.titleField()->text().isEmpty());
}

TEST(SpinnerViewTest, theMainWindowShowsItInItsStatusBand)
{
    QVMainWindow window;
    window.resize(900, 500);
    // isVisible is true only when the parents are shown too, so the checks on the wheel and the
    // button below need the window on screen.
    window.show();
    auto* view = window.statusPlace()->findChild<QVProgressIndicatorView*>();
    ASSERT_NE(view, nullptr);
    Controller* shared = Controller::sharedProgressIndicatorController();
    shared->animationStart(Controller::kExportStarted);
    // Here the stopper arrives after the start, the reverse of the order in the stop button's own
    // test; the button has to show either way.
    shared->setExportStopper([] {});
    EXPECT_TRUE(view->wheel()->isVisible());
    EXPECT_TRUE(view->stopButton()->isVisible());
    const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        window.grab().save(QDir(folder).filePath(QStringLiteral("export-mainwindow.png")));
    shared->animationStop(Controller::kExportEnded);
    EXPECT_FALSE(view->wheel()->isVisible());
    EXPECT_FALSE(view->stopButton()->isVisible());
}

} // namespace
