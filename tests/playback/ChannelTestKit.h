#pragma once

#include "FakeMovieEngine.h"
#include "PlaybackFixtures.h"
#include "collections/CollectionTestKit.h"

#include "playback/Channel/QVChannelController.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Movie/QVMovieController.h"
#include "playback/Photo/QVImageController.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace channeltest {

// Both players behind a play handler (the movie player over a fake engine), a recording main-window side, sounds
// that are recorded, and a registry of channels filled with generated clips and photos.
class ChannelModeTest : public ::testing::Test {
protected:
    ChannelModeTest();
    ~ChannelModeTest() override;

    // A downloaded video (with its play time) or photo whose file exists.
    std::shared_ptr<QVMediaItem> clip(const QString& id, int itemType = 0, const QString& description = QString());
    // A registered collection holding `count` new clips (or photos for a photo category) named key-0, key-1...
    std::shared_ptr<QVAggregate> channel(
        const char* key, int type, int category, int count, const QString& name = QString());

    // Plays the item full screen from the collection as the content pane does, and waits until it shows.
    bool playFullScreen(const std::shared_ptr<QVMediaItem>& item, const std::shared_ptr<QVAggregate>& list);
    // Opens channel mode from the current player and waits for the fade-in to end.
    QVChannelController* openChannelMode();
    QVPlayController* current() const { return handler.getCurrentController(); }
    QVMovieController* movie() const;
    QVImageController* photoPlayer() const;
    // The channel controller of the player that opened channel mode.
    QVChannelController* channelMode() const { return mChannel; }
    // Waits until the channel window has gone (after a fade-out).
    bool waitForChannelClosed() const;
    QStringList shownIds() const;
    int cuts() const { return static_cast<int>(sounds.played.count(QVChannelController::kCutSound)); }

    playbacktest::ScopedDefaults defaults;
    QTemporaryDir dir;
    qvtest::ScopedRegistry registry;
    playbacktest::RecordingSounds sounds;
    playbacktest::FakeHost host;
    QVPlayHandler handler;
    FakeMovieEngine* engine = nullptr; // owned by the movie player

private:
    QVChannelController* mChannel = nullptr;
};

} // namespace channeltest
