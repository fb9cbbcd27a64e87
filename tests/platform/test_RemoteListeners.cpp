/*
 * Drives the remote-control listeners through their real inputs and checks the button numbers and
 * up or down flags they emit. Key events go to a focused widget, kernel input records go through a
 * named pipe, and text lines go through a local socket on which the test plays the daemon. A
 * signal spy gathers buttonEvent, and events() turns it into pairs that can be compared. How long
 * a button was down is judged by a clock the tests inject, while waits for a late up or a hold run
 * in real time on the event loop. The last test joins two back ends in a group and expects them to
 * act as one.
 */
#include "platform/EvdevEventReader.h"
#include "platform/EvdevRemoteListener.h"
#include "platform/LircRemoteListener.h"
#include "platform/QtKeyRemoteListener.h"
#include "platform/RemoteListenerGroup.h"
#include "support/TestUtil.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

using Event = QPair<int, bool>;

// Gives the emissions in order as button number and down flag. The spied signal must carry those
// two arguments in that order, so this suits buttonEvent and not listenerError.
QList<Event> events(const QSignalSpy& spy)
{
    QList<Event> list;
    for (const QList<QVariant>& args : spy)
        list.append({ args.at(0).toInt(), args.at(1).toBool() });
    return list;
}

// A clock the test moves by hand.
struct FakeClock {
    // Milliseconds. The value stands still until a test changes it, so a press and release with no
    // step between them lasted zero time.
    qint64 now = 1000;
    RemoteListener::Clock clock()
    {
        // Captures the object and not the number, so a later change to now is seen at the next
        // reading. The FakeClock must therefore outlive the listener that uses it.
        return [this] { return now; };
    }
};

// Media keys carry no text; QTest's own text lookup knows only printable keys.
void pressKey(QWidget* widget, Qt::Key key)
{
    QTest::sendKeyEvent(QTest::Press, widget, key, QString(), Qt::NoModifier);
}
void releaseKey(QWidget* widget, Qt::Key key)
{
    QTest::sendKeyEvent(QTest::Release, widget, key, QString(), Qt::NoModifier);
}
// Both events fall on the same clock reading, which makes this a short press however slow the
// machine is.
void clickKey(QWidget* widget, Qt::Key key)
{
    pressKey(widget, key);
    releaseKey(widget, key);
}

// A focused widget that records the keys that reach it.
class KeyTarget : public QWidget {
public:
    KeyTarget() { setFocusPolicy(Qt::StrongFocus); }
    QList<int> keys;

protected:
    // Only presses are noted: a click that gets through adds one entry, and a click the listener
    // keeps adds none.
    void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
};

// The listener is never told about the widget, yet it must hear the keys sent there. Members are
// destroyed in reverse order, so the listener goes before the clock it reads.
class QtKeyRemote : public ::testing::Test {
protected:
    void SetUp() override
    {
        mTarget.resize(100, 100);
        mTarget.show();
        mTarget.activateWindow();
        // The window system activates a window in its own time, and keyboard focus takes hold only
        // in an active window, so the focus is set after this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&mTarget));
        mTarget.setFocus();
        mListener.setClock(mClock.clock());
    }
    // The last constructor argument marks the event as an auto-repeat. pressKey and releaseKey
    // leave that mark off, so a marked event has to be built by hand.
    void sendAutoRepeat(QEvent::Type type, Qt::Key key)
    {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(&mTarget, &event);
    }

    KeyTarget mTarget;
    FakeClock mClock;
    QtKeyRemoteListener mListener;
};

