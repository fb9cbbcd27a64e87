/*
 * Checks how the play handler chooses between the movie player, the photo player and the system's
 * default application, and how later commands reach the player in use. Players come from makers
 * that count their calls, and URLs meant for another application are collected in a list, so a
 * test reads the outcome from the fixture's fields. Preferences are stored in the defaults and the
 * playing bit in one QVAppStatus object shared by the whole process, which is why the fixture
 * resets that status around each test. The usual order is to store the preferences, call
 * playItemInAggregate, then look at the player, the item and the status.
 */
#include "PlaybackFixtures.h"

#include "core/QVAppStatus.h"
#include "core/QVMediaItem.h"
#include "platform/UserDefaults.h"
#include "platform/WindowFrameText.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Handler/QVPlaybackDefaults.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace playbacktest;
using Route = QVPlayHandler::Route;
using Action = QVPlayHandler::Action;

namespace {

class PlayHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The status object outlives a single test. Handing back its current bits as the ones to
        // reset clears whatever is set, so a test does not begin with a playing bit left by
        // another.
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus());
        // Each maker keeps a raw pointer before the unique_ptr moves to the handler. The handler
        // owns the player from then on, and the pointer is only for looking at it.
        handler.setPlayerMakers(
            [this] {
                ++moviesMade;
                auto player = std::make_unique<TestPlayer>();
                movie = player.get();
                return player;
            },
            [this] {
                ++photosMade;
                auto player = std::make_unique<TestPlayer>();
                photo = player.get();
                return player;
            });
        // Returning true reports that the file was opened, while no real application starts.
        handler.setFileOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
        // The handler keeps the first controller it is given, so a test cannot put another in
        // place of host and has to change host's own fields.
        handler.setAppController(&host);
    }
    // Clears the bits again for tests that share the process but not this fixture.
    void TearDown() override { QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus()); }

    // The file must really exist, because a missing path is not passed on to the default
    // application. The QFile destructor closes it, so the data is written by the time the caller
    // has the path. EXPECT is used since ASSERT cannot return from a function with a result.
    QString file(const QString& name)
    {
        QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
        return path;
    }

    // Members are destroyed in reverse order, so the handler goes before the host it points to,
    // the files and the defaults.
    ScopedDefaults defaults;
    QTemporaryDir dir;
    FakeHost host;
    QVPlayHandler handler;
    // Both pointers stay null until the handler runs its makers, so play something inside the
    // program before reading them.
    TestPlayer* movie = nullptr;
    TestPlayer* photo = nullptr;
    int moviesMade = 0;
    int photosMade = 0;
    QList<QUrl> opened;
};

} // namespace

// routeFor works on plain integers, so the decision is checked without players, files or stored
// preferences. Type 0 reads the video mode and type 1 the photo mode: { 1, 3, 0 } gives
// PhotoPlayer because its 3 belongs to videos, while { 0, 3, 0 } gives DefaultApplication.
TEST(PlayHandlerRoute, FollowsTheTwoDisplayPreferences)
{
    struct Row {
        int itemType, videoMode, photoMode;
        Route route;
    };
    // The value that selects the default application differs: 3 for videos, 1 for photos.
    const Row rows[] = {
        { 0, 0, 0, Route::MoviePlayer },
        { 0, 1, 1, Route::MoviePlayer }, // the photo preference never touches videos
        { 0, 2, 0, Route::MoviePlayer },
        { 0, 3, 0, Route::DefaultApplication },
        { 1, 3, 0, Route::PhotoPlayer }, // the video preference never touches photos
        { 1, 0, 2, Route::PhotoPlayer },
        { 1, 2, 1, Route::DefaultApplication },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("type %1 video %2 photo %3")
                         .arg(row.itemType)
                         .arg(row.videoMode)
                         .arg(row.photoMode)
                         .toStdString());
        EXPECT_EQ(QVPlayHandler::routeFor(row.itemType, row.videoMode, row.photoMode), row.route);
    }
}

