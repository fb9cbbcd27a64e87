#pragma once

#include "PlaybackFixtures.h"
#include "collections/CollectionTestKit.h"

#include "playback/Handler/QVPlayHandler.h"
#include "playback/Photo/QVImageController.h"

#include <QColor>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace phototest {

// Writes a photo of this size into the folder; ".jpg" names are written as JPEG, others as PNG.
QString writePhoto(const QTemporaryDir& dir, const QString& name, const QSize& size, const QColor& color = Qt::blue);

// A photo player wired to a play handler and a recording main-window side, with its own user defaults, sounds
// and collection registry.
class PhotoPlayerTest : public ::testing::Test {
protected:
    PhotoPlayerTest();
    ~PhotoPlayerTest() override;

    // A downloaded photo with a generated file of its own (or `path` when given).
    std::shared_ptr<QVMediaItem> photo(
        const QString& id, int state = QVMediaItem::kDownloaded, const QString& path = QString());
    // A downloaded video whose file exists.
    std::shared_ptr<QVMediaItem> video(const QString& id);
    // A registered collection of the type holding the items in order.
    std::shared_ptr<QVAggregate> collection(
        const QString& key, int type, const QList<std::shared_ptr<QVMediaItem>>& items);

    // Starts the viewing as the play handler does and waits until the photo is on screen.
    void startAndWait(const std::shared_ptr<QVMediaItem>& item, const QVPlayList& list);
    bool photoOnScreen() const;
    // Waits until the player is back in the browser (state 4 and no photo view).
    bool waitForBrowser();
    QString shownId() const;

    playbacktest::ScopedDefaults defaults;
    QTemporaryDir dir;
    qvtest::ScopedRegistry registry;
    playbacktest::RecordingSounds sounds;
    playbacktest::FakeHost host;
    QVPlayHandler handler;
    QVImageController player;
    QList<int> postedStates;
};

} // namespace phototest