TEST_F(QtKeyRemote, MediaKeysBecomeRemoteButtonsAndStopThere)
{
    // Several keys may share one button: both play keys give 16, next and forward give 32,
    // previous and back give 64. Each short press must yield a down and an up with the same
    // number.
    const struct {
        Qt::Key key;
        QList<Event> expected;
    } cases[] = {
        { Qt::Key_VolumeUp, { { 2, true }, { 2, false } } },
        { Qt::Key_VolumeDown, { { 4, true }, { 4, false } } },
        { Qt::Key_Menu, { { 8, true }, { 8, false } } },
        { Qt::Key_MediaTogglePlayPause, { { 16, true }, { 16, false } } },
        { Qt::Key_MediaPlay, { { 16, true }, { 16, false } } },
        { Qt::Key_MediaNext, { { 32, true }, { 32, false } } },
        { Qt::Key_Forward, { { 32, true }, { 32, false } } },
        { Qt::Key_MediaPrevious, { { 64, true }, { 64, false } } },
        { Qt::Key_Back, { { 64, true }, { 64, false } } },
    };
    mListener.startListening();
    ASSERT_TRUE(mListener.isListening());
    for (const auto& c : cases) {
        // A new spy for each key keeps one case's events out of the next, while the clock simply
        // runs on.
        QSignalSpy spy(&mListener, &RemoteListener::buttonEvent);
        pressKey(&mTarget, c.key);
        // 100 ms down counts as a short press. Where the tests below let 600 ms pass, the same
        // next key gives 2048 instead of 32.
        mClock.now += 100;
        releaseKey(&mTarget, c.key);
        // The button goes up once the key has stayed up for the repeat window.
        EXPECT_TRUE(qvtest::waitUntil([&] { return spy.size() >= c.expected.size(); })) << c.key;
        EXPECT_EQ(events(spy), c.expected) << c.key;
    }
    EXPECT_TRUE(mTarget.keys.isEmpty()) << "the remote's keys do not reach the focused widget as well";

    // A key that is no remote button takes the other way: no button event, and the widget receives
    // it.
    QSignalSpy spy(&mListener, &RemoteListener::buttonEvent);
    QTest::keyClick(&mTarget, Qt::Key_A);
    EXPECT_TRUE(spy.isEmpty());
    EXPECT_EQ(mTarget.keys, QList<int> { Qt::Key_A });
}

// A next key means 32 when short and 2048 when held, and which one applies is known only at the
// release or once the press has lasted long enough. Its down event therefore comes late, not at
// the press.
TEST_F(QtKeyRemote, AHeldKeyGivesTheHeldCodeOnceAndAutoRepeatIsNoNewPress)
{
    mListener.startListening();
    QSignalSpy spy(&mListener, &RemoteListener::buttonEvent);
    pressKey(&mTarget, Qt::Key_MediaNext);
    mClock.now += 200;
    // A marked up and down 200 ms into the press. Taken as a real release, it would end the press
    // and lead to a short 32.
    sendAutoRepeat(QEvent::KeyRelease, Qt::Key_MediaNext);
    sendAutoRepeat(QEvent::KeyPress, Qt::Key_MediaNext);
    EXPECT_TRUE(spy.isEmpty()) << "a short time down gives nothing before the release";
    // 200 and 400 make 600 ms since the press, which is past the hold threshold. No key event
    // follows, so only a timer in the listener can report it.
    mClock.now += 400;
    // The hold timer notices the hold while the key is still down.
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(events(spy), (QList<Event> { { 2048, true } }));
    // Once the hold is reported, further repeats add nothing. Only the unmarked release below ends
    // it with the up event for 2048.
    sendAutoRepeat(QEvent::KeyRelease, Qt::Key_MediaNext);
    sendAutoRepeat(QEvent::KeyPress, Qt::Key_MediaNext);
    releaseKey(&mTarget, Qt::Key_MediaNext);
    ASSERT_TRUE(qvtest::waitUntil([&] { return spy.size() >= 2; }));
    EXPECT_EQ(events(spy), (QList<Event> { { 2048, true }, { 2048, false } }));
}

TEST_F(QtKeyRemote, UnflaggedRepeatsOfAHeldKeyAreOneHold)
{
    // X sends a held media key as many ups and downs that say nothing of repeating.
    mListener.startListening();
    QSignalSpy spy(&mListener, &RemoteListener::buttonEvent);
    pressKey(&mTarget, Qt::Key_MediaNext);
    // Fifteen rounds of 40 ms add up to 600 ms. Each up is followed by a down at the same clock
    // reading, so the listener has to join them into one press; otherwise the result would be a
    // row of short 32s.
    for (int i = 0; i < 15; ++i) {
        mClock.now += 40;
        releaseKey(&mTarget, Qt::Key_MediaNext);
        pressKey(&mTarget, Qt::Key_MediaNext);
    }
    // There is no wait before this check, so the hold must be noticed while the key events are
    // handled and not only by the timer.
    EXPECT_EQ(events(spy), (QList<Event> { { 2048, true } })) << "the hold is a fast forward, not a skip";
    // This up is followed by no down, so after the repeat window it counts as the real release.
    releaseKey(&mTarget, Qt::Key_MediaNext);
    ASSERT_TRUE(qvtest::waitUntil([&] { return spy.size() >= 2; }));
    EXPECT_EQ(events(spy), (QList<Event> { { 2048, true }, { 2048, false } }));

    // A second press after the key stayed up is a press of its own.
    spy.clear();
    // The clock has not moved since the hold ended. What makes this a new press is that the up
    // event has already gone out.
    clickKey(&mTarget, Qt::Key_MediaNext);
    ASSERT_TRUE(qvtest::waitUntil([&] { return spy.size() >= 2; }));
    EXPECT_EQ(events(spy), (QList<Event> { { 32, true }, { 32, false } }));
    EXPECT_TRUE(mTarget.keys.isEmpty());
}

