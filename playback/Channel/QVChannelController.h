#pragma once

#include "playback/Channel/QVChannelTableView.h"
#include "playback/Channel/QVOverLayWindow.h"
#include "playback/Handler/QVPlayList.h"
#include "views/Controls/QVChannelButton.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QLabel;
class QTimer;
class QToolButton;
class QVAggregate;
class QVInfoTextView;
class QVMediaItem;
class QVPlayController;
class QVPlayHandler;
class QVThumbnailImageReceiver;

// Channel mode: a translucent list laid over full-screen playback that shows the items of one of the user's
// collections (a channel) as rows with thumbnail, title and play time. The user moves through the rows and from
// channel to channel with the keys, the buttons or the remote, reads an item's description in a bubble under its
// row, and plays the chosen item full screen with the movie or the photo player. Each player owns one; it opens
// with displayChannelModeList(). Main thread only.
class QVChannelController : public QObject, public QVChannelTableDataSource {
    Q_OBJECT
public:
    static inline const QString kCutSound = QStringLiteral("Cut.aiff");
    static inline const QString kPlayImage = QStringLiteral("channelMode_play.tif");
    static inline const QString kInfoImage = QStringLiteral("channelMode_info.tif");
    static inline const QString kNextRowImage = QStringLiteral("scrollDown.tif");
    static inline const QString kPrevRowImage = QStringLiteral("ScrollUp.tif");
    static constexpr int kRowHeight = QVChannelTableView::kRowHeight;
    static constexpr int kFadeIntervalMs = 20;
    static constexpr double kFadeStep = 0.05;
    static constexpr int kWindowWidth = 560;
    static constexpr int kListWidth = 520;
    static constexpr int kHeaderHeight = 40;
    // The list starts this far below the top of the header.
    static constexpr int kListOffset = 80;

    explicit QVChannelController(QObject* parent = nullptr);
    ~QVChannelController() override;

    // Kept from the first call on.
    void setPlayHandler(QVPlayHandler* handler);
    void setCurrentAggregate(const std::shared_ptr<QVAggregate>& aggregate);
    // Forgets the shown collection (the movie player, when its display mode changes).
    void setAggregate() { mAggregate.reset(); }
    std::shared_ptr<QVAggregate> getAggregate() const { return mAggregate; }
    bool containsObject(const std::shared_ptr<QVMediaItem>& item) const;
    QWidget* getChannelView() const;
    bool isChannelModeWindowVisible() const;
    // The play handler's player for its current item type.
    QVPlayController* getPlayController() const;

    // ---- commands ----
    void displayChannelModeList(const std::shared_ptr<QVMediaItem>& item, const QVPlayList& list);
    void displayNextRow();
    void displayPrevRow();
    // The remote's minus and plus.
    void selectNextRow() { displayNextRow(); }
    void selectPrevRow() { displayPrevRow(); }
    void displayNextList();
    void displayPrevList();
    void onChannelControlPlayBtnClk();
    void displayInfo();
    void onCloseButtonClk();
    // Closes at once (the players, when playback leaves full screen).
    void removeChannelWindow();
    void removeInfoWindow();
    // The program was hidden while a fade ran: the list goes at once.
    void invalidateTimer();
    void acceptMouseEvent();
    // Selects the row under the point (global coordinates) when it lies on the list.
    void heilightRow(const QPoint& globalPoint);

    // ---- what the window shows ----
    QVOverLayWindow* channelWindow() const { return mChanelDisplayWindow; }
    QVChannelTableView* tableView() const { return mChannelTableView; }
    QVOverLayWindow* infoWindow() const { return mInfoDisplayWindow; }
    QVInfoTextView* infoTextView() const { return mInfoTextView; }
    bool isInfoWindowVisible() const;
    QString headerText() const;
    int numberOfRows() const { return mNumberOfRows; }
    int startIndex() const { return mStartIndex; }
    int endIndex() const { return mEndIndex; }
    QStringList sortedAggregateList() const { return mSortedAggregateList; }
    QToolButton* nextListButton() const { return mNextListBtn; }
    QToolButton* prevListButton() const { return mPrevListBtn; }
    QVChannelButton* nextRowButton() const { return mNextRowBtn; }
    QVChannelButton* prevRowButton() const { return mPrevRowBtn; }
    QVChannelButton* playButton() const { return mPlayBtn; }
    QVChannelButton* infoButton() const { return mInfoBtn; }
    double windowAlpha() const { return mAlpha; }
    bool isFading() const { return mChannelFadeTimer != nullptr; }
    // The item the table row shows; nullptr past the end.
    std::shared_ptr<QVMediaItem> itemAtRow(int row) const;

    // The list's height for a window's height: three quarters, rounded up to whole rows.
    static int listHeightForWindowHeight(int windowHeight);
    // The bubble's text: the description on one line, or "No information" for the item's kind.
    static QString infoTextForItem(const std::shared_ptr<QVMediaItem>& item);

    // ---- the list's data source ----
    int numberOfRowsInTableView(QVChannelTableView* list) override;
    void willDisplayCell(QVChannelTableView* list, QVChannelTableCell& cell, int row) override;
    void willDisplayPlayInfoCell(QVChannelTableView* list, QVPlayInfoCell& cell, int row) override;
    void tableViewSelectionIsChanging(QVChannelTableView* list) override;
    void tableViewSelectionDidChange(QVChannelTableView* list) override;

private:
    void awakeFromNib();
    void sortAggregateList();
    void setUpUI();
    void setButtonImages();
    void setNextPrevListBtnState();
    void setNextPrevBtnState();
    // The nearest channel after (true) or before the shown one that holds items; nullptr when none does.
    std::shared_ptr<QVAggregate> neighbourChannel(bool next) const;
    void getNextAndPrevList(bool next);
    void setInfo();
    void setstringAndframeToTextView();
    void setAlpha(double alpha);
    void startFade(bool in);
    void stopFadeTimer();
    void fadeIn();
    void fadeOut();
    void orderOut();
    // The list goes and the player carries on where it was.
    void closeAndResume();
    void cutSound();
    int itemCount() const;

    QPointer<QVOverLayWindow> mChanelDisplayWindow; // owned
    QVChannelTableView* mChannelTableView = nullptr; // child of the window
    QWidget* mPlayInfoView = nullptr; // hosted by the list
    QToolButton* mPrevListBtn = nullptr;
    QToolButton* mNextListBtn = nullptr;
    QVChannelButton* mNextRowBtn = nullptr;
    QVChannelButton* mPrevRowBtn = nullptr;
    QVChannelButton* mInfoBtn = nullptr;
    QVChannelButton* mPlayBtn = nullptr;
    QToolButton* mCloseBtn = nullptr;
    QLabel* mHeaderText = nullptr;
    QVOverLayWindow* mInfoDisplayWindow = nullptr; // child window of the channel window
    QVInfoTextView* mInfoTextView = nullptr;
    QWidget* mChannelHeaderView = nullptr;
    int mNumberOfRows = 0;
    int mStartIndex = 0;
    int mEndIndex = 0;
    std::shared_ptr<QVAggregate> mAggregate;
    std::weak_ptr<QVAggregate> mPrevAggregate;
    QStringList mSortedAggregateList;
    QVPlayHandler* mPlayHandler = nullptr; // not owned
    QTimer* mChannelFadeTimer = nullptr; // child while running
    double mAlpha = 1.0;
    std::shared_ptr<QVThumbnailImageReceiver> mThumbnailReceiver;
};