TEST_F(PlayHandlerTest, PlayRequestsReachThePlayerInTheModeThePreferencesGive)
{
    // The -1 in playMode marks rows that leave the program. It is never compared, because those
    // rows end at the continue.
    struct Row {
        int itemType, videoMode, photoMode;
        bool defaultApp;
        int playMode;
    };
    // Video modes 0 to 2 arrive at the player unchanged and 7 becomes 0. A photo with photo mode 0
    // is played in mode 1.
    const Row rows[] = {
        { 0, 0, 0, false, 0 }, { 0, 1, 1, false, 1 }, { 0, 2, 0, false, 2 }, { 0, 3, 0, true, -1 },
        { 1, 3, 0, false, 1 }, { 1, 0, 1, true, -1 },
        { 0, 7, 0, false, 0 }, // a mode no player has plays in the main window
    };
    const QString video = file(QStringLiteral("clip.mp4"));
    const QString picture = file(QStringLiteral("photo.jpg"));
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("type %1 video %2 photo %3")
                         .arg(row.itemType)
                         .arg(row.videoMode)
                         .arg(row.photoMode)
                         .toStdString());
        // The preferences are read when an item is played, so they have to be stored before the
        // call below.
        defaults.set(kWindowForVideoDisplay, row.videoMode);
        defaults.set(kPlayPhotoModeKey, row.photoMode);
        // Without this reset the row { 0, 3, 0 } would still see the playing bit set by { 0, 2, 0
        // } before it.
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus());
        opened.clear();
        // A new item for each row starts as downloaded, so a change to viewed can only come from
        // this row's play.
        const auto item = makeItem(
            QStringLiteral("a"), QVMediaItem::kDownloaded, row.itemType == 0 ? video : picture, false, row.itemType);
        // Reading photo when only movie was tested relies on the first play making both players.
        const int requestsBefore = movie ? movie->playRequests + photo->playRequests : 0;

        handler.playItemInAggregate(item, QVPlayList({ item }));

        if (row.defaultApp) {
            // ASSERT stops here on an empty list, since first() needs at least one element.
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened.first().toLocalFile(), row.itemType == 0 ? video : picture);
            // Nothing of playback happens: no bit, no viewed mark, no player asked.
            EXPECT_EQ(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying, 0);
            EXPECT_EQ(item->state(), QVMediaItem::kDownloaded);
            EXPECT_EQ(movie ? movie->playRequests + photo->playRequests : 0, requestsBefore);
            continue;
        }
        EXPECT_TRUE(opened.isEmpty());
        // The item type alone decides which player must have been asked, whatever the other
        // preference says.
        TestPlayer* expected = row.itemType == 0 ? movie : photo;
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(handler.getCurrentController(), expected);
        EXPECT_EQ(handler.getItemType(), row.itemType);
        EXPECT_EQ(expected->getPlayMode(), row.playMode);
        EXPECT_EQ(QVAppStatus::appStatus().appMode(), row.playMode);
        EXPECT_EQ(expected->playedIds.last(), QStringLiteral("a"));
        EXPECT_NE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying, 0);
        EXPECT_EQ(item->state(), QVMediaItem::kViewed);
    }
    // Made once, on the first play inside the program, whatever came later.
    EXPECT_EQ(moviesMade, 1);
    EXPECT_EQ(photosMade, 1);
}