TEST_F(QtKeyRemote, TheMenuKeyIsTheRemotesOnlyWhileTheRuleSaysSo)
{
    bool playing = false;
    // The rule reads the local variable by reference, so flipping it takes effect at the next
    // press without a restart.
    mListener.setMenuKeyTaken([&playing] { return playing; });
    mListener.startListening();
    QSignalSpy spy(&mListener, &RemoteListener::buttonEvent);
    clickKey(&mTarget, Qt::Key_Menu);
    EXPECT_EQ(mTarget.keys, QList<int> { Qt::Key_Menu }) << "the focused widget keeps its context-menu key";

    playing = true;
    // The rule says yes at the press and no at the release. If it were asked again at the release,
    // the button would stay down.
    pressKey(&mTarget, Qt::Key_Menu);
    playing = false; // a press that was taken has its release taken too
    releaseKey(&mTarget, Qt::Key_Menu);
    ASSERT_TRUE(qvtest::waitUntil([&] { return spy.size() >= 2; }));
    // The spy has been listening since before the first click, so this list also shows that the
    // click left to the widget produced no button event.
    EXPECT_EQ(events(spy), (QList<Event> { { 8, true }, { 8, false } }));
    EXPECT_EQ(mTarget.keys, QList<int> { Qt::Key_Menu });
}

TEST_F(QtKeyRemote, NothingIsHeardOrTakenWhileStopped)
{
    mListener.startListening();
    QSignalSpy spy(&mListener, &RemoteListener::buttonEvent);
    pressKey(&mTarget, Qt::Key_MediaPrevious);
    // 700 ms is past the threshold, so the previous key gives its held number 4096 instead of 64.
    mClock.now += 700;
    ASSERT_TRUE(spy.wait(5000));
    // The key is still down here. Stopping has to send the up event itself, and at once, since the
    // check below does not wait; otherwise whoever acts on the button would see it held for good.
    mListener.stopListening();
    EXPECT_EQ(events(spy), (QList<Event> { { 4096, true }, { 4096, false } }))
        << "a hold in progress ends with the listening";
    spy.clear();
    // With listening stopped, a key that is otherwise a remote button goes to the widget like any
    // other.
    clickKey(&mTarget, Qt::Key_MediaTogglePlayPause);
    EXPECT_TRUE(spy.isEmpty());
    EXPECT_EQ(mTarget.keys, QList<int> { Qt::Key_MediaTogglePlayPause });
}

// ---- evdev ----

QByteArray record(int type, int code, int value)
{
    // Zeroed first, so the time stamp is zero. Held times in these tests come from the injected
    // clock.
    input_event event {};
    event.type = static_cast<__u16>(type);
    event.code = static_cast<__u16>(code);
    event.value = value;
    // The bytes of the struct in the machine's own layout, which is how the kernel delivers
    // records to a reader of an input device.
    return QByteArray(reinterpret_cast<const char*>(&event), sizeof event);
}

