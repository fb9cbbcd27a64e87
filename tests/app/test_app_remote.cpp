/*
 * Sends remote control buttons through the routing and checks who receives them. A fake listener
 * emits the events; the controller finds the focused object, looks up its responder and calls one
 * callback for presses and another for the release of held buttons. When nothing answers the menu
 * button, the focus goes back to the source list. The first group tests this with plain widgets,
 * the second asks the lookup directly for the program's own views, and the last tests use real
 * keyboard focus and overlay windows. The controller must be told that the program is active
 * before it passes events on.
 */
#include "app/Middleware/QVAppleRemoteController.h"
#include "app/Middleware/QVOverlayChannelTarget.h"
#include "app/Middleware/QVRemoteChannelInterface.h"
#include "core/QVMediaItem.h"
#include "mainwindow/QVOutlineView.h"
#include "platform/RemoteCode.h"
#include "platform/RemoteListener.h"
#include "platform/SoundPlayer.h"
#include "platform/UserDefaults.h"
#include "playback/Channel/QVChannelController.h"
#include "playback/Channel/QVOverLayWindow.h"
#include "playback/Movie/QVMovieController.h"
#include "playback/Movie/QVQTMovieView.h"
#include "playback/Photo/QVImageView.h"
#include "support/FakeContentPane.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/List/QVListViewClass.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A listener the test speaks for.
class FakeListener : public RemoteListener {
public:
    // The tests look at the result right after this call without running the event loop, so the
    // signal has to be handled directly and not queued.
    void send(int code, bool pressed) { Q_EMIT buttonEvent(code, pressed); }

protected:
    // Opening always succeeds, so whether the listener is listening depends only on what the
    // controller asks of it.
    bool openSource() override { return true; }
    void closeSource() override { }
};

// A widget that takes the remote and writes down what it got: "down:N" and "up:N".
class RemoteWidget : public QWidget {
public:
    // With false the widget takes presses but offers no callback for releases.
    explicit RemoteWidget(bool answersUp = true)
        : mAnswersUp(answersUp)
    {
        // A plain QWidget does not accept focus by click or tab; this lets it behave like a real
        // receiver.
        setFocusPolicy(Qt::StrongFocus);
    }
    bool mAnswersUp;
    QStringList got;
};

// Takes the place of the shared player, so a test can read the names of the sounds instead of
// hearing them.
class RecordingSounds : public SoundPlayer {
public:
    void play(const QString& name) override { played << name; }
    QStringList played;
};

// A channel window stand-in.
class FakeChannel : public QVRemoteChannelInterface {
public:
    QObject* window = nullptr;
    QList<int> codes;
    // Compares addresses only, so any widget can act as the channel window once window points at
    // it.
    bool isChannelWindow(const QObject* object) const override { return object == window; }
    void channelWindowRemoteButtonDown(QObject*, int code) override { codes << code; }
};

