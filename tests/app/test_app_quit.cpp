// The idle timer and its work, the quit check with its save, and the menu commands' validation, each driven on
// its own with fakes in place of the rest of the program.

#include "app/Middleware/QVIdleTimer.h"
#include "app/Middleware/QVIdleWork.h"
#include "app/Middleware/QVMenuCommands.h"
#include "app/Middleware/QVQuitCheck.h"
#include "app/QVScriptedAlertPresenter.h"
#include "core/QVXmlWriter.h"
#include "mainwindow/QVMainWindow.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"

#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Message = QVIdleTimer::Message;

// Builds the expected list from UTF-8 literals, in the order given, so that it compares with a
// recorded log by ==. An empty vector gives an empty list, which is how "nothing happened" is
// written in the tables.
QStringList names(const std::vector<const char*>& texts)
{
    QStringList list;
    for (const char* text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

// A clock moved on by hand: the pending wake-up fires once the time has reached it.
class ManualClock : public QVIdleClock {
public:
    // Kept outside the clock and shared, because the timer owns the clock through a unique_ptr.
    // The rig holds the same State and can still move the time and fire the wake-up.
    struct State {
        std::chrono::milliseconds now { 0 };
        // Empty means that no wake-up is pending.
        std::optional<std::chrono::milliseconds> due;
        std::function<void()> wake;
    };
    explicit ManualClock(std::shared_ptr<State> state)
        : mState(std::move(state))
    {
    }
    // Holds one wake-up at a time: a second call replaces the first. The due time is absolute, so
    // a delay of 1000 ms asked for at 500 is due at 1500.
    void wakeAfter(std::chrono::milliseconds delay, std::function<void()> wake) override
    {
        mState->due = mState->now + delay;
        mState->wake = std::move(wake);
    }
    // Clears the callable along with the time, so nothing it captured is kept alive.
    void cancel() override
    {
        mState->due.reset();
        mState->wake = nullptr;
    }

private:
    std::shared_ptr<State> mState;
};

// The member order matters: the timer's initialiser copies clock, and its callback writes to
// calls, so both must be declared before timer. They are then also destroyed after it. The
// callback captures this, so a rig must stay where it was built.
struct IdleTimerRig {
    std::shared_ptr<ManualClock::State> clock = std::make_shared<ManualClock::State>();
    // Each call is stored with the clock's time at that moment, which lets a test compare times
    // and messages together.
    QList<std::pair<std::chrono::milliseconds, Message>> calls;
    QVIdleTimer timer { [this](Message message) {
                           calls.append({ clock->now, message });
                       },
        std::make_unique<ManualClock>(clock), false };

    // Fires the wake-ups due up to the given time, one after another, including those that a
    // wake-up itself asks for. Going from 499 to 2600 stops at 500, 1500 and 2500 before it ends
    // at 2600.
    void advanceTo(std::chrono::milliseconds to)
    {
        while (clock->due && *clock->due <= to) {
            // The time is set to the due moment, not to the target, so the call is recorded at the
            // time it was due and the next delay counts from there.
            clock->now = *clock->due;
            // The pending wake-up is cleared and moved out before it runs, because the timer may
            // call wakeAfter from inside it. Clearing afterwards would wipe out the new one and
            // end the chain.
            clock->due.reset();
            auto wake = std::move(clock->wake);
            wake();
        }
        clock->now = to;
    }
};

// Follows one timer through a whole life: quiet, idle, input, typing, idle again, removed. The
// expected times are exact, since the manual clock leaves no room for delay.
TEST(IdleTimer, FiresHalfASecondAfterInputThenEverySecondAndOnceMoreWhenInputComes)
{
    IdleTimerRig rig;
    // One millisecond short of the half second, to pin the limit from below.
    rig.advanceTo(499ms);
    EXPECT_TRUE(rig.calls.isEmpty());
    rig.advanceTo(2600ms);
    const QList<std::pair<std::chrono::milliseconds, Message>> idle { { 500ms, Message::Started },
        { 1500ms, Message::Idling }, { 2500ms, Message::Idling } };
    EXPECT_EQ(rig.calls, idle);

    // Input ends the idle period with one more call, then nothing until half a second of quiet.
    rig.timer.userInput();
    // Three idle calls and the Stopped call. Stopped comes at once, inside userInput, without the
    // clock moving on.
    ASSERT_EQ(rig.calls.size(), 4);
    EXPECT_EQ(rig.calls.last(), std::make_pair(2600ms, Message::Stopped));
    rig.advanceTo(3000ms);
    // This input restarts the half second: the next Started is due at 3000 + 500 = 3500, not at
    // 2600 + 500 = 3100.
    rig.timer.userInput(); // typing on: no idle period, no call
    rig.advanceTo(3499ms);
    EXPECT_EQ(rig.calls.size(), 4);
    rig.advanceTo(3500ms);
    EXPECT_EQ(rig.calls.last(), std::make_pair(3500ms, Message::Started));

    // After remove neither the passing of time nor new input may start a period again, so the
    // count stays at the five calls made so far.
    rig.timer.remove();
    rig.advanceTo(10000ms);
    rig.timer.userInput();
    EXPECT_EQ(rig.calls.size(), 5);
}

TEST(IdleTimer, OnlyInputEventsCount)
{
    EXPECT_TRUE(QVIdleTimer::isUserInput(QEvent::KeyPress));
    EXPECT_TRUE(QVIdleTimer::isUserInput(QEvent::MouseMove));
    EXPECT_TRUE(QVIdleTimer::isUserInput(QEvent::Wheel));
    EXPECT_FALSE(QVIdleTimer::isUserInput(QEvent::Paint));
    EXPECT_FALSE(QVIdleTimer::isUserInput(QEvent::Timer));
}

// Passes no clock, so the calls have to come without anyone moving the time by hand. Waiting for
// two calls shows that the timer asks for its next wake-up by itself; the 20 seconds are only an
// upper limit for a slow machine.
TEST(IdleTimer, TheProgramClockCallsAfterTheFirstDelay)
{
    int calls = 0;
    QVIdleTimer timer([&calls](Message) { ++calls; }, nullptr, false);
    EXPECT_TRUE(qvtest::waitUntil([&] { return calls >= 2; }, 20s));
    EXPECT_TRUE(timer.isIdling());
}

// Every hook writes a word to one log, so a test checks both which steps ran and their order. The
// hooks capture this, so the rig must not be copied or moved.
struct IdleWorkRig {
    QStringList log;
    // With -1 no view's downloads are refreshed, which keeps "downloads" out of the log in the
    // housekeeping tests.
    int viewType = -1;
    // A mode that does not hold the refresh back; the full screen cases use 1.
    int mode = 3;
    QVIdleWork work { {} };

    IdleWorkRig()
    {
        QVIdleWork::Hooks& hooks = work.hooks();
        // Makes a hook that logs a fixed word. Only the pointer is captured, so the text must
        // outlive the rig, as string literals do.
        const auto note = [this](const char* what) { return [this, what] { log.append(QString::fromLatin1(what)); }; };
        hooks.pluginManagerIdle = note("pools");
        hooks.conversionIdle = note("conversion");
        hooks.registryIdle = note("registry");
        hooks.updateIdle = note("update");
        // Logs the count as it stands while the hook runs. That is what proves the reset comes
        // before the director's turn and not after it.
        hooks.directorIdle = [this] { log.append(QStringLiteral("director count=%1").arg(work.idleCount())); };
        hooks.playDisplayMode = [this] { return mode; };
        hooks.viewType = [this] { return viewType; };
        hooks.refreshDownloading = note("downloads");
    }
};

TEST(IdleWork, EveryTenthCallRunsTheHousekeepingInOrderAndResetsTheCountBeforeTheDirector)
{
    IdleWorkRig rig;
    // Nine calls are one short of a round, so nothing may be logged yet.
    for (int i = 0; i < 9; ++i)
        rig.work.TimerAction();
    EXPECT_TRUE(rig.log.isEmpty());
    rig.work.TimerAction();
    EXPECT_EQ(rig.log, names({ "pools", "conversion", "registry", "update", "director count=0" }));
    rig.log.clear();
    // A second full round gives the same five entries again, so counting starts over from 0.
    for (int i = 0; i < 10; ++i)
        rig.work.TimerAction();
    EXPECT_EQ(rig.log.size(), 5);

    QVIdleWork bare({}); // nothing built yet: every step is skipped
    for (int i = 0; i < 25; ++i)
        bare.TimerAction();
    // The count goes on without hooks: 25 calls reset it at the 10th and the 20th, which leaves 5.
    EXPECT_EQ(bare.idleCount(), 5);
}

TEST(IdleWork, EveryViewTypeMovesTheShownDownloadsOnceUnlessSomethingPlaysFullScreen)
{
    struct Case {
        int viewType;
        int mode;
        std::vector<const char*> expected;
    };
    // The first four cases differ in view type but expect the same single refresh. The last two
    // each take away one condition: no view type at all, then mode 1 with a view that would
    // otherwise be refreshed.
    const Case cases[] = {
        { 0, 3, { "downloads" } },
        { 1, 3, { "downloads" } },
        { 2, 3, { "downloads" } },
        { 3, 0, { "downloads" } },
        { -1, 3, {} },
        { 1, 1, {} },
    };
    for (const Case& c : cases) {
        // Folds both inputs into one number that differs for each case: view type 3 with mode 0
        // traces as 30, and -1 with mode 3 as -7.
        SCOPED_TRACE(c.viewType * 10 + c.mode);
        IdleWorkRig rig;
        rig.viewType = c.viewType;
        rig.mode = c.mode;
        // A single call, so the refresh is seen alone: the housekeeping waits for the tenth.
        rig.work.TimerAction();
        EXPECT_EQ(rig.log, names(c.expected));
    }
    // Full screen stops the redraw, not the housekeeping.
    IdleWorkRig full;
    full.viewType = 2;
    full.mode = 1;
    for (int i = 0; i < 10; ++i)
        full.work.TimerAction();
    // Exactly the five housekeeping entries. Had any of the ten calls refreshed the downloads, the
    // log would be longer.
    EXPECT_EQ(full.log.size(), 5);
    EXPECT_FALSE(full.log.contains(QStringLiteral("grid")));
}

// ---- quitting ----

struct QuitRig {
    std::shared_ptr<QVScriptedAlertPresenter> presenter;
    // Bits of running activities, such as kExportBit; 0 means none. Downloads are not among them
    // here but have their own flag below.
    int status = 0;
    bool downloading = false;
    bool sheet = false;
    // Not zero, so a quit that gets through saves unless a test sets this to 0.
    int unsaved = 3;
    // 0 stands for a successful save; the failure tests set -1 or kNoSpaceLeft.
    int saveResult = 0;
    int cancels = 0;
    int saves = 0;
    // Empty until the check has answered, which tells "refused" from "not answered yet".
    std::optional<bool> decision;
    std::unique_ptr<QVQuitCheck> check;

    // The answers are used up in order, one for each alert that asks. What a number means depends
    // on the alert: 0 goes on and 1 cancels when work is in progress, but 0 cancels and 1 goes on
    // after a failed save.
    explicit QuitRig(QList<int> answers = {})
        : presenter(std::make_shared<QVScriptedAlertPresenter>(std::move(answers)))
    {
        // The presenter is shared by the whole program and the destructor takes it away again, so
        // two rigs must not overlap. Tests with a table build a new rig in each round for that
        // reason.
        AlertPresenter::setShared(presenter);
        QVQuitCheck::Parts parts;
        parts.mainWindowHasSheet = [this] { return sheet; };
        parts.appStatus = [this] { return status; };
        parts.downloadsInProgress = [this] { return downloading; };
        // Also clears the flag, so that downloads no longer count as running once they are
        // cancelled.
        parts.cancelDownloads = [this] {
            ++cancels;
            downloading = false;
        };
        parts.unsavedChanges = [this] { return unsaved; };
        parts.save = [this] {
            ++saves;
            return saveResult;
        };
        parts.documentsPath = [] { return QStringLiteral("/home/me/Documents"); };
        check = std::make_unique<QVQuitCheck>(std::move(parts));
    }
    ~QuitRig() { AlertPresenter::setShared(nullptr); }

    // Asks to quit and waits for the answer (alerts answer on a later turn of the event loop).
    bool quit()
    {
        decision.reset();
        check->applicationShouldTerminate([this](bool quit) { decision = quit; });
        EXPECT_TRUE(qvtest::waitUntil([this] { return decision.has_value(); }));
        return decision.value_or(false);
    }
};

// One activity takes "is", several take "are". The last two are joined by "and" and the earlier
// ones by commas, with no comma before "and". The expected texts are the English ones.
TEST(QuitCheck, TheActivitiesAreNamedInOnePhrase)
{
    // The activities' own names, as the alert reads them.
    const QString update = Localization::string(QStringLiteral("Update_State"));
    const QString downloads = Localization::string(QStringLiteral("Download_State"));
    const QString exporting = Localization::string(QStringLiteral("Export_State"));
    EXPECT_EQ(QVQuitCheck::activityPhrase({ downloads }), QStringLiteral("downloading is in progress"));
    EXPECT_EQ(QVQuitCheck::activityPhrase({ downloads, exporting }),
        QStringLiteral("downloading and a movie export are in progress"));
    EXPECT_EQ(QVQuitCheck::activityPhrase({ update, downloads, exporting }),
        QStringLiteral("an update, downloading and a movie export are in progress"));
    EXPECT_EQ(
        QVQuitCheck::activityPhrase(names({ "a", "b", "c", "d" })), QStringLiteral("a, b, c and d are in progress"));
}

// Both a download and an export are running, yet one alert asks about them together. Answer 1
// cancels it, and neither the downloads nor the library may have been touched by then.
TEST(QuitCheck, CancellingTheAlertForRunningDownloadsChangesNothing)
{
    QuitRig rig({ 1 });
    rig.downloading = true;
    rig.status = QVQuitCheck::kExportBit;
    EXPECT_FALSE(rig.quit());
    EXPECT_EQ(rig.presenter->shown(), names({ "App_progress_Message" }));
    EXPECT_EQ(rig.cancels, 0);
    EXPECT_EQ(rig.saves, 0);
    EXPECT_TRUE(rig.downloading);
    EXPECT_FALSE(rig.check->shouldTerminate());
}

TEST(QuitCheck, TheQuestionSpeaksOfDownloadsOnlyWhileThereAreAny)
{
    // The closing sentence depends on the downloads: only the last case promises that they can be
    // fetched again, while the others just say that the work stops.
    const struct {
        const char* name;
        bool downloading;
        int status;
        const char* message;
    } cases[] = {
        { "an export alone", false, QVQuitCheck::kExportBit,
            "Quorvel is still working: a movie export is in progress. If you quit now, that work stops before it is "
            "finished." },
        { "an update alone", false, QVQuitCheck::kUpdateBit,
            "Quorvel is still working: an update is in progress. If you quit now, that work stops before it is "
            "finished." },
        { "an export and downloads", true, QVQuitCheck::kExportBit,
            "Quorvel is still working: downloading and a movie export are in progress. If you quit now, that work "
            "stops and unfinished downloads are cancelled; you can download them again later." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Answer 1 ends each case at the question, so nothing after it adds a second message.
        QuitRig rig({ 1 });
        rig.downloading = c.downloading;
        rig.status = c.status;
        EXPECT_FALSE(rig.quit());
        EXPECT_EQ(rig.presenter->messages(), QStringList { QString::fromUtf8(c.message) });
    }
}

// Answer 0 goes on. Three unsaved changes are the rig's default, hence the one save.
TEST(QuitCheck, ConfirmingCancelsTheDownloadsSavesAndQuits)
{
    QuitRig rig({ 0 });
    rig.downloading = true;
    EXPECT_TRUE(rig.quit());
    EXPECT_EQ(rig.cancels, 1);
    EXPECT_EQ(rig.saves, 1);
    EXPECT_FALSE(rig.downloading);
}

// No download is running, yet the cancel hook is called once: the check does not make that call
// depend on downloadsInProgress.
TEST(QuitCheck, WithoutChangesNothingIsWrittenButDownloadsAreStillCancelled)
{
    QuitRig rig;
    rig.unsaved = 0;
    EXPECT_TRUE(rig.quit());
    EXPECT_TRUE(rig.presenter->shown().isEmpty());
    EXPECT_EQ(rig.cancels, 1);
    EXPECT_EQ(rig.saves, 0);
}

TEST(QuitCheck, AFailedSaveAsksAndCancelKeepsTheProgramRunning)
{
    struct Case {
        int saveResult;
        const char* message; // a full disk is named as such
    };
    const Case cases[] = { { -1, "read only message" }, { QVXmlWriter::kNoSpaceLeft, "Library_Not_Saved_Disk_Full" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // In this alert 0 is Cancel and 1 is Proceed, the other way round from the question about
        // running work. The first quit uses the 0, the second the 1.
        QuitRig rig({ 0, 1 });
        rig.saveResult = c.saveResult;
        EXPECT_FALSE(rig.quit()); // Cancel: stay
        EXPECT_EQ(rig.presenter->shown(), names({ c.message }));
        // The next quit checks and writes again; Proceed then quits without the changes.
        EXPECT_TRUE(rig.quit());
        // Two saves for two quits: the earlier failure is not remembered, and the write is tried
        // again each time.
        EXPECT_EQ(rig.saves, 2);
        EXPECT_EQ(rig.presenter->shown().size(), 2);
    }
}

// A burn explains itself with an alert, an open sheet does not. Both refuse before any download is
// cancelled or anything is saved.
TEST(QuitCheck, ABurnOrASheetRefusesTheQuit)
{
    QuitRig rig;
    rig.check->burningStarted();
    EXPECT_FALSE(rig.quit());
    EXPECT_EQ(rig.presenter->shown(), names({ "AppQuit" }));
    // Ends the burn first, so that the sheet alone is the reason for the second refusal.
    rig.check->burningFinish();
    rig.sheet = true;
    EXPECT_FALSE(rig.quit());
    EXPECT_EQ(rig.presenter->shown().size(), 1); // refused quietly
    // Both counters only go up, so a sum of 0 means that each is 0.
    EXPECT_EQ(rig.saves + rig.cancels, 0);
}

TEST(QuitCheck, ASecondQuitWhileTheAlertIsUpIsRefusedQuietly)
{
    QuitRig rig({ 0 });
    rig.downloading = true;
    // The first request has its own variable because quit() resets and fills the rig's decision
    // for the second one.
    std::optional<bool> first;
    rig.check->applicationShouldTerminate([&first](bool quit) { first = quit; });
    // The alert answers on a later turn of the event loop, so the first check is still open here
    // and the second request falls into it.
    EXPECT_TRUE(rig.check->isChecking());
    EXPECT_FALSE(rig.quit());
    // Must hold before first is read below; reading an empty optional is undefined.
    ASSERT_TRUE(qvtest::waitUntil([&] { return first.has_value(); }));
    EXPECT_TRUE(*first);
    EXPECT_EQ(rig.saves, 1);
}

// The result is returned directly instead of through a callback, and no alert appears even when
// the save fails: the return value is the only sign of it.
TEST(QuitCheck, TheSaveWithoutDialogsCancelsWritesAndReportsAFailure)
{
    QuitRig rig;
    rig.downloading = true;
    EXPECT_TRUE(rig.check->saveWithoutDialogs());
    EXPECT_EQ(rig.cancels, 1);
    EXPECT_EQ(rig.saves, 1);
    rig.saveResult = -1;
    EXPECT_FALSE(rig.check->saveWithoutDialogs());
    EXPECT_TRUE(rig.presenter->shown().isEmpty());
}

// ---- menu commands ----

TEST(MenuCommands, ValidationFollowsTheRulesInOrder)
{
    using C = QVMenuCommands::Command;
    using S = QVMenuCommands::MenuState;
    // One row for each question to validate: the command, the state it is asked in, and whether
    // the item may be used.
    struct Case {
        const char* name;
        C command;
        S state;
        bool expected;
    };
    // Each state departs from the default only in the fields its rule reads, so a failing row
    // points at one rule.
    S sheet;
    sheet.mainWindowHasSheet = true;
    // Playback is tested with the main window not being key. In this state Close is refused while
    // Help and Preferences stay available.
    S notKeyPlaying;
    notKeyPlaying.mainWindowIsKey = false;
    notKeyPlaying.videoPlaying = true;
    S notKeySlideshow;
    notKeySlideshow.mainWindowIsKey = false;
    notKeySlideshow.slideshowPlaying = true;
    S burning;
    burning.burnInProgress = true;
    S checking;
    checking.automaticUpdateInProgress = true;
    // Photo and video folders have separate flags. Setting only one shows that the video command
    // does not read the photo's.
    S photoOnly;
    photoOnly.photoSmartFolderAllowed = true;
    S itemsToSelect;
    itemsToSelect.selectAllAllowed = true;
    // The rows that share a state matter as pairs: a sheet refuses Preferences but not Close, and
    // a burn refuses Close but not Help.
    const Case cases[] = {
        { "preferences under a sheet", C::Preferences, sheet, false },
        { "close under a sheet", C::Close, sheet, true },
        { "help while playing", C::Help, notKeyPlaying, true },
        { "close while a video plays", C::Close, notKeyPlaying, false },
        { "close while a slideshow plays", C::Close, notKeySlideshow, false },
        { "preferences while a video plays", C::Preferences, notKeyPlaying, true },
        { "close while burning", C::Close, burning, false },
        { "help while burning", C::Help, burning, true },
        { "updates during an automatic check", C::CheckForUpdates, checking, false },
        { "close otherwise", C::Close, S(), true },
        { "photo smart folder when the handler allows it", C::NewPhotoSmartFolder, photoOnly, true },
        { "video smart folder when the handler refuses it", C::NewVideoSmartFolder, photoOnly, false },
        { "photo smart folder when the handler refuses it", C::NewPhotoSmartFolder, S(), false },
        { "select all with items not all selected", C::SelectAll, itemsToSelect, true },
        { "select all with nothing left to select", C::SelectAll, S(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QVMenuCommands::validate(c.command, c.state), c.expected);
    }
}

TEST(MenuCommands, AShortcutIsRefusedWhileItsMenuItemWouldBeDisabled)
{
    using C = QVMenuCommands::Command;
    QVMainWindow window;
    int closes = 0;
    QVMenuCommands::MenuState state;
    // Only Close gets a handler. The state comes through a callable, so changes made to the
    // variable later are seen at the next question; state and closes are declared first because
    // the lambdas refer to them.
    QVMenuCommands commands(&window, { { C::Close, [&closes] { ++closes; } } }, [&state] { return state; });
    window.show();
    QApplication::setActiveWindow(&window);
    // Shortcuts are matched against the active window, so without this the key presses below could
    // go nowhere and the first count of 0 would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    state.burnInProgress = true;
    QAction* close = commands.action(C::Close);
    auto* menu = qobject_cast<QMenu*>(close->parent());
    ASSERT_NE(menu, nullptr);
    // The signal is sent by hand: the items are validated as for a real opening, without a popup
    // taking the keyboard.
    Q_EMIT menu->aboutToShow();
    EXPECT_FALSE(close->isEnabled());
    Q_EMIT menu->aboutToHide();
    EXPECT_TRUE(close->isEnabled()); // so that the shortcut reaches the command, which decides again
    // The action is enabled now, so the refusal has to come from the command itself, which reads
    // the state again.
    QTest::keySequence(&window, close->shortcut());
    EXPECT_EQ(closes, 0);

    // The same keys now run the handler, which shows that the shortcut did reach the command
    // before.
    state.burnInProgress = false;
    QTest::keySequence(&window, close->shortcut());
    EXPECT_EQ(closes, 1);

    // Commands whose part of the program is not there stay disabled.
    EXPECT_FALSE(commands.validateMenuItem(C::Preferences));
    // No handler was given for this command, so perform returns false although the state does not
    // forbid it.
    EXPECT_FALSE(commands.perform(C::CheckForUpdates));
}

TEST(MenuCommands, TheNewSmartFolderItemsFollowTheHandlersAnswers)
{
    using C = QVMenuCommands::Command;
    QVMainWindow window;
    // Takes 1 for a photo folder and 2 for a video folder, so the content shows which handler ran.
    QList<int> created;
    QVMenuCommands::MenuState state;
    QVMenuCommands commands(&window,
        { { C::NewPhotoSmartFolder, [&created] { created.append(1); } },
            { C::NewVideoSmartFolder, [&created] { created.append(2); } } },
        [&state] { return state; });
    QAction* photo = commands.action(C::NewPhotoSmartFolder);
    QAction* video = commands.action(C::NewVideoSmartFolder);
    // The two items sit in a submenu of their own, found as the action's parent. Its aboutToShow
    // is the signal that validates them.
    auto* submenu = qobject_cast<QMenu*>(photo->parent());
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(submenu->menuAction()->text(), Localization::string(QStringLiteral("New_Smart_Folder_Menu_Title")));
    EXPECT_EQ(video->parent(), submenu);

    // Only the photo flag is set, so the two items must come out differently from one opening.
    state.photoSmartFolderAllowed = true;
    Q_EMIT submenu->aboutToShow();
    EXPECT_TRUE(photo->isEnabled());
    EXPECT_FALSE(video->isEnabled());
    Q_EMIT submenu->aboutToHide();

    // perform decides from the state and reports whether the command ran. The refused video
    // command must leave no 2 in the list.
    EXPECT_FALSE(commands.perform(C::NewVideoSmartFolder));
    EXPECT_TRUE(commands.perform(C::NewPhotoSmartFolder));
    EXPECT_EQ(created, QList<int> { 1 });
}

} // namespace