TEST(EvdevReader, KeepsKeyRecordsAndWaitsForTheRestOfAPartOne)
{
    EvdevEventReader reader;
    // Five records, of which three are keys. In a key record the value 1 is down, 2 is a repeat
    // and 0 is up.
    const QByteArray bytes = record(EV_MSC, MSC_SCAN, 7) + record(EV_KEY, KEY_MENU, 1) + record(EV_SYN, SYN_REPORT, 0)
        + record(EV_KEY, KEY_MENU, 2) + record(EV_KEY, KEY_MENU, 0);
    // The first piece holds the whole scan record and five bytes of the menu press. With records
    // of 24 bytes, the cut is at 29.
    const int cut = EvdevEventReader::recordSize() + 5;
    EXPECT_EQ(reader.feed(bytes.left(cut)), (QList<EvdevEventReader::KeyEvent> {})) << "a scan code is no key";
    EXPECT_EQ(reader.pendingBytes(), 5);
    // The five bytes kept from the first call are joined with the rest to give the press. The sync
    // record between the keys is dropped, and nothing is left over.
    EXPECT_EQ(reader.feed(bytes.mid(cut)),
        (QList<EvdevEventReader::KeyEvent> { { KEY_MENU, 1 }, { KEY_MENU, 2 }, { KEY_MENU, 0 } }));
    EXPECT_EQ(reader.pendingBytes(), 0);
}

// A named pipe stands in for the device, with the test holding the writing end. The listener is
// made in SetUp because its path depends on the temporary folder.
class EvdevRemote : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        mPath = mDir.filePath(QStringLiteral("remote"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(mPath).constData(), 0600), 0);
        mListener = std::make_unique<EvdevRemoteListener>(mPath);
        mListener->setClock(mClock.clock());
        mListener->startListening();
        ASSERT_TRUE(mListener->isListening());
        // The reader is open, so the writer's open does not block.
        mWriter = ::open(QFile::encodeName(mPath).constData(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(mWriter, 0);
    }
    void TearDown() override
    {
        // A test that closes the writing end itself sets mWriter to -1, so the descriptor is not
        // closed twice.
        if (mWriter >= 0)
            ::close(mWriter);
    }
    void write(const QByteArray& bytes) { ASSERT_EQ(::write(mWriter, bytes.constData(), bytes.size()), bytes.size()); }

    QTemporaryDir mDir;
    QString mPath;
    FakeClock mClock;
    std::unique_ptr<EvdevRemoteListener> mListener;
    int mWriter = -1;
};

TEST_F(EvdevRemote, RecordsFromThePipeBecomeButtons)
{
    QSignalSpy spy(mListener.get(), &RemoteListener::buttonEvent);
    // No release has been written yet, but the wait below expects an event: volume up reports its
    // down at once, unlike the next key, which first has to show whether it is held.
    write(record(EV_KEY, KEY_VOLUMEUP, 1) + record(EV_SYN, SYN_REPORT, 0));
    ASSERT_TRUE(spy.wait(5000));
    // Three records in one write, so a down and an up read together must still come out as two
    // events in order.
    write(record(EV_KEY, KEY_VOLUMEUP, 0) + record(EV_KEY, KEY_PLAYPAUSE, 1) + record(EV_KEY, KEY_PLAYPAUSE, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.size() >= 4; }, 5000));
    EXPECT_EQ(events(spy), (QList<Event> { { 2, true }, { 2, false }, { 16, true }, { 16, false } }));

    // Held: repeats (value 2) past the threshold, then the release.
    // The press is read at 1000; every later reading of the clock is 600 ms on.
    int readings = 0;
    // Both records go out in one write, which leaves the test no turn between them to move a clock
    // by hand. Counting the readings makes the press 600 ms old when the repeat is handled.
    mListener->setClock([&readings] { return ++readings == 1 ? qint64(1000) : qint64(1600); });
    spy.clear();
    write(record(EV_KEY, KEY_FORWARD, 1) + record(EV_KEY, KEY_FORWARD, 2));
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(events(spy), (QList<Event> { { 2048, true } })) << "held while still down";
    // The A key has no button, so it must add nothing to the two events of the hold.
    write(record(EV_KEY, KEY_FORWARD, 0) + record(EV_KEY, KEY_A, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.size() >= 2; }, 5000));
    EXPECT_EQ(events(spy), (QList<Event> { { 2048, true }, { 2048, false } }));
}

TEST_F(EvdevRemote, ARecordSplitAcrossWritesIsReadWhole)
{
    QSignalSpy spy(mListener.get(), &RemoteListener::buttonEvent);
    const QByteArray bytes = record(EV_KEY, KEY_BACK, 1) + record(EV_KEY, KEY_BACK, 0);
    // Seven bytes end inside the first record, so no button can come of them until the rest is
    // there.
    write(bytes.left(7));
    write(bytes.mid(7));
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.size() >= 2; }, 5000));
    EXPECT_EQ(events(spy), (QList<Event> { { 64, true }, { 64, false } }));
}