// Replaces the program around the controller with hooks. A test sets the focus by assigning mFirst
// and reads the outcome from the widgets' logs and mSelectedRows.
class RemoteRouting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Handed to the controller as a raw pointer. The fixture keeps it only to send events and
        // never deletes it.
        mListener = new FakeListener;
        QVAppleRemoteController::Hooks hooks;
        // Read anew for each event, so a test can move the focus between two sends.
        hooks.firstResponder = [this] { return mFirst.data(); };
        hooks.mainWindowHasSheet = [this] { return mSheet; };
        hooks.initialResponder = [this]() -> QWidget* { return &mSourceList; };
        // Moving mFirst here matters: after the controller selects the row, the menu press is
        // offered to the new first responder, which must be the source list.
        hooks.selectSourceListRow = [this](int row) {
            mSelectedRows << row;
            // The source list is now the key window's first responder.
            mFirst = &mSourceList;
        };
        mController = std::make_unique<QVAppleRemoteController>(mListener, std::move(hooks));
        // Teaches the controller about RemoteWidget. An empty responder means "not mine", which is
        // also the result for a null object, since the cast then gives null.
        mController->responders().addLookup([](QObject* object) -> QVRemoteResponder {
            auto* widget = dynamic_cast<RemoteWidget*>(object);
            if (widget == nullptr)
                return {};
            QVRemoteResponder responder;
            responder.onRemoteButtonDown = [widget](int code) { widget->got << QStringLiteral("down:%1").arg(code); };
            // Left empty when the widget does not answer releases, because the controller tells by
            // the callback's presence whether it may send one.
            if (widget->mAnswersUp)
                responder.remoteUp = [widget](int direction) { widget->got << QStringLiteral("up:%1").arg(direction); };
            return responder;
        });
        mController->awakeFromNib();
        // Starts the listening; without it no event would get through.
        mController->applicationWillBecomeActive();
    }

    FakeListener* mListener = nullptr;
    std::unique_ptr<QVAppleRemoteController> mController;
    // A QPointer, because the tests point it at widgets on their own stack: it becomes null when
    // such a widget is destroyed before the fixture.
    QPointer<QObject> mFirst;
    bool mSheet = false;
    RemoteWidget mSourceList;
    QList<int> mSelectedRows;
};

// Every listed press arrives with its code unchanged. Of the releases only two arrive, with a
// direction in place of the code: 2048 gives 0 and 4096 gives 1. The others are dropped, the menu
// button's among them.
TEST_F(RemoteRouting, EveryPressGoesToTheFocusedReceiverAndOnlyHeldReleasesFollow)
{
    RemoteWidget receiver;
    mFirst = &receiver;
    const struct {
        int code;
        bool pressed;
        QString got; // empty: nothing reaches it
    } cases[] = {
        { 2, true, QStringLiteral("down:2") },
        { 4, true, QStringLiteral("down:4") },
        { 8, true, QStringLiteral("down:8") },
        { 16, true, QStringLiteral("down:16") },
        { 32, true, QStringLiteral("down:32") },
        { 64, true, QStringLiteral("down:64") },
        { 512, true, QStringLiteral("down:512") },
        { 1024, true, QStringLiteral("down:1024") },
        { 2048, true, QStringLiteral("down:2048") },
        { 4096, true, QStringLiteral("down:4096") },
        { 8192, true, QStringLiteral("down:8192") },
        { 2048, false, QStringLiteral("up:0") },
        { 4096, false, QStringLiteral("up:1") },
        { 2, false, {} },
        { 8, false, {} },
        { 16, false, {} },
        { 32, false, {} },
        { 512, false, {} },
        { 1024, false, {} },
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that a dropped event shows as an empty list and not as the
        // previous entry.
        receiver.got.clear();
        mListener->send(c.code, c.pressed);
        EXPECT_EQ(receiver.got, c.got.isEmpty() ? QStringList() : QStringList { c.got })
            << c.code << (c.pressed ? " pressed" : " released");
    }
    EXPECT_TRUE(mSelectedRows.isEmpty()) << "menu stays where the focus answers the remote";
}

// The press is delivered, but the release has no callback to go to and must be dropped without a
// call to an empty function.
TEST_F(RemoteRouting, AHeldReleaseGoesOnlyWhereRemoteUpIsAnswered)
{
    RemoteWidget receiver(false);
    mFirst = &receiver;
    mListener->send(RemoteCode::kRightHeld, true);
    mListener->send(RemoteCode::kRightHeld, false);
    EXPECT_EQ(receiver.got, QStringList { QStringLiteral("down:2048") });
}