TEST_F(PlayHandlerTest, DefaultApplicationClosesALeftoverSeparateWindowOnlyForTheVideoPreference)
{
    // The first play, in mode 2, is needed so that a player exists when the preference changes to
    // 3. The second play then closes the window through a different call, and the two counters
    // tell these calls apart.
    const QString video = file(QStringLiteral("clip.mp4"));
    const auto item = makeItem(QStringLiteral("a"), QVMediaItem::kViewed, video);
    defaults.set(kWindowForVideoDisplay, 2);
    handler.playItemInAggregate(item, QVPlayList({ item }));
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->removeSeparateCalls, 1);

    defaults.set(kWindowForVideoDisplay, 3);
    handler.playItemInAggregate(item, QVPlayList({ item }));
    EXPECT_EQ(movie->removeSeparateAndMovieCalls, 1);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(PlayHandlerTest, OnlyMediaFilesGoToTheDefaultApplication)
{
    // Mode 3 would send a video out of the program, so an empty list at the end is the result of
    // the check on the file and not of the route.
    defaults.set(kWindowForVideoDisplay, 3);
    const QString launcher = dir.filePath(QStringLiteral("evil.desktop"));
    QFile f(launcher);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Desktop Entry]\nType=Application\nExec=sh -c 'touch /tmp/x'\n");
    // This QFile lives until the end of the test, so it is closed by hand to have its content on
    // disk before the handler sees the path.
    f.close();
    // Each path fails for one reason: the first exists but is no media file, the second has a
    // video's name but no file behind it.
    for (const QString& path : { launcher, dir.filePath(QStringLiteral("missing.mp4")) }) {
        const auto item = makeItem(QStringLiteral("x"), QVMediaItem::kViewed, path);
        handler.playItemInAggregate(item, QVPlayList({ item }));
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PlayHandlerTest, BeforeTheFirstPlayEverythingAnswersNo)
{
    EXPECT_FALSE(handler.isWindowClosed());
    EXPECT_FALSE(handler.switchToNormalMode());
    EXPECT_FALSE(handler.getPlayState());
    EXPECT_EQ(handler.getPlayWindow(), nullptr);
    // With no player yet these commands must simply return, and must not create one; the count at
    // the end confirms that.
    handler.togglePlay();
    handler.playNextItemFromMenu();
    handler.increaseVolume();
    handler.muteVolume(true);
    for (Action action : { Action::PlayNext, Action::PlayPrevious, Action::IncreaseVolume, Action::Mute })
        EXPECT_FALSE(handler.validateMenuItem(action));
    // Saving without a player writes nothing, so a volume stored earlier is not overwritten.
    handler.saveVolumeToUserDefaults();
    EXPECT_FALSE(UserDefaults::standardUserDefaults().contains(kMovieVolume));
    EXPECT_EQ(moviesMade, 0);
}

TEST_F(PlayHandlerTest, WithoutPlayersNothingPlaysInsideTheProgram)
{
    // This handler has no makers, unlike the fixture's, and that is the difference
    // canPlayInApplication reports.
    QVPlayHandler bare;
    EXPECT_FALSE(bare.canPlayInApplication());
    EXPECT_TRUE(handler.canPlayInApplication());
    const auto item = makeItem(QStringLiteral("a"), QVMediaItem::kDownloaded, file(QStringLiteral("clip.mp4")));
    bare.playItemInAggregate(item, QVPlayList({ item }));
    // The refused play leaves no trace: the item is not marked as viewed and the playing bit stays
    // clear.
    EXPECT_EQ(item->state(), QVMediaItem::kDownloaded);
    EXPECT_EQ(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying, 0);
}

TEST_F(PlayHandlerTest, CommandsReachTheCurrentPlayer)
{
    const auto video = makeItem(QStringLiteral("v"), QVMediaItem::kViewed, file(QStringLiteral("v.mp4")));
    const auto picture = makeItem(QStringLiteral("p"), QVMediaItem::kViewed, file(QStringLiteral("p.jpg")), false, 1);
    handler.playItemInAggregate(video, QVPlayList({ video }));
    handler.togglePlay();
    handler.playNextItemFromMenu();
    handler.playPreviousItemFromMenu();
    handler.increaseVolume();
    handler.decreaseVolume();
    handler.muteVolume(true);
    EXPECT_EQ(movie->pauseClicks, 1);
    EXPECT_EQ(movie->nextCalls, 1);
    EXPECT_EQ(movie->previousCalls, 1);
    // True stands for louder and false for softer, in the order of the calls.
    EXPECT_EQ(movie->volumeChanges, (QList<bool> { true, false }));
    EXPECT_EQ(movie->muteCalls, QList<bool> { true });

    // Playing a photo makes the photo player the current one, so the next toggle raises its count
    // to 1 and leaves the movie player's at 1.
    handler.playItemInAggregate(picture, QVPlayList({ picture }));
    handler.togglePlay();
    EXPECT_EQ(photo->pauseClicks, 1);
    EXPECT_EQ(movie->pauseClicks, 1);
    photo->windowClosedAnswer = true;
    EXPECT_TRUE(handler.isWindowClosed());
}