TEST_F(EvdevRemote, ADeviceThatGoesAwayStopsTheListenerWithAReason)
{
    QSignalSpy errors(mListener.get(), &RemoteListener::listenerError);
    ::close(mWriter);
    // Closing the only writer gives the listener an end of file. The -1 tells TearDown that the
    // descriptor is gone.
    mWriter = -1;
    ASSERT_TRUE(errors.wait(5000));
    EXPECT_FALSE(mListener->isListening());
    // The message names the device path, so a user with several devices can tell which one failed.
    EXPECT_TRUE(errors.first().first().toString().contains(mPath));
}

TEST(EvdevRemoteOpen, AMissingDeviceOrAPlainFileIsRefusedWithAReason)
{
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("notes.txt")));
    // A file that exists and can be opened but is neither a device nor a pipe; being readable is
    // not enough.
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("hello");
    plain.close();
    for (const QString& path : { dir.filePath(QStringLiteral("missing")), plain.fileName() }) {
        EvdevRemoteListener listener(path);
        // The spy is attached before the start because the error is emitted during startListening:
        // its count is checked below without a wait.
        QSignalSpy errors(&listener, &RemoteListener::listenerError);
        listener.startListening();
        EXPECT_FALSE(listener.isListening()) << path.toStdString();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().first().toString().contains(path));
    }
}

// ---- LIRC ----

TEST(LircLines, ParseAndName)
{
    using Line = LircRemoteListener::Line;
    // The fields are a hexadecimal code, a repeat count, the button name and the remote's name.
    // Only the count and the button name are kept.
    EXPECT_EQ(LircRemoteListener::parseLine("0000000087ee5d0b 00 KEY_PLAYPAUSE apple"),
        (std::optional<Line>(Line { 0, QStringLiteral("KEY_PLAYPAUSE") })));
    // The count is hexadecimal too, so 1a is 26, and a newline at the end does not become part of
    // a field.
    EXPECT_EQ(LircRemoteListener::parseLine("0000000087ee5d0b 1a KEY_MENU apple\n"),
        (std::optional<Line>(Line { 26, QStringLiteral("KEY_MENU") })));
    EXPECT_EQ(LircRemoteListener::parseLine("BEGIN"), std::nullopt);
    // Both number fields must be valid hexadecimal. A bad one rejects the whole line even though
    // the button name is good.
    EXPECT_EQ(LircRemoteListener::parseLine("zz 00 KEY_MENU apple"), std::nullopt);
    EXPECT_EQ(LircRemoteListener::parseLine("01 zz KEY_MENU apple"), std::nullopt);
    // Names match in either case, and a name without a button gives no value rather than a default
    // button.
    EXPECT_EQ(LircRemoteListener::buttonForName(QStringLiteral("key_volumeup")), RemoteButton::Plus);
    EXPECT_EQ(LircRemoteListener::buttonForName(QStringLiteral("KEY_NEXTSONG")), RemoteButton::Right);
    EXPECT_EQ(LircRemoteListener::buttonForName(QStringLiteral("KEY_POWER")), std::nullopt);
}

class LircRemote : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        mPath = mDir.filePath(QStringLiteral("lircd"));
        // The server has to be there before the listener starts, since the listener connects to it
        // by path.
        ASSERT_TRUE(mServer.listen(mPath));
        mListener = std::make_unique<LircRemoteListener>(mPath);
        mListener->setClock(mClock.clock());
        mListener->startListening();
        ASSERT_TRUE(mListener->isListening());
        ASSERT_TRUE(mServer.waitForNewConnection(5000));
        // The socket belongs to the server, which deletes it, so the fixture keeps a plain
        // pointer.
        mPeer = mServer.nextPendingConnection();
        ASSERT_NE(mPeer, nullptr);
    }
    void send(const QByteArray& lines)
    {
        mPeer->write(lines);
        // Pushes the bytes out now instead of at a later turn of the event loop.
        mPeer->flush();
    }

    QTemporaryDir mDir;
    QString mPath;
    QLocalServer mServer;
    QLocalSocket* mPeer = nullptr;
    FakeClock mClock;
    std::unique_ptr<LircRemoteListener> mListener;
};

