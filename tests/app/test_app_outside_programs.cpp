// The window's paths that start outside programs, through the program's own callers and runner with stand-ins
// for programs that take their time or hang: the restriction clip (ffprobe, ffmpeg), the desktop picture
// (gsettings) and the administrator's install (pkexec). The call returns at once, the window's timers keep
// firing while the program runs, and a stop leaves no process and no half-written file.
#include "app/Middleware/QVAppController.h"
#include "app/Middleware/QVItemCommandServices.h"
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVExternalTool.h"
#include "core/QVSystemCalls.h"
#include "core/QVVideoItem.h"
#include "platform/UserDefaults.h"
#include "support/FakeContentPane.h"
#include "support/ScriptedAlerts.h"
#include "support/StandInProgram.h"
#include "support/TestUtil.h"
#include "views/Commands/QVContextMenuHandler.h"
#include "views/Commands/QVParentalLock.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// A missing file and an empty one both give an empty string, so a helper that never ran shows up
// as a mismatch of its arguments.
QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Grants every request at once, so that restriction commands go ahead without a password prompt to
// hold up the measured run.
class OpenLock : public QVParentalLock {
public:
    Answer authenticate(QString*) override { return Answer::Granted; }
    void deauthenticate() override { }
};

// The desktop's file manager on the session bus (a connection of its own, as another process has), answering
// ShowItems only after a second, as a busy one does.
class SlowFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QDBusConnection connection
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager-stand-in"));
    QStringList shown;

public Q_SLOTS:
    // The slot is exported under its own name, so the spelling is part of the D-Bus interface. The
    // trailing QDBusMessage is not part of the call's signature: Qt fills it in with the incoming
    // message.
    void ShowItems(const QStringList& uris, const QString&, const QDBusMessage& message)
    {
        shown << uris;
        // Without this Qt would send an empty reply as soon as the slot returns. The reply is made
        // now and kept by the lambda, then sent a second later; with this object as the timer's
        // context, nothing is sent if it is destroyed first.
        message.setDelayedReply(true);
        QTimer::singleShot(1000, this, [this, reply = message.createReply()] { connection.send(reply); });
    }
};

class ItemOutsidePrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mFolder.isValid());
        ASSERT_TRUE(mTools.isValid());
        mAlerts = qvtest::ScriptedAlerts::install();
        mPane.mAggregate = std::make_shared<QVAggregate>();
        mPane.mAggregate->setAggregateType(QVAggregate::kDefaultAggregate);
        mPane.mAggregate->setAggregateCategoryType(QVAggregate::kVideoCategory);
        mPane.mState.categoryType = QVAggregate::kVideoCategory;
        // The program's registry is there before any command runs; made on first use, it would take its time
        // within the measured run.
        ASSERT_NE(QVAggregateController::sharedAggregateController(), nullptr);
        mHandler = std::make_unique<QVContextMenuHandler>(mPane, nullptr);
        // The selection is read through a callback when it is needed, so a test can set
        // mSelectedIndices after SetUp.
        mHandler->setSelectedRows([this] { return mPane.mSelectedIndices; });
        mHandler->setParentalLock(&mLock);
        // The clip is held by pointer and handed to the handler without ownership, so a test can
        // destroy it while ffmpeg still runs.
        mClip = std::make_unique<QVMovieClipRestriction>();
        mHandler->setRestrictionClip(mClip.get());
    }
    void TearDown() override
    {
        mHandler.reset();
        mClip.reset();
        QVExternalTool::setFfprobePath({});
        QVExternalTool::setFfmpegPath({});
        qvtest::ScriptedAlerts::uninstall();
    }

    std::shared_ptr<QVVideoItem> addVideo(const QString& path)
    {
        auto item = std::make_shared<QVVideoItem>();
        // The number is the row the item is about to take, so the first is "id0". Clearing mItems
        // starts the numbering again.
        item->setItemID(QStringLiteral("id%1").arg(mPane.mItems.size()));
        item->setItemType(QVMediaItem::kVideoItem);
        item->setState(QVMediaItem::kViewed);
        item->setFilePath(path);
        mPane.mItems << item;
        return item;
    }

    // A one-second test movie; empty when ffmpeg cannot make it.
    QString makeMovie(const QString& name)
    {
        const QString path = mFolder.filePath(name);
        // The picture comes from ffmpeg's own test source, so no sample file is needed.
        const QStringList args
            = { QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=320x240:rate=25"),
                  QStringLiteral("-t"), QStringLiteral("1"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QVExternalTool::fileArgument(path) };
        // This run blocks for up to 60000 ms, so it has to be done before a test starts to measure
        // the loop's gaps.
        return QVExternalTool::run(QVExternalTool::ffmpegPath(), args, 60000).ok() ? path : QString();
    }

    QByteArray contents(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Hidden files are listed too, so that a temporary file with a leading dot is noticed. QDir
    // sorts by name, so two listings can be compared directly.
    QStringList folder() const { return QDir(mFolder.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir mFolder;
    QTemporaryDir mTools;
    FakeContentPane mPane;
    OpenLock mLock;
    std::unique_ptr<QVMovieClipRestriction> mClip;
    std::shared_ptr<qvtest::ScriptedAlerts> mAlerts;
    std::unique_ptr<QVContextMenuHandler> mHandler;
};

// Restricting a video: the clip goes in while the window turns; closing the window (the edits' owner going)
// while ffmpeg writes ends ffmpeg and leaves the movie as it was, with nothing beside it.
TEST_F(ItemOutsidePrograms, TheRestrictionClipIsPutInWithoutHoldingTheWindow)
{
    const QString ffmpeg = QVExternalTool::ffmpegPath();
    const QString ffprobe = QVExternalTool::ffprobePath();
    if (ffmpeg.isEmpty() || ffprobe.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    for (const bool closed : { false, true }) {
        SCOPED_TRACE(closed ? "closed while ffmpeg writes" : "slow tools");
        QVExternalTool::setFfprobePath({});
        QVExternalTool::setFfmpegPath({});
        const QString movie = makeMovie(QStringLiteral("movie%1.mp4").arg(int(closed)));
        ASSERT_FALSE(movie.isEmpty());
        mPane.mItems.clear();
        const std::shared_ptr<QVVideoItem> video = addVideo(movie);
        const QStringList before = folder();
        const QByteArray original = contents(movie);
        // The second of sleep leaves ample time for the 200 ms timer to come due while ffprobe
        // runs. The script then execs the real tool with the same arguments, so the answer is
        // genuine.
        const QString probe = qvtest::writeStandIn(mTools.filePath(QStringLiteral("ffprobe%1").arg(int(closed))),
            QStringLiteral("sleep 1\nexec '%1' \"$@\"").arg(ffprobe));
        // The hanging ffmpeg writes the start of the new version, then waits.
        const QString encoder = qvtest::writeStandIn(mTools.filePath(QStringLiteral("ffmpeg%1").arg(int(closed))),
            closed ? QStringLiteral("for a; do last=$a; done\nprintf partial > \"${last#file:}\"\nexec sleep 30")
                   : QStringLiteral("exec '%1' \"$@\"").arg(ffmpeg));
        QVExternalTool::setFfprobePath(probe);
        QVExternalTool::setFfmpegPath(encoder);
        // Measuring starts here, after the blocking work of making the movie.
        qvtest::LoopTurns loop;
        bool fired = false;
        QTimer::singleShot(200, [&fired] { fired = true; });

        mHandler->setRestrictedStateItems(true, mPane.mItems);
        EXPECT_TRUE(mHandler->isChangingRestriction()) << "the command returns while the tools run";
        EXPECT_FALSE(video->isRestricted());
        EXPECT_TRUE(qvtest::waitUntil([&] { return fired; }, std::chrono::milliseconds(1500)))
            << "a timer due while ffprobe runs fires";
        if (closed) {
            ASSERT_TRUE(qvtest::waitUntil([&] { return qvtest::standInPid(encoder) > 0; }, std::chrono::seconds(20)));
            const auto partialWritten = [&] {
                for (const QString& name : folder())
                    if (!before.contains(name) && contents(mFolder.filePath(name)) == "partial")
                        return true;
                return false;
            };
            ASSERT_TRUE(qvtest::waitUntil(partialWritten));
            mClip.reset();
            EXPECT_TRUE(qvtest::processGone(qvtest::standInPid(encoder))) << "ffmpeg ends with its owner";
            EXPECT_EQ(folder(), before) << "no half-written version is left";
            EXPECT_EQ(contents(movie), original);
            EXPECT_FALSE(video->isRestricted());
        } else {
            ASSERT_TRUE(qvtest::waitUntil([&] { return video->isRestricted(); }, std::chrono::seconds(60)));
            EXPECT_FALSE(mHandler->isChangingRestriction());
            // The length is read back from the movie's own path, so this also shows that the new
            // version took the old one's place. Two seconds of clip and one of movie make about 3,
            // and 2.5 leaves room for rounding in the encoder.
            const std::optional<double> clipped = QVExternalTool::duration(movie);
            ASSERT_TRUE(clipped.has_value());
            EXPECT_GT(*clipped, 2.5) << "the clip's two seconds before the movie's one";
            // The item's shown play time has to follow the longer file and not keep the old one.
            EXPECT_EQ(video->playTime(), QVVideoItem::playTimeStringForDuration(*clipped).value_or(QString()));
            EXPECT_EQ(folder(), before);
            EXPECT_NE(contents(movie), original);
        }
        EXPECT_LT(loop.longestGapMs(), qvtest::kLoopGapLimitMs);
    }
    // Neither round may raise an alert: a stop by closing the window is not a failure to report.
    EXPECT_TRUE(mAlerts->shown.isEmpty());
}

// The desktop picture through the runner: a slow gsettings never holds the window; one that hangs is ended by
// its time-out, and the person is told the picture could not be set.
TEST_F(ItemOutsidePrograms, TheDesktopPictureIsSetWithoutHoldingTheWindow)
{
    const QString picture = mFolder.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(picture));
    const std::shared_ptr<QVVideoItem> item = addVideo(picture);
    item->setItemType(QVMediaItem::kPhotoItem);
    mPane.mSelectedIndices = { 0 };
    // The desktop is named here so that the gsettings way is taken whatever desktop the tests run
    // on.
    mHandler->setDesktopName([] { return QStringLiteral("GNOME"); });

    for (const bool hangs : { false, true }) {
        SCOPED_TRACE(hangs ? "hangs" : "slow");
        const QString calls = mTools.filePath(QStringLiteral("calls"));
        QFile::remove(calls);
        // Each run adds one line with its arguments before it sleeps, so the number of lines is
        // the number of times gsettings was started, finished or not.
        const QString gsettings = qvtest::writeStandIn(mTools.filePath(QStringLiteral("gsettings%1").arg(int(hangs))),
            QStringLiteral("echo \"$*\" >> '%1'\nexec sleep %2")
                .arg(calls, hangs ? QStringLiteral("30") : QStringLiteral("1")));
        QVSystemCalls desktop = QVSystemCalls::system();
        // Any other program is reported as not found, so the command cannot fall back on a real
        // tool and change the desktop of whoever runs the test. The path is captured by value
        // because the handler keeps the function beyond this round.
        desktop.findProgram
            = [gsettings](const QString& name) { return name == QLatin1String("gsettings") ? gsettings : QString(); };
        mHandler->setSystemCalls(desktop);
        mHandler->getContextualMenuForItemsAtIndices({ 0 });
        qvtest::LoopTurns loop;
        bool fired = false;
        QTimer::singleShot(200, [&fired] { fired = true; });

        mHandler->setAsWallPaper();
        ASSERT_TRUE(qvtest::waitUntil([&] { return qvtest::standInPid(gsettings) > 0; }));
        EXPECT_TRUE(qvtest::processAlive(qvtest::standInPid(gsettings))) << "the command returns while it runs";
        EXPECT_TRUE(qvtest::waitUntil([&] { return fired; }, std::chrono::milliseconds(1500)))
            << "a timer due while gsettings runs fires";
        if (hangs) {
            EXPECT_TRUE(qvtest::waitUntil([&] { return !mAlerts->shown.isEmpty(); }, std::chrono::seconds(20)));
            EXPECT_TRUE(qvtest::processGone(qvtest::standInPid(gsettings))) << "the time-out ends it";
            ASSERT_EQ(mAlerts->shown.size(), 1);
            EXPECT_EQ(mAlerts->shown[0].key, QStringLiteral("Desktop_Picture_Failed_Title"));
            EXPECT_FALSE(mAlerts->shown[0].message.isEmpty());
        } else {
            // Both keys, the second once the first was set.
            EXPECT_TRUE(qvtest::waitUntil([&] { return QString::fromUtf8(contents(calls)).count(u'\n') == 2; }));
            EXPECT_TRUE(mAlerts->shown.isEmpty());
        }
        EXPECT_LT(loop.longestGapMs(), qvtest::kLoopGapLimitMs);
    }
}

// Revealing a file asks the desktop's file manager over D-Bus: a slow answer does not hold the window.
TEST_F(ItemOutsidePrograms, TheFileManagerIsAskedWithoutHoldingTheWindow)
{
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    SlowFileManager manager;
    QDBusConnection& bus = manager.connection;
    ASSERT_TRUE(bus.isConnected());
    // The object is registered before the name, so that a caller who finds the service also finds
    // the object behind it.
    ASSERT_TRUE(
        bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(service)) << "another file manager holds the name on this test bus";
    const QString movie = mFolder.filePath(QStringLiteral("movie.mp4"));
    ASSERT_TRUE(QFile(movie).open(QIODevice::WriteOnly));
    addVideo(movie);
    mPane.mSelectedIndices = { 0 };
    QVSystemCalls desktop = QVSystemCalls::system();
    QList<QUrl> opened;
    // Records what would be opened instead of the file manager and reports success, so a fallback
    // shows in the list without starting a program.
    desktop.openUrl = [&opened](const QUrl& address) {
        opened << address;
        return true;
    };
    mHandler->setSystemCalls(desktop);
    mHandler->getContextualMenuForItemsAtIndices({ 0 });
    qvtest::LoopTurns loop;
    bool fired = false;
    QTimer::singleShot(200, [&fired] { fired = true; });

    mHandler->showInFinder();
    EXPECT_TRUE(fired) << "a timer due while the file manager thinks fires";
    EXPECT_EQ(manager.shown, QStringList { QUrl::fromLocalFile(movie).toString(QUrl::FullyEncoded) });
    EXPECT_TRUE(opened.isEmpty()) << "the file manager answered: no folder is opened instead";
    EXPECT_TRUE(mAlerts->shown.isEmpty());
    EXPECT_LT(loop.longestGapMs(), qvtest::kLoopGapLimitMs);
    // The name and the connection are given up so that a later test on this bus can take them.
    bus.unregisterService(service);
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(bus.name());
}

// The update's install helper runs through pkexec as long as the password prompt and the unpacking take: a
// progress window shows meanwhile, the window keeps turning, and the end comes with pkexec's status, a refusal
// (126: the prompt dismissed, 127: not authorised) or a crash as a failure.
TEST(AdministratorsInstall, RunsThroughPkexecWithoutHoldingTheWindow)
{
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    QVAppController app(QVLaunchMode::Normal, QDBusConnection::sessionBus());
    // The progress window is found by its object name among the visible top-level windows, as the
    // test has no pointer to it.
    const auto progressShown = [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QLatin1String("UpdateInstallProgress") && window->isVisible())
                return true;
        return false;
    };
    // The crash case has the shell kill itself, so there is no exit status to pass on, and -1 is
    // expected in its place.
    const struct {
        const char* name;
        QString body;
        int expected;
    } cases[] = {
        { "installed", QStringLiteral("exit 0"), 0 },
        { "prompt dismissed", QStringLiteral("exit 126"), 126 },
        { "not authorised", QStringLiteral("exit 127"), 127 },
        { "crashed", QStringLiteral("kill -KILL $$"), -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString arguments = tools.filePath(QStringLiteral("arguments"));
        // The case's name becomes the script's file name, with "prompt dismissed" turned into
        // "prompt-dismissed", so each case has a program and a recorded process number of its own.
        // The arguments file is shared, but ">" overwrites it each time.
        const QString pkexec = qvtest::writeStandIn(tools.filePath(QString::fromLatin1(c.name).replace(u' ', u'-')),
            QStringLiteral("echo \"$*\" > '%1'\nsleep 1\n%2").arg(arguments, c.body));
        QVExternalTool::setPkexecPath(pkexec);
        qvtest::LoopTurns loop;
        bool fired = false;
        QTimer::singleShot(200, [&fired] { fired = true; });
        std::optional<int> status;

        // The false says that the program is not quitting; the next test passes true. The outcome
        // comes through the callback, which must not be called before this returns.
        app.runInstallHelper(QStringLiteral("/opt/quorvel/bin/quorvel-install-helper"),
            { QStringLiteral("--install"), QStringLiteral("/opt/quorvel") }, false, [&status](int s) { status = s; });
        EXPECT_FALSE(status.has_value()) << "the call returns while pkexec runs";
        EXPECT_TRUE(progressShown());
        EXPECT_TRUE(qvtest::waitUntil([&] { return fired; }, std::chrono::milliseconds(1500)))
            << "a timer due while pkexec runs fires";
        ASSERT_TRUE(qvtest::waitUntil([&] { return status.has_value(); }));
        EXPECT_EQ(*status, c.expected);
        // The helper's path has to come first, followed by its arguments in order and with nothing
        // added, since pkexec runs its first argument as the program.
        EXPECT_EQ(readFile(arguments).trimmed(),
            QStringLiteral("/opt/quorvel/bin/quorvel-install-helper --install /opt/quorvel"));
        EXPECT_TRUE(qvtest::processGone(qvtest::standInPid(pkexec)));
        EXPECT_TRUE(qvtest::waitUntil([&] { return !progressShown(); })) << "the progress window goes with it";
        EXPECT_LT(loop.longestGapMs(), qvtest::kLoopGapLimitMs);
    }
    QVExternalTool::setPkexecPath({});
}

// At quit the windows go at once and the program's end waits for the install: its progress window stands alone,
// the loop keeps turning, and closing that window neither stops the helper nor ends the program under it.
TEST(AdministratorsInstall, AtQuitPutsTheWindowsAwayAndWaitsForTheHelperWithoutHoldingTheLoop)
{
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    QVAppController app(QVLaunchMode::Normal, QDBusConnection::sessionBus());
    QWidget window;
    window.show();
    // The script creates this file after its sleep, so its presence proves the helper was not cut
    // short.
    const QString finished = tools.filePath(QStringLiteral("finished"));
    const QString pkexec = qvtest::writeStandIn(
        tools.filePath(QStringLiteral("pkexec")), QStringLiteral("sleep 1\ntouch '%1'\nexit 0").arg(finished));
    QVExternalTool::setPkexecPath(pkexec);
    // This setting belongs to the whole application and the quit changes it, so it is kept to be
    // put back at the end.
    const bool quitOnLastWindow = QApplication::quitOnLastWindowClosed();
    qvtest::LoopTurns loop;
    bool fired = false;
    QTimer::singleShot(200, [&fired] { fired = true; });
    std::optional<int> status;

    app.runInstallHelper(QStringLiteral("/opt/quorvel/bin/quorvel-install-helper"),
        { QStringLiteral("--install"), QStringLiteral("/opt/quorvel") }, true, [&status](int s) { status = s; });
    EXPECT_FALSE(status.has_value()) << "the call returns while pkexec runs";
    EXPECT_FALSE(window.isVisible()) << "the quit puts the windows away at once";
    // With the other windows hidden the progress window is the last one, and closing it would end
    // the program if this were still on.
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    QWidget* progress = nullptr;
    for (QWidget* shown : QApplication::topLevelWidgets())
        if (shown->objectName() == QLatin1String("UpdateInstallProgress") && shown->isVisible())
            progress = shown;
    ASSERT_NE(progress, nullptr);
    // A child of one of the windows just hidden would be hidden with it, so the progress window
    // must have no parent.
    EXPECT_EQ(progress->parentWidget(), nullptr);
    EXPECT_TRUE(qvtest::waitUntil([&] { return fired; }, std::chrono::milliseconds(1500)))
        << "a timer due while pkexec runs fires";
    progress->close();
    ASSERT_TRUE(qvtest::waitUntil([&] { return status.has_value(); }));
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(QFile::exists(finished)) << "the helper ran to its end";
    EXPECT_LT(loop.longestGapMs(), qvtest::kLoopGapLimitMs);
    QVExternalTool::setPkexecPath({});
    QApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
}

} // namespace

#include "test_app_outside_programs.moc"