TEST_F(RemoteRouting, MenuWhereNothingAnswersBringsTheFocusBackToTheSourceList)
{
    // The fixture's lookup does not know a line edit, so its responder is empty and the menu
    // button has to fall back.
    QLineEdit field;
    mFirst = &field;
    mListener->send(RemoteCode::kMenu, true);
    EXPECT_EQ(mSelectedRows, QList<int> { 1 });
    EXPECT_EQ(mSourceList.got, QStringList { QStringLiteral("down:8") }) << "the press is offered to the source list";

    // Release as well as press: from a place without remote handling the release moves the focus too.
    mSourceList.got.clear();
    mSelectedRows.clear();
    // Has to be set again, since the row hook has moved the focus to the source list.
    mFirst = &field;
    mListener->send(RemoteCode::kMenu, false);
    EXPECT_EQ(mSelectedRows, QList<int> { 1 });
    EXPECT_TRUE(mSourceList.got.isEmpty()) << "a release is no press";

    // Other buttons never move the focus.
    mSelectedRows.clear();
    mFirst = &field;
    // None of these has a receiver here, and unlike menu they are simply dropped.
    for (const int code : { 2, 4, 16, 32, 64, 512 })
        mListener->send(code, true);
    EXPECT_TRUE(mSelectedRows.isEmpty());
    EXPECT_EQ(mFirst.data(), &field);
}

// The same start as the test before, with only the sheet added: neither press nor release may
// select a row or reach the source list.
TEST_F(RemoteRouting, MenuNeverMovesTheFocusWhileASheetIsUp)
{
    QLineEdit field;
    mFirst = &field;
    mSheet = true;
    mListener->send(RemoteCode::kMenu, true);
    mListener->send(RemoteCode::kMenu, false);
    EXPECT_TRUE(mSelectedRows.isEmpty());
    EXPECT_TRUE(mSourceList.got.isEmpty());
}

TEST_F(RemoteRouting, NothingHappensWhileTheProgramIsInactive)
{
    RemoteWidget receiver;
    mFirst = &receiver;
    mController->applicationWillResignActive();
    EXPECT_FALSE(mListener->isListening());
    // The fake emits whether it is listening or not, so these events also check that nothing is
    // passed on while the program is inactive.
    mListener->send(RemoteCode::kPlay, true);
    mListener->send(RemoteCode::kRightHeld, false);
    QLineEdit field;
    mFirst = &field;
    mListener->send(RemoteCode::kMenu, true);
    EXPECT_TRUE(receiver.got.isEmpty());
    EXPECT_TRUE(mSelectedRows.isEmpty());

    // Routing resumes with the next press. Only that one is received; the events sent in between
    // are not made up for.
    mController->applicationWillBecomeActive();
    mFirst = &receiver;
    mListener->send(RemoteCode::kPlay, true);
    EXPECT_EQ(receiver.got, QStringList { QStringLiteral("down:16") });
}

// Without a first responder play is dropped, while menu takes the same way back as from a widget
// that does not answer.
TEST_F(RemoteRouting, NoFocusAtAllGoesNowhere)
{
    mFirst = nullptr;
    mListener->send(RemoteCode::kPlay, true);
    mListener->send(RemoteCode::kMenu, true);
    EXPECT_EQ(mSelectedRows, QList<int> { 1 }) << "menu still finds its way back";
}

// ---- the program's own receivers ----

class RemoteReceivers : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSounds = std::make_shared<RecordingSounds>();
        // The player is shared by the whole program, so TearDown has to take it away again.
        SoundPlayer::setShared(mSounds);
        // Set explicitly, so that the sounds expected below do not depend on the stored
        // preference.
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("PlaySoundEffects"), 1);
        // Given as a callable and not as a pointer, so that a list made later in a test is found
        // through mList.
        mResponders.setListView([this] { return mList; });
        mResponders.setChannelTarget(&mChannel);
    }
    void TearDown() override { SoundPlayer::setShared(nullptr); }

    std::shared_ptr<RecordingSounds> mSounds;
    FakeContentPane mPane;
    QVListViewClass* mList = nullptr; // the pane's list view, as the program hands it
    FakeChannel mChannel;
    QVRemoteResponders mResponders;
};