TEST_F(LircRemote, APressEndsWhenTheRepeatsStop)
{
    QSignalSpy spy(mListener.get(), &RemoteListener::buttonEvent);
    // The BEGIN to END block is the daemon's own message and no button. The piece then stops
    // inside a name: read too early, it would be KEY_PLAY rather than KEY_PLAYPAUSE.
    send("BEGIN\nSIGHUP\nEND\n0000000087ee5d0b 00 KEY_PLAY");
    send("PAUSE apple\n0000000087ee5d0b 01 KEY_PLAYPAUSE apple\n");
    // These lines tell of presses and repeats but not of a release, so the up event comes once no
    // further line has arrived for a while.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.size() >= 2; }, 5000));
    EXPECT_EQ(events(spy), (QList<Event> { { 16, true }, { 16, false } }));
}

TEST_F(LircRemote, RepeatsPastTheThresholdAreAHold)
{
    // The press is read at 1000; every later reading of the clock is 600 ms on.
    int readings = 0;
    mListener->setClock([&readings] { return ++readings == 1 ? qint64(1000) : qint64(1600); });
    QSignalSpy spy(mListener.get(), &RemoteListener::buttonEvent);
    // Count 00 is the press and 05 a repeat of it. Read at 1000 and 1600, they span 600 ms and
    // become a hold, which ends when the lines stop.
    send("0000000087ee5d0b 00 KEY_FORWARD apple\n0000000087ee5d0b 05 KEY_FORWARD apple\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.size() >= 2; }, 5000));
    EXPECT_EQ(events(spy), (QList<Event> { { 2048, true }, { 2048, false } }));
}

TEST_F(LircRemote, AnOverLongLineIsDroppedAndTheNextOneRead)
{
    QSignalSpy spy(mListener.get(), &RemoteListener::buttonEvent);
    // Three times the limit arrives before any newline. The listener has to skip up to that
    // newline and start afresh there, or the volume line would be joined to the remains of this
    // one.
    send(QByteArray(LircRemoteListener::kMaxLineLength * 3, 'x') + " 00 KEY_MENU apple\n");
    send("0000000087ee5d0b 00 KEY_VOLUMEDOWN apple\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.size() >= 2; }, 5000));
    EXPECT_EQ(events(spy), (QList<Event> { { 4, true }, { 4, false } }));
}

TEST_F(LircRemote, TheDaemonLeavingStopsTheListener)
{
    QSignalSpy errors(mListener.get(), &RemoteListener::listenerError);
    mPeer->disconnectFromServer();
    ASSERT_TRUE(errors.wait(5000));
    EXPECT_FALSE(mListener->isListening());
}

// ---- several back ends as one ----

TEST(RemoteGroup, StartsStopsAndForwardsEachBackEnd)
{
    QTemporaryDir dir;
    auto* group = new RemoteListenerGroup;
    std::unique_ptr<RemoteListenerGroup> owner(group);
    // Turns null if the listener is deleted, so the checks below cannot use a dangling pointer.
    QPointer<QtKeyRemoteListener> keys = new QtKeyRemoteListener;
    group->addListener(keys);
    // Nothing exists at this path, so this back end fails to start while the key listener
    // succeeds.
    group->addListener(new EvdevRemoteListener(dir.filePath(QStringLiteral("none"))));
    // Attached to the group before the start, because the back end's error comes during
    // startListening and must be passed on by the group.
    QSignalSpy errors(group, &RemoteListener::listenerError);
    group->startListening();
    EXPECT_TRUE(group->isListening()) << "the media keys alone are enough";
    EXPECT_EQ(errors.size(), 1) << "the missing device says why";
    EXPECT_TRUE(keys->isListening());

    KeyTarget target;
    target.show();
    target.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&target));
    // The spy watches the group and not the key listener, so the events must have been forwarded.
    // No clock was injected, and a click is short in real time as well.
    QSignalSpy spy(group, &RemoteListener::buttonEvent);
    clickKey(&target, Qt::Key_VolumeUp);
    EXPECT_TRUE(qvtest::waitUntil([&] { return spy.size() >= 2; }));
    EXPECT_EQ(events(spy), (QList<Event> { { 2, true }, { 2, false } }));

    group->stopListening();
    EXPECT_FALSE(keys->isListening());
}

} // namespace
