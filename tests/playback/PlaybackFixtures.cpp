/*
 * Supplies playback tests with redirected user defaults, ready-made items and a small player that
 * logs what it is asked to do. With an engine, a play request loads the file, the loaded signal
 * starts it, and the end leads to the next item or back to the browser.
 */
#include "PlaybackFixtures.h"

#include "core/QVMediaItem.h"
#include "platform/UserDefaults.h"
#include "playback/Movie/MovieEngine.h"
#include "playback/Movie/QVPlaybackTexts.h"

#include <QFile>

namespace playbacktest {

// The defaults object is shared by the process, so fixtures declare this member first to redirect
// it before their other members are built.
ScopedDefaults::ScopedDefaults()
{
    UserDefaults::standardUserDefaults().setStoragePathForTesting(mDir.filePath(QStringLiteral("defaults.ini")));
}

// Runs before mDir is destroyed, so the defaults leave the folder before it is deleted.
ScopedDefaults::~ScopedDefaults()
{
    UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
}

void ScopedDefaults::set(const QString& key, const QVariant& value)
{
    UserDefaults::standardUserDefaults().setValue(key, value);
}

std::shared_ptr<QVMediaItem> makeItem(const QString& id, int state, const QString& path, bool restricted, int itemType)
{
    auto item = std::make_shared<QVMediaItem>();
    item->setItemID(id);
    item->setTitleForDisplay(QStringLiteral("Title of ") + id);
    item->setState(state);
    item->setFilePath(path);
    item->setIsRestricted(restricted);
    item->setItemType(itemType);
    return item;
}

TestPlayer::TestPlayer(MovieEngine* engine, QObject* parent)
    : QVPlayController(parent)
    , mEngine(engine)
    , mView(std::make_unique<MovieView>())
{
    // Without an engine the player only records calls; its view exists but stays unattached.
    if (!mEngine)
        return;
    mView->attach(mEngine);
    connect(mEngine, &MovieEngine::loaded, this, [this] {
        mEngine->play();
        setState(kStatePlaying);
    });
    connect(mEngine, &MovieEngine::failed, this, [this] { setState(kStateNothingLoaded); });
    connect(mEngine, &MovieEngine::ended, this, [this] {
        if (auto next = getNextItem(getMediaItem())) {
            playItemOfAggregate(next, getAggregate());
            return;
        }
        setState(kStateNothingLoaded);
        changeToBrowserView();
    });
}

void TestPlayer::playItemOfAggregate(const std::shared_ptr<QVMediaItem>& item, const QVPlayList& list)
{
    ++playRequests;
    // A null item is logged as an empty id, which keeps playedIds as long as playRequests.
    playedIds << (item ? item->itemID() : QString());
    QVPlayController::playItemOfAggregate(item, list);
    if (mEngine && item)
        mEngine->load(item->filePath());
}

void TestPlayer::mediaItemWasDeleted()
{
    // With the fake engine, unloading also drops a load still waiting to answer, which would
    // otherwise start playback behind the message.
    if (mEngine)
        mEngine->unload();
    setState(kStateNothingLoaded);
    mView->setFrame({});
    mView->showMessage(QVPlaybackTexts::itemDeleted());
}

} // namespace playbacktest