// Asks only whether a callback exists and calls none of them. The movie view alone offers both;
// the grid and the list also answer for their viewports.
TEST_F(RemoteReceivers, EachReceiverAnswersWhatItImplements)
{
    QVThumnailBrowserView grid;
    QVOutlineView sourceList;
    QVQTMovieView movie;
    QVImageView photo;
    QVListViewClass list(mPane);
    QWidget channelWindow;
    QLineEdit field;
    QWidget plain;
    // The list and the channel window are recognised through these pointers, so both are set
    // before the first lookup.
    mList = &list;
    mChannel.window = &channelWindow;
    const struct {
        const char* name;
        QObject* object;
        bool down;
        bool up;
    } cases[] = {
        { "grid", &grid, true, false },
        { "grid's viewport", grid.viewport(), true, false },
        { "source list", &sourceList, true, false },
        { "movie view", &movie, true, true },
        { "photo view", &photo, true, false },
        { "list view", &list, true, false },
        { "list view's viewport", list.viewport(), true, false },
        { "channel window", &channelWindow, true, false },
        { "text field", &field, false, false },
        { "plain widget", &plain, false, false },
        { "nothing", nullptr, false, false },
    };
    for (const auto& c : cases) {
        const QVRemoteResponder responder = mResponders.responderFor(c.object);
        EXPECT_EQ(bool(responder.onRemoteButtonDown), c.down) << c.name;
        EXPECT_EQ(bool(responder.remoteUp), c.up) << c.name;
    }
    // A child of a receiver is not the receiver: only the focused object itself counts.
    QWidget child(&photo);
    EXPECT_FALSE(mResponders.responderFor(&child).onRemoteButtonDown);
}

// Works through the real list view with a fake pane of five rows, r0 to r4. Starting from row 3
// leaves room to move both ways: 2 and 64 go up to row 2, 4 and 32 go down to row 4.
TEST_F(RemoteReceivers, TheListViewsButtonsAreCarriedOutByThePane)
{
    for (int i = 0; i < 5; ++i) {
        auto item = std::make_shared<QVMediaItem>();
        item->setItemID(QStringLiteral("r%1").arg(i));
        item->setTitle(item->itemID());
        mPane.mItems << item;
    }
    QVListViewClass list(mPane);
    mList = &list;
    // Makes the list take over the five items put into the pane; the selections below need the
    // rows.
    list.reloadData();
    // Each button from row 3: the rows it selects and what it asks of the pane.
    const struct {
        int code;
        QList<int> rows;
        QStringList calls;
    } cases[] = {
        { 2, { 2 }, {} },
        { 64, { 2 }, {} },
        { 4, { 4 }, {} },
        { 32, { 4 }, {} },
        { 8, { 3 }, { QStringLiteral("changeResponder") } },
        { 16, { 3 }, { QStringLiteral("playSelectedItemAtIndex:3") } },
        { 512, { 3 }, {} },
        { 2048, { 3 }, {} },
    };
    const QVRemoteResponder responder = mResponders.responderFor(&list);
    ASSERT_TRUE(responder.onRemoteButtonDown);
    // Leaves out the pane's selection notices, which come with any change of row, so that only
    // requests caused by the button itself remain.
    const auto paneCalls = [this] {
        QStringList calls = mPane.mCalls;
        calls.removeIf([](const QString& call) { return call.startsWith(QStringLiteral("tableViewSelection")); });
        return calls;
    };
    for (const auto& c : cases) {
        // Puts every case back on row 3. The logs are cleared after this and not before, so that
        // nothing the selection itself causes is counted.
        list.selectRowIndexes({ 3 }, false);
        mPane.mCalls.clear();
        mSounds->played.clear();
        responder.onRemoteButtonDown(c.code);
        EXPECT_EQ(list.selectedRows(), c.rows) << c.code;
        EXPECT_EQ(paneCalls(), c.calls) << c.code;
        // One sound for each press, even for 512 and 2048, which neither move the selection nor
        // ask anything of the pane.
        EXPECT_EQ(mSounds->played, QStringList { QStringLiteral("Cut.aiff") }) << c.code;
    }
    // With no row selected, play has nothing to play.
    list.clearSelection();
    mPane.mCalls.clear();
    responder.onRemoteButtonDown(RemoteCode::kPlay);
    EXPECT_TRUE(paneCalls().isEmpty());
}

