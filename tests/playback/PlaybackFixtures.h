#pragma once

#include "platform/SoundPlayer.h"
#include "playback/Handler/QVPlayHandlerHost.h"
#include "playback/Handler/QVPlayList.h"
#include "playback/Movie/MovieView.h"
#include "playback/Shared/QVPlayController.h"

#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class MovieEngine;
class QVMediaItem;

namespace playbacktest {

// The user defaults in a file of the test's own, emptied for every test.
class ScopedDefaults {
public:
    ScopedDefaults();
    ~ScopedDefaults();
    void set(const QString& key, const QVariant& value);

private:
    QTemporaryDir mDir;
};

// A downloaded item whose file is `path` (made when `makeFile`).
std::shared_ptr<QVMediaItem> makeItem(
    const QString& id, int state, const QString& path, bool restricted = false, int itemType = 0);

// A small player over a movie engine: loads the item, plays it when loaded, moves on to the next playable item at
// the end and goes back to the browser after the last one. It records what the play handler asks of it.
class TestPlayer : public QVPlayController {
    Q_OBJECT
public:
    explicit TestPlayer(MovieEngine* engine = nullptr, QObject* parent = nullptr);

    void playItemOfAggregate(const std::shared_ptr<QVMediaItem>& item, const QVPlayList& list) override;
    QWidget* getDisplayView() const override { return mView.get(); }
    MovieView* movieView() const { return mView.get(); }

    void onPauseBtnClk() override { ++pauseClicks; }
    void playNextItem() override { ++nextCalls; }
    void playPreviousItem() override { ++previousCalls; }
    void changeVolume(bool up) override { volumeChanges << up; }
    void muteMovieVolume(bool mute) override { muteCalls << mute; }
    bool getPlayState() const override { return getState() == kStatePlaying; }
    float getMovieVolume() const override { return movieVolume; }
    QRect getWindowFrame() const override { return windowFrame; }
    QWidget* getSeperateWindow() const override { return separateWindow; }
    void removeSeperateWindow() override { ++removeSeparateCalls; }
    void removeSeperateWindowAndRemoveMovie() override { ++removeSeparateAndMovieCalls; }
    bool isWindowClosed() override { return windowClosedAnswer; }
    bool switchToNormalMode() override { return normalModeAnswer; }
    void mediaItemWasDeleted() override;
    void fadeIn() override { setAlphaValueToFadeWindow(); }
    // What a switch to another program ends once the program is still inactive after it.
    using QVPlayController::resignActiveNow;

    // Recorded calls and canned answers.
    int pauseClicks = 0;
    int nextCalls = 0;
    int previousCalls = 0;
    QList<bool> volumeChanges;
    QList<bool> muteCalls;
    int removeSeparateCalls = 0;
    int removeSeparateAndMovieCalls = 0;
    int playRequests = 0;
    QStringList playedIds;
    float movieVolume = 0.75f;
    QRect windowFrame;
    QWidget* separateWindow = nullptr;
    bool windowClosedAnswer = false;
    bool normalModeAnswer = false;

private:
    MovieEngine* mEngine = nullptr; // not owned
    std::unique_ptr<MovieView> mView;
};

// The application controller's side, recording every call.
class FakeHost : public QVPlayHandlerHost {
public:
    void addSubViewToContentView(QWidget* view) override { addedViews << view; }
    void removeQTviewForThumbnail(bool restore) override { browserRestores << restore; }
    std::shared_ptr<QVAggregate> getSelectedAggregate() const override { return nullptr; }
    QWidget* getMainWindow() const override { return mainWindow; }
    void makeOrderFront() override { ++orderFronts; }
    void selectOutLineNode(const std::shared_ptr<QVAggregate>&) override { }
    void selectThumbnilAggregate(const std::shared_ptr<QVMediaItem>& item, const QVPlayList&) override
    {
        selectedItems << item;
    }
    void tellToolBarToDisableSearch() override { }

    QList<QWidget*> addedViews;
    QList<bool> browserRestores;
    QList<std::shared_ptr<QVMediaItem>> selectedItems;
    QWidget* mainWindow = nullptr;
    int orderFronts = 0;
};

class RecordingSounds : public SoundPlayer {
public:
    void play(const QString& name) override { played << name; }
    QStringList played;
};

} // namespace playbacktest
