// The desktop's media controls over MPRIS, on a session bus of the test's own: a client as the desktop's settings
// daemon and player panel are, on a connection of its own, reads what the program publishes while a movie plays
// and calls the transport; the calls go the remote's way (the listener group, the remote controller's routing to
// the focused movie view) and move the real movie player, over a fake engine.

#include "playback/FakeMovieEngine.h"
#include "playback/PlaybackFixtures.h"
#include "support/TestUtil.h"

#include "app/Middleware/QVAppleRemoteController.h"
#include "app/Middleware/QVNowPlayingFeed.h"
#include "app/Middleware/QVRemotePreferences.h"
#include "core/QVAppStatus.h"
#include "core/QVMediaItem.h"
#include "platform/MprisRemoteListener.h"
#include "platform/RemoteListener.h"
#include "platform/UserDefaults.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Handler/QVPlaybackDefaults.h"
#include "playback/Movie/QVMovieController.h"
#include "playback/Movie/QVQTMovieView.h"
#include "playback/Photo/QVImageController.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;
using qvtest::waitUntil;
using Mpris = MprisRemoteListener;

// The fake engine's movie length, in milliseconds. MPRIS gives mpris:length in microseconds, so
// the test expects 30000 * 1000 = 30000000 there.
constexpr qint64 kMovieMs = 30000;

// The PropertiesChanged signals of the player's interface, as the desktop hears them.
class ChangeRecorder : public QObject {
    Q_OBJECT
public:
    // One map for each signal kept, in order of arrival. A test that wants to know about changes
    // from some point on has to clear the list at that point.
    QList<QVariantMap> changes;

public Q_SLOTS:
    // The parameter types have to match the text in the SLOT() of SetUp, since the D-Bus
    // connection is made by signature at run time. PropertiesChanged is a signal of the whole
    // object, whose root interface can send it too, hence the test of the interface name.
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        if (interface == Mpris::kPlayerInterface)
            changes << changed;
    }
};

class MprisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test's body from running, but TearDown still runs, so it has
        // to cope with a remote that was never made and a player that does not exist.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "needs a session bus (ctest gives the test one of its own)";
        // The status object is shared by the whole process. Handing resetAppStatus the flags that
        // are set now keeps those of an earlier test from reaching this one; TearDown does the
        // same for the next.
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus());
        mDefaults.set(kWindowForVideoDisplay, QVPlayController::kModeSeparateWindow);
        mHandler.setAppController(&mHost);
        mHandler.setPlayerMakers(
            [this] {
                // mEngine is set when the handler calls this maker, so it is null until then, and
                // a test that plays no movie must not use it. The length is given before the
                // controller gets the engine, so that the first load already has it.
                mEngine = new FakeMovieEngine;
                mEngine->setNextLoad(kMovieMs, false);
                return std::unique_ptr<QVPlayController>(std::make_unique<QVMovieController>(mEngine));
            },
            [] { return std::make_unique<QVImageController>(); });
        // As the application controller makes the remote: every listener the preferences give, and the feed.
        RemoteListener* listener = QVRemotePreferences::makeListener(QDBusConnection::sessionBus());
        // The feed can come back null, which is why the tests assert on mFeed before anything
        // else. The listener is attached to the feed first and then handed to the remote
        // controller, which is woken last.
        mFeed = QVNowPlayingFeed::attach(mHandler, *listener);
        mRemote = std::make_unique<QVAppleRemoteController>(listener, QVAppleRemoteController::Hooks {});
        mRemote->awakeFromNib();
        // A named connection is separate from sessionBus(), so the client's calls travel over the
        // bus as another program's would.
        mClient = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
        // The empty service name takes the signal from any sender. The player is not on the bus
        // yet, so the recorder can listen before the name is registered and miss no early change.
        mClient.connect(QString(), Mpris::kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"), &mRecorder,
            SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    }

    void TearDown() override
    {
        // A test that failed halfway can leave a movie loaded, so the player is closed here while
        // the handler and the remote still exist.
        if (auto* player = movie())
            if (player->getState() != QVPlayController::kStateNothingLoaded)
                player->isWindowClosed();
        mRemote.reset();
        // Without this the next test's connectToBus would get this same connection back under the
        // name "desktop", with this test's state still on it.
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus());
    }

    // The one byte in the file only makes the path exist. The fake engine gives the movie's
    // length, so no real video is needed.
    std::shared_ptr<QVMediaItem> video(const QString& id)
    {
        const QString path = mDir.filePath(id + QStringLiteral(".mp4"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
        return playbacktest::makeItem(id, QVMediaItem::kViewed, path);
    }

    QVMovieController* movie() const { return dynamic_cast<QVMovieController*>(mHandler.movieController()); }

    // This asks the bus daemon and not the program, so waiting for the answer cannot block on this
    // thread. A failed query counts as not registered.
    bool onTheBus() const { return mClient.interface()->isServiceRegistered(Mpris::kServiceName).value(); }

    // The reply to a call of the client, once it came.
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments = {})
    {
        // The published player lives in this same thread, so a blocking call would stop the event
        // loop that has to answer it. The call is therefore sent asynchronously and the loop
        // turned until the reply is in. After 20 seconds without one, the message returned is of
        // the invalid type.
        QDBusMessage message
            = QDBusMessage::createMethodCall(Mpris::kServiceName, Mpris::kObjectPath, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = mClient.asyncCall(message);
        waitUntil([&] { return pending.isFinished(); }, 20s);
        return pending.reply();
    }

    QVariant property(const QString& interface, const QString& name)
    {
        const QDBusMessage reply
            = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), { interface, name });
        // An error or a missing reply gives an invalid QVariant, which equals no published value,
        // not even false. A property that is absent thus fails a check such as CanSeek == false.
        // Get wraps its value in a D-Bus variant, unwrapped below.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    QVariantMap metadata()
    {
        // The nested map arrives still marshalled, and qdbus_cast unpacks it. If the property
        // could not be read, the result is an empty map.
        return qdbus_cast<QVariantMap>(property(Mpris::kPlayerInterface, QStringLiteral("Metadata")));
    }

    // A change of the property was announced.
    bool announced(const QString& name, const QVariant& value) const
    {
        // An invalid value stands for any value: announced("Metadata", {}) is true once any
        // recorded change names Metadata, while announced("CanGoPrevious", true) needs that very
        // value.
        for (const QVariantMap& change : mRecorder.changes)
            if (change.contains(name) && (!value.isValid() || change.value(name) == value))
                return true;
        return false;
    }

    playbacktest::ScopedDefaults mDefaults;
    QTemporaryDir mDir;
    playbacktest::FakeHost mHost;
    QVPlayHandler mHandler;
    FakeMovieEngine* mEngine = nullptr; // owned by the movie player
    QVNowPlayingFeed* mFeed = nullptr; // owned by the listener
    std::unique_ptr<QVAppleRemoteController> mRemote;
    // QDBusConnection has no default constructor, so this is an unconnected placeholder until
    // SetUp assigns the real connection.
    QDBusConnection mClient { QString() };
    ChangeRecorder mRecorder;
};