TEST_F(RemoteReceivers, PressesReachTheGridAndTheChannelWindow)
{
    QVThumnailBrowserView grid;
    grid.setContentPane(&mPane);
    // Only the changeResponder calls are counted, so other calls that the grid makes to its pane
    // do not disturb the test.
    mResponders.responderFor(&grid).onRemoteButtonDown(RemoteCode::kMenu);
    EXPECT_EQ(mPane.mCalls.filter(QStringLiteral("changeResponder")).size(), 1) << "the grid's menu button";

    QWidget channelWindow;
    mChannel.window = &channelWindow;
    const QVRemoteResponder channel = mResponders.responderFor(&channelWindow);
    // The channel window gets the codes as they are and in order; what they mean is left to the
    // receiver behind the interface.
    for (const int code : { 2, 4, 8, 16, 32, 64 })
        channel.onRemoteButtonDown(code);
    EXPECT_EQ(mChannel.codes, (QList<int> { 2, 4, 8, 16, 32, 64 }));
}

// ---- with real focus ----

TEST(RemoteFocus, MenuFromATextFieldMovesTheKeyboardFocusToTheSourceList)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    auto* sourceList = new RemoteWidget;
    layout->addWidget(field);
    layout->addWidget(sourceList);
    window.show();
    window.activateWindow();
    // Qt reports a focus widget only in the active window, so the focus checks below depend on
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);

    auto* listener = new FakeListener;
    QList<int> rows;
    // No firstResponder hook is set: the focus here is the real one and not a pointer that the
    // test moves.
    QVAppleRemoteController::Hooks hooks;
    hooks.mainWindowHasSheet = [] { return false; };
    hooks.initialResponder = [sourceList]() -> QWidget* { return sourceList; };
    // Only records the row, unlike the fixture's hook, which also moves the focus. The keyboard
    // focus must therefore be moved by the controller, to the widget that initialResponder
    // returns.
    hooks.selectSourceListRow = [&rows](int row) { rows << row; };
    QVAppleRemoteController controller(listener, std::move(hooks));
    controller.responders().addLookup([sourceList](QObject* object) -> QVRemoteResponder {
        if (object != sourceList)
            return {};
        // Filled in by position: the press callback first, then an empty one for releases.
        return { [sourceList](int code) { sourceList->got << QStringLiteral("down:%1").arg(code); }, {} };
    });
    controller.applicationWillBecomeActive();

    listener->send(RemoteCode::kMenu, true);
    EXPECT_EQ(QApplication::focusWidget(), sourceList);
    EXPECT_EQ(rows, QList<int> { 1 });
    EXPECT_EQ(sourceList->got, QStringList { QStringLiteral("down:8") });
}

// Only channel mode's own list window (an overlay whose delegate is the channel controller) takes the remote;
// another overlay or any other widget is not a channel window and a button sent to it does nothing.
TEST(ChannelRemoteTarget, OnlyTheChannelControllersOverlayIsAChannelWindow)
{
    QVChannelController controller;
    QVOverLayWindow channelWindow;
    // The delegate is what marks an overlay as the channel window; the second overlay is left
    // without one to show the difference.
    channelWindow.setDelegate(&controller);
    QVOverLayWindow otherOverlay;
    QWidget plain;
    const QVOverlayChannelTarget target;
    EXPECT_TRUE(target.isChannelWindow(&channelWindow));
    EXPECT_FALSE(target.isChannelWindow(&otherOverlay));
    EXPECT_FALSE(target.isChannelWindow(&plain));
    QVOverlayChannelTarget sender;
    // There is nothing to compare afterwards: the calls pass if they return without harm for a
    // window that is no channel window.
    sender.channelWindowRemoteButtonDown(&otherOverlay, RemoteCode::kPlay);
    sender.channelWindowRemoteButtonDown(&plain, RemoteCode::kPlay);
}

} // namespace
