#pragma once

#include "playback/Handler/QVPlayList.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class QVMediaItem;
class QVPlayController;
class QVPlayHandlerHost;
class QWidget;

// The single entry of playback. The application controller hands it every play request and the Control menu's
// commands. It decides how an item is shown: opened in the desktop's default application for its file, or handed
// to the movie player or the photo player, made on the first play inside the program and kept for the run.
// The players reach the main window only through this handler. Main thread only.
class QVPlayHandler : public QObject {
    Q_OBJECT
public:
    // Where a play request goes.
    enum class Route { DefaultApplication, MoviePlayer, PhotoPlayer };
    // The Control menu's commands that this handler validates.
    enum class Action { PlayNext, PlayPrevious, IncreaseVolume, DecreaseVolume, Mute, Other };

    using PlayerMaker = std::function<std::unique_ptr<QVPlayController>()>;
    using FileOpener = std::function<bool(const QUrl&)>;

    explicit QVPlayHandler(QObject* parent = nullptr);
    ~QVPlayHandler() override;

    // How the players are made (the photo player is ours unless replaced). Until both are given, nothing can
    // play inside the program.
    void setPlayerMakers(PlayerMaker makeMovieController, PlayerMaker makeImageController);
    bool canPlayInApplication() const;
    // How a file opens in the default application (the desktop's opener unless replaced, for tests).
    void setFileOpener(FileOpener opener);

    // The route for an item of the type (0 video, 1 photo) under the two display preferences.
    static Route routeFor(int itemType, int videoDisplayMode, int photoDisplayMode);

    void playItemInAggregate(const std::shared_ptr<QVMediaItem>& item, const QVPlayList& list);

    void togglePlay();
    void playNextItemFromMenu();
    void playPreviousItemFromMenu();
    void increaseVolume();
    void decreaseVolume();
    // The program's checkable Mute action passes its new state.
    void muteVolume(bool mute);
    bool getPlayState() const;
    bool validateMenuItem(Action action) const;

    // Keeps the first controller given; later calls change nothing. Not owned.
    void setAppController(QVPlayHandlerHost* controller);
    QVPlayHandlerHost* appController() const { return mAppController; }
    bool isWindowClosed();
    bool switchToNormalMode();
    // Called when the program saves the user's data.
    void saveVolumeToUserDefaults();
    QWidget* getPlayWindow() const;
    // One of the players' own windows (full screen, separate, their panels) has the keyboard.
    bool isPlayWindowKey() const;
    void setItemType(int type) { mItemType = type; }
    int getItemType() const { return mItemType; }
    QVPlayController* getCurrentController() const;
    QVPlayController* movieController() const { return mMovieController.get(); }
    QVPlayController* imageController() const { return mImageController.get(); }

    // ---- forwarded to the application controller ----
    void addSubViewToContentView(QWidget* view);
    void removeQTviewForThumbnail(bool restoreToolbar);
    std::shared_ptr<QVAggregate> getSelectedAggregate() const;
    QWidget* getMainWindow() const;
    void makeOrderFront();
    void selectOutLineNode(const std::shared_ptr<QVAggregate>& collection);
    void selectThumbnilAggregate(const std::shared_ptr<QVMediaItem>& item, const QVPlayList& list);
    void tellToolBarToDisableSearch();

Q_SIGNALS:
    // One of the players' item, state or running changed (QVPlayController::nowPlayingChanged).
    void nowPlayingChanged();

private:
    void openInDefaultApplication(const QString& path);
    void makePlayers();

    std::unique_ptr<QVPlayController> mMovieController;
    std::unique_ptr<QVPlayController> mImageController;
    QVPlayHandlerHost* mAppController = nullptr; // not owned
    int mItemType = 0;
    PlayerMaker mMakeMovieController;
    PlayerMaker mMakeImageController;
    FileOpener mFileOpener;
};