TEST_F(MprisTest, WhileAMoviePlaysTheDesktopSeesItAndItsTransportMovesThePlayer)
{
    ASSERT_NE(mFeed, nullptr) << "no listener for the desktop's media controls";
    EXPECT_FALSE(onTheBus()) << "on the bus as a player while nothing plays";

    const auto first = video(QStringLiteral("first"));
    const auto second = video(QStringLiteral("second"));
    const QVPlayList list({ first, second });
    // Playback starts at the first of two movies, which is why CanGoNext is expected to be true
    // and CanGoPrevious false below.
    mHandler.playItemInAggregate(first, list);
    ASSERT_NE(movie(), nullptr);
    // The transport's calls are routed to the focused movie view, so playing alone is not enough:
    // a call sent before the view has the keyboard could find no target.
    ASSERT_TRUE(waitUntil(
        [&] {
            return movie()->getPlayState() && movie()->movieView()
                && QApplication::focusWidget() == movie()->movieView();
        },
        20s))
        << "the separate window never played with the keyboard in the movie";
    ASSERT_TRUE(waitUntil([&] { return onTheBus(); }, 20s)) << "the player never came on the bus";

    // What the desktop's media controls read.
    EXPECT_EQ(property(Mpris::kRootInterface, QStringLiteral("Identity")).toString(), QStringLiteral("Quorvel"));
    EXPECT_EQ(property(Mpris::kRootInterface, QStringLiteral("DesktopEntry")).toString(),
        QStringLiteral("org.quorvel.Quorvel"));
    const struct {
        const char* name;
        QVariant value;
    } published[] = {
        { "PlaybackStatus", QStringLiteral("Playing") },
        { "CanPlay", true },
        { "CanPause", true },
        { "CanControl", true },
        { "CanGoNext", true },
        { "CanGoPrevious", false },
        { "CanSeek", false },
    };
    for (const auto& p : published)
        EXPECT_EQ(property(Mpris::kPlayerInterface, QString::fromLatin1(p.name)), p.value) << p.name;
    QVariantMap now = metadata();
    EXPECT_EQ(now.value(QStringLiteral("xesam:title")).toString(), first->titleForDisplay());
    EXPECT_EQ(now.value(QStringLiteral("mpris:length")).toLongLong(), kMovieMs * 1000);
    const QString firstTrack = qdbus_cast<QDBusObjectPath>(now.value(QStringLiteral("mpris:trackid"))).path();
    EXPECT_TRUE(firstTrack.startsWith(QLatin1Char('/'))) << firstTrack.toStdString();

    // The transport, each call the remote's button: the movie player moves, and the desktop is told.
    call(Mpris::kPlayerInterface, QStringLiteral("Pause"));
    // Both the engine and the controller are checked, since either could change without the other.
    ASSERT_TRUE(waitUntil([&] { return !mEngine->isPlaying() && !movie()->getPlayState(); }, 20s)) << "Pause";
    EXPECT_TRUE(waitUntil([&] { return announced(QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")); }));
    EXPECT_EQ(property(Mpris::kPlayerInterface, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
    // Paused already, Pause changes nothing.
    call(Mpris::kPlayerInterface, QStringLiteral("Pause"));
    EXPECT_FALSE(movie()->getPlayState());

    // Paused, a forward seek steps the movie a frame on, and a backward one a frame back.
    const qint64 at = mEngine->position();
    // The offset is in microseconds, so 5000000 asks for five seconds, and it must be a 64-bit
    // integer to match the method's D-Bus signature. Being paused, the movie moves by a frame
    // instead, so the test looks at the direction and not the distance.
    call(Mpris::kPlayerInterface, QStringLiteral("Seek"), { QVariant::fromValue(qlonglong(5000000)) });
    EXPECT_TRUE(waitUntil([&] { return mEngine->position() > at; }, 20s)) << "Seek forward";
    call(Mpris::kPlayerInterface, QStringLiteral("Seek"), { QVariant::fromValue(qlonglong(-5000000)) });
    // The step back has to undo the step forward exactly, so the position is compared for
    // equality.
    EXPECT_TRUE(waitUntil([&] { return mEngine->position() == at; }, 20s)) << "Seek back";

    call(Mpris::kPlayerInterface, QStringLiteral("Play"));
    ASSERT_TRUE(waitUntil([&] { return mEngine->isPlaying() && movie()->getPlayState(); }, 20s)) << "Play";
    call(Mpris::kPlayerInterface, QStringLiteral("Play"));
    EXPECT_TRUE(movie()->getPlayState());
    call(Mpris::kPlayerInterface, QStringLiteral("PlayPause"));
    ASSERT_TRUE(waitUntil([&] { return !movie()->getPlayState(); }, 20s)) << "PlayPause to pause";
    call(Mpris::kPlayerInterface, QStringLiteral("PlayPause"));
    ASSERT_TRUE(waitUntil([&] { return movie()->getPlayState(); }, 20s)) << "PlayPause to play";

    // Next and Previous go to the list's other movie; the desktop hears of the new title.
    mRecorder.changes.clear();
    call(Mpris::kPlayerInterface, QStringLiteral("Next"));
    // Waiting for the load as well as the item keeps the next transport call from arriving while
    // the new movie is still being opened.
    ASSERT_TRUE(waitUntil(
        [&] { return movie()->getMediaItem() == second && mEngine->status() == MovieEngine::Status::Loaded; }, 20s))
        << "Next";
    EXPECT_TRUE(waitUntil([&] { return announced(QStringLiteral("Metadata"), {}); }));
    EXPECT_TRUE(waitUntil(
        [&] { return metadata().value(QStringLiteral("xesam:title")).toString() == second->titleForDisplay(); }));
    EXPECT_NE(qdbus_cast<QDBusObjectPath>(metadata().value(QStringLiteral("mpris:trackid"))).path(), firstTrack);
    EXPECT_TRUE(announced(QStringLiteral("CanGoPrevious"), true));
    ASSERT_TRUE(waitUntil([&] { return movie()->getPlayState(); }, 20s));
    call(Mpris::kPlayerInterface, QStringLiteral("Previous"));
    ASSERT_TRUE(waitUntil(
        [&] { return movie()->getMediaItem() == first && mEngine->status() == MovieEngine::Status::Loaded; }, 20s))
        << "Previous";

    // Stop ends playback, as the remote's menu button does; with nothing playing the player leaves the bus.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == movie()->movieView(); }, 20s));
    call(Mpris::kPlayerInterface, QStringLiteral("Stop"));
    ASSERT_TRUE(waitUntil([&] { return movie()->getState() == QVPlayController::kStateNothingLoaded; }, 20s)) << "Stop";
    EXPECT_EQ(movie()->getSeperateWindow(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return !onTheBus(); }, 20s)) << "still on the bus after playback";
}

TEST_F(MprisTest, APhotoIsShownToTheDesktopAndNextAndStopMoveThePhotoPlayer)
{
    ASSERT_NE(mFeed, nullptr);
    QList<std::shared_ptr<QVMediaItem>> shots;
    for (const QString& id : { QStringLiteral("beach"), QStringLiteral("harbour") }) {
        const QString path = mDir.filePath(id + QStringLiteral(".png"));
        // These are real pictures, unlike the movies' one-byte files, because the real photo
        // player shows them with no fake engine in between.
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(path));
        shots << playbacktest::makeItem(id, QVMediaItem::kViewed, path, false, QVMediaItem::kPhotoItem);
    }
    mHandler.playItemInAggregate(shots.first(), QVPlayList(shots));
    auto* photos = dynamic_cast<QVImageController*>(mHandler.imageController());
    ASSERT_NE(photos, nullptr);
    ASSERT_TRUE(
        waitUntil([&] { return photos->imageView() && QApplication::focusWidget() == photos->imageView(); }, 20s))
        << "the photo never came up with the keyboard";
    ASSERT_TRUE(waitUntil([&] { return onTheBus(); }, 20s));

    EXPECT_EQ(metadata().value(QStringLiteral("xesam:title")).toString(), shots.first()->titleForDisplay());
    // A photo has no length, so the key must be left out altogether and not sent as zero.
    EXPECT_FALSE(metadata().contains(QStringLiteral("mpris:length")));
    EXPECT_EQ(property(Mpris::kPlayerInterface, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
    // The photo player's play button plays nothing: the desktop offers no play or pause.
    EXPECT_EQ(property(Mpris::kPlayerInterface, QStringLiteral("CanPlay")), QVariant(false));
    EXPECT_EQ(property(Mpris::kPlayerInterface, QStringLiteral("CanPause")), QVariant(false));
    EXPECT_EQ(property(Mpris::kPlayerInterface, QStringLiteral("CanGoNext")), QVariant(true));

    call(Mpris::kPlayerInterface, QStringLiteral("Next"));
    ASSERT_TRUE(waitUntil([&] { return photos->getMediaItem() == shots.last(); }, 20s)) << "Next";
    EXPECT_TRUE(waitUntil(
        [&] { return metadata().value(QStringLiteral("xesam:title")).toString() == shots.last()->titleForDisplay(); }));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == photos->imageView(); }, 20s));
    call(Mpris::kPlayerInterface, QStringLiteral("Stop"));
    EXPECT_TRUE(waitUntil([&] { return !onTheBus(); }, 20s)) << "still on the bus after the photo player left";
    // The status is a set of flags, so only the playing bit is tested and others may be set.
    EXPECT_EQ(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying, 0);
}

} // namespace

#include "test_app_mpris.moc"