TEST_F(PlayHandlerTest, MenuValidationFollowsStateKeyWindowAndNeighbours)
{
    QWidget mainWindow;
    host.mainWindow = &mainWindow;
    const QString path = file(QStringLiteral("v.mp4"));
    const auto first = makeItem(QStringLiteral("1"), QVMediaItem::kViewed, path);
    const auto last = makeItem(QStringLiteral("2"), QVMediaItem::kViewed, path);
    // One play is needed to have a current player. The two items give the list a first and a last
    // neighbour.
    handler.playItemInAggregate(first, QVPlayList({ first, last }));

    struct Row {
        int state;
        bool fullScreen;
        bool atEnd; // the playing item is the last playable one
        bool next, previous, volume;
    };
    const Row rows[] = {
        { 0, true, false, true, false, true }, { 0, true, true, false, true, true },
        { 1, true, true, true, true, true }, // paused: a frame step needs no neighbour
        { 2, true, false, false, false, false },
        { 0, false, false, false, false, false }, // no key window and not full screen
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(
            QStringLiteral("state %1 full %2 end %3").arg(row.state).arg(row.fullScreen).arg(row.atEnd).toStdString());
        // State, mode and item are set directly on the test player, so a row can combine them
        // without a real course of playback.
        movie->setState(row.state);
        movie->setPlayMode(row.fullScreen ? 1 : 0);
        movie->setMediaItem(row.atEnd ? last : first);
        EXPECT_EQ(handler.validateMenuItem(Action::PlayNext), row.next);
        EXPECT_EQ(handler.validateMenuItem(Action::PlayPrevious), row.previous);
        EXPECT_EQ(handler.validateMenuItem(Action::IncreaseVolume), row.volume);
        EXPECT_EQ(handler.validateMenuItem(Action::Mute), row.volume);
        EXPECT_FALSE(handler.validateMenuItem(Action::Other));
    }

    // The main window as key window counts as much as full screen.
    mainWindow.show();
    QApplication::setActiveWindow(&mainWindow);
    // These are the values of the last row, where PlayNext was refused, so only the active window
    // can make the difference.
    movie->setState(0);
    movie->setPlayMode(0);
    movie->setMediaItem(first);
    // Whether a window really becomes active depends on the platform, so the check is made only
    // when it did.
    if (mainWindow.isActiveWindow()) {
        EXPECT_TRUE(handler.validateMenuItem(Action::PlayNext));
    }
}

TEST_F(PlayHandlerTest, SavingWritesTheVolumeAndOnlyAnOpenedWindowFrame)
{
    const auto video = makeItem(QStringLiteral("v"), QVMediaItem::kViewed, file(QStringLiteral("v.mp4")));
    handler.playItemInAggregate(video, QVPlayList({ video }));
    UserDefaults& settings = UserDefaults::standardUserDefaults();

    movie->movieVolume = 0.5f;
    handler.saveVolumeToUserDefaults();
    EXPECT_FLOAT_EQ(settings.value(kMovieVolume).toFloat(), 0.5f);
    EXPECT_FALSE(settings.contains(kSeperateWindowFrame));

    // A valid frame is what makes the second save write the key. The text holds the origin first
    // and then the size, and reading it back must give the same rectangle.
    movie->windowFrame = QRect(10, 20, 640, 480);
    handler.saveVolumeToUserDefaults();
    EXPECT_EQ(settings.stringValue(kSeperateWindowFrame), QStringLiteral("{{10, 20}, {640, 480}}"));
    EXPECT_EQ(WindowFrameText::fromString(settings.stringValue(kSeperateWindowFrame)), QRect(10, 20, 640, 480));
}

TEST_F(PlayHandlerTest, TheFirstApplicationControllerStays)
{
    // SetUp has already given the handler its host, so this second controller is ignored and the
    // order to come to the front still goes to the first.
    FakeHost other;
    handler.setAppController(&other);
    EXPECT_EQ(handler.appController(), &host);
    handler.makeOrderFront();
    EXPECT_EQ(host.orderFronts, 1);
    EXPECT_EQ(other.orderFronts, 0);
}
