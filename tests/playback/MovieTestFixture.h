#pragma once

#include "FakeMovieEngine.h"
#include "PlaybackFixtures.h"

#include "playback/Handler/QVPlayHandler.h"
#include "playback/Movie/QVMovieController.h"

#include <QTemporaryDir>

#include <memory>

namespace playbacktest {

// A movie controller over a fake engine, handed a play handler and a recording host, with downloaded items whose
// files exist in a folder of the test's own. The user defaults and the status bits start empty.
// Brings the player's control bar over its picture as a pointer resting in the middle would, and runs the slide to
// its end.
void showControlBar(QVPlayController& player);

// Gives the handler a movie player over a fake engine (3 s movies; `engine` is set when the player is made) and a
// test photo player.
void setFakePlayerMakers(QVPlayHandler& handler, FakeMovieEngine*& engine);

class MovieFixture {
public:
    explicit MovieFixture(qint64 durationMs = 10000);
    ~MovieFixture();

    // A downloaded video (or photo) whose file exists.
    std::shared_ptr<QVMediaItem> item(const QString& id, int itemType = 0);
    // Plays the item from the list in the mode and waits until the movie has loaded (after the fade to black of a
    // first full-screen start).
    bool play(const std::shared_ptr<QVMediaItem>& item, const QVPlayList& list, int mode);

    ScopedDefaults defaults;
    QTemporaryDir dir;
    FakeHost host;
    QVPlayHandler handler;
    FakeMovieEngine* engine = nullptr; // owned by the controller
    std::unique_ptr<QVMovieController> controller;
};

} // namespace playbacktest
