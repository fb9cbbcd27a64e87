/*
 * Lays a fixed number of table rows over a collection as a sliding window and hands the chosen
 * item to a player. mStartIndex and mEndIndex bound the window: table row r shows item mStartIndex
 * + r, and mEndIndex stays mNumberOfRows above mStartIndex, so code that moves one moves the
 * other. Opening picks the collection, counts the rows, places the selection, then fades the
 * window in. Commands change the indexes or the selection, and the table asks back through the
 * data source methods. One timer drives both fades, and leaving the list by any path stops it, so
 * the player is resumed once.
 */
#include "playback/Channel/QVChannelController.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateRegistryInterface.h"
#include "core/QVAppStatus.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/QVThumbnailImageReceiver.h"
#include "core/QVVideoItem.h"
#include "platform/Localization.h"
#include "platform/Typography.h"
#include "playback/Channel/QVChannelOrder.h"
#include "playback/Channel/QVInfoTextView.h"
#include "playback/Channel/QVOverLayWindow.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Movie/QVMovieController.h"
#include "playback/Shared/QVPlayController.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {

// Items ask for their thumbnails with a receiver; the list draws what the cache has whenever it redraws.
class SilentThumbnailReceiver : public QVThumbnailImageReceiver {
public:
    void didReceiveThumbnailImageForItem(const std::shared_ptr<QVMediaItem>&) override { }
};

// The play, info and row buttons: their picture, lit while the mouse is over them.
QVChannelButton* channelButton(QWidget* parent, int tag)
{
    // NoFocus keeps a click from taking the keyboard focus away from the channel window, which
    // acceptMouseEvent() gives it.
    auto* button = new QVChannelButton(tag, parent);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(button->sizeHint());
    return button;
}

QToolButton* textButton(QWidget* parent, const QString& text)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(36, 36);
    button->setText(text);
    button->setStyleSheet(QStringLiteral("QToolButton { color: white; font-size: 18px; }"
                                         "QToolButton:disabled { color: rgba(255, 255, 255, 70); }"));
    return button;
}

QRect visibleScreenFrame()
{
    // Qt returns null when no screen is attached; the fixed rectangle keeps the layout arithmetic
    // working on a real size.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

QVChannelController::QVChannelController(QObject* parent)
    : QObject(parent)
    , mThumbnailReceiver(std::make_shared<SilentThumbnailReceiver>())
{
    awakeFromNib();
}

QVChannelController::~QVChannelController()
{
    // The list, header and bubble go with the window they are children of. The pointer is a
    // QPointer, so it reads null, and the delete does nothing, if the window was destroyed
    // earlier.
    stopFadeTimer();
    delete mChanelDisplayWindow.data();
}

// ---- layout ----

int QVChannelController::listHeightForWindowHeight(int windowHeight)
{
    // Rounding up keeps a partly visible row from appearing at the bottom. With rows 60 high, a
    // window of 1000 gives 750, which leaves 30 over, so 30 more are added: 780, or 13 rows.
    int height = static_cast<int>(std::trunc(windowHeight * 3.0 / 4.0));
    const int remainder = height % kRowHeight;
    if (remainder != 0)
        height += kRowHeight - remainder;
    return height;
}

void QVChannelController::awakeFromNib()
{
    mChanelDisplayWindow = new QVOverLayWindow;
    mChanelDisplayWindow->setObjectName(QStringLiteral("channelWindow"));
    mChanelDisplayWindow->setDelegate(this);
    const QRect screen = visibleScreenFrame();
    const int halfScreen = screen.width() / 2; // whole pixels, as the window's own half below
    // A screen 1920 wide gives -280 + 960 = 680; adding screen.x() keeps the window centred when
    // the available area does not start at zero, beside a docked panel for instance.
    const int x = static_cast<int>(std::trunc(kWindowWidth / -2.0 + halfScreen)) + screen.x();
    mChanelDisplayWindow->setGeometry(x, screen.y(), kWindowWidth, screen.height());

    const int windowHeight = mChanelDisplayWindow->height();
    const int listHeight = listHeightForWindowHeight(windowHeight);
    // The header, its row buttons below it and the list sit together in the middle of the window.
    const int headerTop = std::max(0, (windowHeight - kListOffset - listHeight) / 2);
    const int halfWindow = kWindowWidth / 2;
    const int listX = static_cast<int>(std::trunc(kListWidth / -2.0 + halfWindow));

    mChannelHeaderView = new QWidget(mChanelDisplayWindow);
    mChannelHeaderView->setGeometry(listX, headerTop, kListWidth, kHeaderHeight);
    mPrevListBtn = textButton(mChannelHeaderView, QStringLiteral("\u25C0"));
    mNextListBtn = textButton(mChannelHeaderView, QStringLiteral("\u25B6"));
    mCloseBtn = textButton(mChannelHeaderView, QStringLiteral("\u2715"));
    mHeaderText = new QLabel(mChannelHeaderView);
    mHeaderText->setAlignment(Qt::AlignCenter);
    QPalette white = mHeaderText->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    mHeaderText->setPalette(white);
    auto* header = new QHBoxLayout(mChannelHeaderView);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(mPrevListBtn);
    header->addWidget(mHeaderText, 1);
    header->addWidget(mNextListBtn);
    header->addWidget(mCloseBtn);

    mPrevRowBtn = channelButton(mChanelDisplayWindow, QVChannelButton::kPreviousRow);
    mNextRowBtn = channelButton(mChanelDisplayWindow, QVChannelButton::kNextRow);
    // Centres the row buttons in the 40 pixels between the header's lower edge and the list. A
    // button 24 high starts 8 below the header. The two moves below leave 4 pixels on each side of
    // the window's middle.
    const int buttonsTop = headerTop + kHeaderHeight + (kListOffset - kHeaderHeight - mPrevRowBtn->height()) / 2;
    mPrevRowBtn->move(kWindowWidth / 2 - 4 - mPrevRowBtn->width(), buttonsTop);
    mNextRowBtn->move(kWindowWidth / 2 + 4, buttonsTop);

    mChannelTableView = new QVChannelTableView(mChanelDisplayWindow);
    mChannelTableView->setObjectName(QStringLiteral("channelList"));
    mChannelTableView->setGeometry(listX, headerTop + kListOffset, kListWidth, listHeight);
    mChannelTableView->setDataSource(this);

    // One view with the play and info buttons serves the whole list. It starts hidden, and
    // willDisplayPlayInfoCell() hands it to the cell of the selected row.
    mPlayInfoView = new QWidget(mChannelTableView);
    mPlayInfoView->setFocusPolicy(Qt::NoFocus);
    mPlayBtn = channelButton(mPlayInfoView, QVChannelButton::kPlay);
    mInfoBtn = channelButton(mPlayInfoView, QVChannelButton::kInfo);
    auto* playInfo = new QHBoxLayout(mPlayInfoView);
    playInfo->setContentsMargins(0, 13, 0, 13);
    playInfo->setSpacing(4);
    playInfo->addWidget(mPlayBtn);
    playInfo->addWidget(mInfoBtn);
    playInfo->addStretch();
    mPlayInfoView->hide();

    mInfoDisplayWindow = new QVOverLayWindow(mChanelDisplayWindow);
    mInfoDisplayWindow->setObjectName(QStringLiteral("channelInfoBubble"));
    mInfoTextView = new QVInfoTextView(mInfoDisplayWindow);

    connect(mPrevListBtn, &QToolButton::clicked, this, [this] { displayPrevList(); });
    connect(mNextListBtn, &QToolButton::clicked, this, [this] { displayNextList(); });
    connect(mPrevRowBtn, &QAbstractButton::clicked, this, [this] { displayPrevRow(); });
    connect(mNextRowBtn, &QAbstractButton::clicked, this, [this] { displayNextRow(); });
    connect(mPlayBtn, &QAbstractButton::clicked, this, [this] { onChannelControlPlayBtnClk(); });
    connect(mInfoBtn, &QAbstractButton::clicked, this, [this] { displayInfo(); });
    connect(mCloseBtn, &QToolButton::clicked, this, [this] { onCloseButtonClk(); });
}

// ---- accessors ----

void QVChannelController::setPlayHandler(QVPlayHandler* handler)
{
    // A null handler does not use up the one assignment: the first non-null one is kept.
    if (!mPlayHandler)
        mPlayHandler = handler;
}

void QVChannelController::setCurrentAggregate(const std::shared_ptr<QVAggregate>& aggregate)
{
    mAggregate = aggregate;
}

bool QVChannelController::containsObject(const std::shared_ptr<QVMediaItem>& item) const
{
    return mAggregate && mAggregate->containsObject(item);
}

QWidget* QVChannelController::getChannelView() const
{
    return mChanelDisplayWindow.data();
}

bool QVChannelController::isChannelModeWindowVisible() const
{
    return mChanelDisplayWindow && mChanelDisplayWindow->isVisible();
}

bool QVChannelController::isInfoWindowVisible() const
{
    return mInfoDisplayWindow && mInfoDisplayWindow->isVisible();
}

QString QVChannelController::headerText() const
{
    return mHeaderText->text();
}

QVPlayController* QVChannelController::getPlayController() const
{
    if (!mPlayHandler)
        return nullptr;
    // Depends on the handler's item type at the moment of the call, so the answer changes after
    // setItemType(). Any type but video gets the image controller.
    return mPlayHandler->getItemType() != QVMediaItem::kVideoItem ? mPlayHandler->imageController()
                                                                  : mPlayHandler->movieController();
}

int QVChannelController::itemCount() const
{
    return mAggregate ? mAggregate->count() : 0;
}

std::shared_ptr<QVMediaItem> QVChannelController::itemAtRow(int row) const
{
    // A negative row must stop here: with mStartIndex at 3, row -1 (nothing selected) would
    // otherwise give item 2, which lies just above the visible rows.
    if (!mAggregate || row < 0)
        return nullptr;
    return mAggregate->objectAtIndex(mStartIndex + row);
}

void QVChannelController::cutSound()
{
    if (QVPlayController* player = getPlayController())
        player->giveSoundEffect(kCutSound);
}

// ---- opening ----

void QVChannelController::sortAggregateList()
{
    mSortedAggregateList = QVChannelOrder::channelKeysOfRegistry();
}

void QVChannelController::displayChannelModeList(const std::shared_ptr<QVMediaItem>& item, const QVPlayList& list)
{
    // The key list is a snapshot taken at each opening. It has to be fresh before
    // setNextPrevListBtnState() below, which looks for neighbours in it.
    sortAggregateList();
    std::shared_ptr<QVAggregate> shown = list.aggregate();
    if (!shown && mPlayHandler)
        shown = mPlayHandler->getSelectedAggregate();
    setCurrentAggregate(shown);
    // Remembers the collection playback came from, before the lines below may replace it.
    // onChannelControlPlayBtnClk() compares its category with that of the channel finally chosen.
    // It is held weakly, so the list does not keep it alive.
    mPrevAggregate = shown;
    // Site listings and searches are not channels: their item's own library is shown instead.
    if (item && (!mAggregate || mAggregate->aggregateType() < QVAggregate::kSmartAggregate)) {
        const auto registry = QVAggregateRegistryInterface::aggregateRegistry();
        const auto handler = registry ? registry->itemHandler() : nullptr;
        if (handler)
            setCurrentAggregate(handler->defaultAggregateOfTheItemOfType(item->itemType()));
    }
    // Must come before the index arithmetic below, which needs mNumberOfRows, and after the
    // collection is settled, since it writes the header text. It also resets mEndIndex to the
    // first page.
    setUpUI();

    mStartIndex = 0;
    int selected = -1;
    // -1 when the item is not in the shown collection: the list then opens at the top with no row
    // selected.
    const int index = mAggregate && item ? mAggregate->indexOfObject(item) : -1;
    if (index >= 0 && index < mNumberOfRows) {
        selected = index;
    } else if (index >= mNumberOfRows) {
        // The item lies past the first page, so the window slides until it is the last visible
        // row. With 13 rows and index 20, mEndIndex is 21, mStartIndex 8 and the selected row 12,
        // and 8 + 12 is 20 again.
        mEndIndex = index + 1;
        mStartIndex = mEndIndex - mNumberOfRows;
        selected = mNumberOfRows - 1;
    }
    setButtonImages();
    mChannelTableView->reloadData();
    mChannelTableView->selectRow(selected);
    setNextPrevListBtnState();
    setNextPrevBtnState();

    stopFadeTimer();
    // orderOut() leaves the opacity at 1.0, so without this the window would appear fully opaque
    // for a moment before fading in.
    setAlpha(0.0);
    const QRect screen = visibleScreenFrame();
    mChanelDisplayWindow->move(screen.center().x() - mChanelDisplayWindow->width() / 2, mChanelDisplayWindow->y());
    mChanelDisplayWindow->setMouseTracking(true);
    mChanelDisplayWindow->show();
    acceptMouseEvent();
    startFade(true);
}

void QVChannelController::setUpUI()
{
    // Divides without remainder, because listHeightForWindowHeight() made the list a whole number
    // of rows high.
    mNumberOfRows = mChannelTableView->height() / kRowHeight;
    mEndIndex = mNumberOfRows;
    QFont font = Typography::interfaceFont();
    font.setPointSizeF(14.0);
    font.setBold(true);
    mHeaderText->setFont(font);
    mHeaderText->setText(mAggregate ? mAggregate->aggregateName() : QString());
}

void QVChannelController::setButtonImages()
{
    mNextRowBtn->setImageName(kNextRowImage);
    mPrevRowBtn->setImageName(kPrevRowImage);
    mPlayBtn->setImageName(kPlayImage);
    mInfoBtn->setImageName(kInfoImage);
}

// ---- buttons ----

std::shared_ptr<QVAggregate> QVChannelController::neighbourChannel(bool next) const
{
    const auto registry = QVAggregateRegistryInterface::aggregateRegistry();
    // -1 when no collection is shown or its key is not among the sorted ones. There is then no
    // neighbour in either direction and both channel buttons are disabled.
    const qsizetype at = mAggregate ? mSortedAggregateList.indexOf(mAggregate->aggregateKey()) : -1;
    if (!registry || at < 0)
        return nullptr;
    // Steps over keys the registry cannot resolve and over empty channels, and stops at either end
    // without wrapping. From A in A, B, C with B empty, next gives C, and previous gives nullptr.
    for (qsizetype i = next ? at + 1 : at - 1; i >= 0 && i < mSortedAggregateList.size(); i += next ? 1 : -1) {
        auto candidate = registry->aggregateForKey(mSortedAggregateList.at(i));
        if (candidate && candidate->count() > 0)
            return candidate;
    }
    return nullptr;
}

void QVChannelController::setNextPrevListBtnState()
{
    mNextListBtn->setEnabled(neighbourChannel(true) != nullptr);
    mPrevListBtn->setEnabled(neighbourChannel(false) != nullptr);
}

void QVChannelController::setNextPrevBtnState()
{
    const int count = itemCount();
    if (mNumberOfRows > count) {
        mNextRowBtn->setEnabled(false);
        mPrevRowBtn->setEnabled(false);
        return;
    }
    // With 20 items and 13 rows the window runs from 0..13 to 7..20: at the first only next is
    // enabled, at the last only previous. displayNextRow() and displayPrevRow() rely on these
    // states to keep the indexes in range.
    mNextRowBtn->setEnabled(mEndIndex < count);
    mPrevRowBtn->setEnabled(mStartIndex >= 1);
}

// ---- rows ----

void QVChannelController::displayNextRow()
{
    const int half = mNumberOfRows / 2;
    const int selected = mChannelTableView->selectedRow();
    // From the middle row on, the window slides instead of the selection. With 13 rows half is 6:
    // the selection moves down to row 6, then the items scroll beneath it until the button is
    // disabled at the end, and the selection walks on to row 12. A further step only sounds. An
    // empty list sounds too, as -1 + 1 equals its count of 0.
    if (mNextRowBtn->isEnabled() && selected > half - 1) {
        ++mStartIndex;
        ++mEndIndex;
        setInfo();
    } else if (selected + 1 >= mNumberOfRows || selected + 1 == itemCount()) {
        cutSound();
        mChannelTableView->selectRow(selected);
    } else {
        mChannelTableView->selectRow(selected + 1);
    }
}

void QVChannelController::displayPrevRow()
{
    const int half = mNumberOfRows / 2;
    const int selected = mChannelTableView->selectedRow();
    // Mirrors displayNextRow(): with 13 rows the selection climbs from 12 to 6, holds there while
    // the window slides back, and goes on to row 0 once mStartIndex is 0 and the button is
    // disabled.
    if (mPrevRowBtn->isEnabled() && selected < half + 1) {
        --mStartIndex;
        --mEndIndex;
        setInfo();
    } else if (selected - 1 < 0) {
        cutSound();
        mChannelTableView->selectRow(selected);
    } else {
        mChannelTableView->selectRow(selected - 1);
    }
}

void QVChannelController::setInfo()
{
    // Call after the indexes have moved: the same row now stands for another item, so an open
    // bubble needs new text. displayInfo() toggles, hence the removal first; without it the call
    // would merely close the bubble.
    if (isInfoWindowVisible()) {
        removeInfoWindow();
        displayInfo();
    }
    mChannelTableView->reloadData();
    setNextPrevBtnState();
}

// ---- channels ----

void QVChannelController::displayNextList()
{
    // The button's enabled state doubles as the record of whether a neighbour exists, so calls
    // that do not come from a click are refused by the same test.
    if (!mNextListBtn->isEnabled())
        cutSound();
    else
        getNextAndPrevList(true);
}

void QVChannelController::displayPrevList()
{
    if (!mPrevListBtn->isEnabled())
        cutSound();
    else
        getNextAndPrevList(false);
}

void QVChannelController::getNextAndPrevList(bool next)
{
    removeInfoWindow();
    // The new channel has to be in place before the button states are worked out, since
    // neighbourChannel() searches from mAggregate. mPrevAggregate is left alone and still names
    // the collection the list was opened with.
    if (const auto neighbour = neighbourChannel(next))
        setCurrentAggregate(neighbour);
    setNextPrevListBtnState();
    mStartIndex = 0;
    mEndIndex = mNumberOfRows;
    setNextPrevBtnState();
    mHeaderText->setText(mAggregate ? mAggregate->aggregateName() : QString());
    mChannelTableView->reloadData();
    // Passing through -1 makes row 0 a fresh selection even when row 0 was already selected in the
    // channel just left.
    mChannelTableView->selectRow(-1);
    mChannelTableView->selectRow(0);
    mChannelTableView->update();
}

// ---- the information bubble ----

QString QVChannelController::infoTextForItem(const std::shared_ptr<QVMediaItem>& item)
{
    if (!item)
        return {};
    const QString description = item->description();
    if (!description.isEmpty())
        return QString(description).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Whatever is not a photo is called a video. The kind is translated first and then inserted
    // into the translated sentence.
    const QString kind = Localization::string(item->isPhoto() ? QStringLiteral("Photo") : QStringLiteral("Video"));
    return Localization::string(QStringLiteral("No information")).arg(kind);
}

void QVChannelController::displayInfo()
{
    if (isInfoWindowVisible()) {
        removeInfoWindow();
        return;
    }
    // Nothing to describe while no row is selected.
    if (mChannelTableView->selectedRow() < 0 || !itemAtRow(mChannelTableView->selectedRow()))
        return;
    setstringAndframeToTextView();
    mInfoDisplayWindow->show();
    mInfoDisplayWindow->raise();
}

void QVChannelController::setstringAndframeToTextView()
{
    const int selected = mChannelTableView->selectedRow();
    mInfoTextView->setString(infoTextForItem(itemAtRow(selected)));
    const QRect row = mChannelTableView->rectOfRow(selected);
    const int rowWidth = row.width();
    // Counts the full row widths the text fills, with a guard against dividing by zero. In a row
    // 520 wide, a text of 1200 gives 2 and a bubble of 2 * 15 + 30 = 60; a text of 400 gives 0 and
    // the minimum of 30.
    const int lines = rowWidth > 0 ? static_cast<int>(std::trunc(mInfoTextView->textWidth())) / rowWidth : 0;
    // Global coordinates, because the bubble is a window of its own. top() + height() is the row's
    // true lower edge; QRect::bottom() would be one pixel short.
    const QPoint anchor = mChannelTableView->mapToGlobal(QPoint(row.left(), row.top() + row.height()));
    const int height = lines > 0 ? lines * 15 + 30 : 30;
    // The bubble hangs from the row's lower edge, overlapping it a little.
    const QRect bubble(anchor.x() + 1, anchor.y() - 10, rowWidth - 1, height);
    mInfoDisplayWindow->setGeometry(bubble);
    mInfoTextView->setGeometry(0, 0, bubble.width(), bubble.height());
    mInfoTextView->update();
}

void QVChannelController::removeInfoWindow()
{
    if (!isInfoWindowVisible())
        return;
    mChannelTableView->update();
    mInfoDisplayWindow->hide();
}

// ---- the list's data source ----

int QVChannelController::numberOfRowsInTableView(QVChannelTableView*)
{
    return std::min(itemCount(), mNumberOfRows);
}

void QVChannelController::willDisplayCell(QVChannelTableView*, QVChannelTableCell& cell, int row)
{
    const auto item = itemAtRow(row);
    if (!item)
        return;
    cell.setItemRestricted(item->isRestricted());
    // The receiver ignores the arrival of a picture, so one that comes later shows up only at a
    // later redraw of the row.
    cell.setImage(item->getThumbnailImageForDelegate(mThumbnailReceiver));
    cell.settingPrimaryTextToCell(item->titleForDisplay());
    if (item->itemType() == QVMediaItem::kVideoItem)
        if (const auto* video = dynamic_cast<const QVVideoItem*>(item.get()))
            cell.settingSecondaryTextForCell(video->playTime());
}

void QVChannelController::willDisplayPlayInfoCell(QVChannelTableView* list, QVPlayInfoCell& cell, int row)
{
    if (row != list->selectedRow())
        return;
    const auto item = itemAtRow(row);
    if (!item)
        return;
    cell.setViewToCell(mPlayInfoView);
    const QVPlayController* player = getPlayController();
    // onChannelControlPlayBtnClk() tests this state as well, so it decides whether the row can be
    // played however the command arrives.
    mPlayBtn->setEnabled(player && player->isValidItem(item));
}

void QVChannelController::tableViewSelectionIsChanging(QVChannelTableView*)
{
    removeInfoWindow();
    mChannelTableView->update();
}

void QVChannelController::tableViewSelectionDidChange(QVChannelTableView*)
{
    setButtonImages();
    // A bubble still open at this point is moved to the new row and given its text.
    if (isInfoWindowVisible())
        setstringAndframeToTextView();
    mChannelTableView->update();
}

// ---- playing ----

void QVChannelController::onChannelControlPlayBtnClk()
{
    const int selected = mChannelTableView->selectedRow();
    const auto item = itemAtRow(selected);
    // Nothing is played while no row is selected.
    if (!mPlayBtn->isEnabled() || !item || !mPlayHandler)
        return;
    removeInfoWindow();
    // A fade-out left running would end in closeAndResume() and restart the player's old position
    // on top of the item chosen here.
    stopFadeTimer();
    orderOut();

    // Taken before setItemType(), after which getPlayController() may answer with the other
    // player.
    QVPlayController* previous = getPlayController();
    mPlayHandler->setItemType(item->itemType());
    QVPlayController* player = getPlayController();
    if (!player)
        return;
    player->setPlayMode(QVPlayController::kModeFullScreen);
    player->setPlayFirstTime(false);
    auto* movie = qobject_cast<QVMovieController*>(mPlayHandler->movieController());
    if (item->itemType() == QVMediaItem::kVideoItem)
        player->removeSeperateWindow();
    // The photo player's state changes during the hand-over must not move the movie out of full screen.
    if (movie)
        movie->addObserverToPlaystateChangeNotification(false);
    player->playItemOfAggregate(item, QVPlayList(mAggregate));
    if (movie)
        movie->addObserverToPlaystateChangeNotification(false);

    // Null when the collection has been released since the list opened; the old player is then not
    // closed here. Otherwise it is closed only if both the player and the category changed, as
    // when a list opened over photos is switched to a video channel and a movie is chosen.
    const auto before = mPrevAggregate.lock();
    const int shownCategory = mAggregate ? mAggregate->aggregateCategoryType() : -1;
    if (previous && previous != player && before && before->aggregateCategoryType() != shownCategory) {
        // The other player has taken over the screen.
        previous->closeFullScreenDisplay();
        QVAppStatus::appStatus().setAppStatus(QVAppStatus::kPlaying);
    }
    // Comes after the old player has been closed, so the movie player does not observe the changes
    // that closing brings.
    if (movie && shownCategory == QVAggregate::kVideoCategory)
        movie->addObserverToPlaystateChangeNotification(true);
    player->acceptMouseEvent();
    QVAppStatus::appStatus().setAppMode(QVPlayController::kModeFullScreen);
}

// ---- closing ----

void QVChannelController::closeAndResume()
{
    removeInfoWindow();
    orderOut();
    if (QVPlayController* player = getPlayController()) {
        player->playFromCurrentPosition();
        player->acceptMouseEvent();
    }
}

void QVChannelController::orderOut()
{
    mChanelDisplayWindow->clearFocus();
    mChanelDisplayWindow->hide();
    setAlpha(1.0);
}

void QVChannelController::onCloseButtonClk()
{
    // The fade changes the opacity of the channel window alone, so the bubble is taken away first.
    // The player resumes only when fadeOut() reaches its end.
    removeInfoWindow();
    mChanelDisplayWindow->clearFocus();
    startFade(false);
}

void QVChannelController::removeChannelWindow()
{
    cutSound();
    // A fade still running would bring the list back or resume the player a second time.
    stopFadeTimer();
    closeAndResume();
}

void QVChannelController::invalidateTimer()
{
    // Without a running fade this does nothing: a list that is fully open stays open. A fade in
    // either direction is cut short and playback goes on.
    if (!mChannelFadeTimer)
        return;
    stopFadeTimer();
    removeInfoWindow();
    orderOut();
    if (QVPlayController* player = getPlayController())
        player->playFromCurrentPosition();
}

void QVChannelController::acceptMouseEvent()
{
    if (!mChanelDisplayWindow)
        return;
    mChanelDisplayWindow->raise();
    mChanelDisplayWindow->activateWindow();
    mChanelDisplayWindow->setMouseTracking(true);
    mChanelDisplayWindow->setFocus();
}

void QVChannelController::heilightRow(const QPoint& globalPoint)
{
    const QRect list(mChannelTableView->mapToGlobal(QPoint(0, 0)), mChannelTableView->size());
    if (!list.contains(globalPoint))
        return;
    // Negative when no row lies under the point; the selection then stays as it was.
    const int row = mChannelTableView->rowAtPoint(mChannelTableView->mapFromGlobal(globalPoint));
    if (row >= 0)
        mChannelTableView->selectRow(row);
}

// ---- fades ----

void QVChannelController::setAlpha(double alpha)
{
    // The fades count from this value rather than reading the opacity back from the window.
    mAlpha = alpha;
    mChanelDisplayWindow->setWindowOpacity(alpha);
}

void QVChannelController::stopFadeTimer()
{
    if (!mChannelFadeTimer)
        return;
    mChannelFadeTimer->stop();
    // fadeIn() and fadeOut() get here from the timer's own timeout signal, where deleting it
    // directly would destroy the sender in mid-call. Clearing the pointer is what makes isFading()
    // false.
    mChannelFadeTimer->deleteLater();
    mChannelFadeTimer = nullptr;
}

void QVChannelController::startFade(bool in)
{
    // Only one fade may run, or two timers would pull the opacity in opposite directions. The new
    // one starts from the current mAlpha: closing at 0.5 takes about ten steps of 20 ms, a full
    // fade about twenty.
    stopFadeTimer();
    mChannelFadeTimer = new QTimer(this);
    mChannelFadeTimer->setInterval(kFadeIntervalMs);
    connect(mChannelFadeTimer, &QTimer::timeout, this, [this, in] { in ? fadeIn() : fadeOut(); });
    mChannelFadeTimer->start();
}

void QVChannelController::fadeIn()
{
    // Sums of 0.05 do not land exactly on 1.0, so the test allows half a step: at about 0.95 one
    // more step follows, at about 1.0 the fade ends. The exact 1.0 is set below.
    if (mAlpha < 1.0 - kFadeStep / 2) {
        setAlpha(mAlpha + kFadeStep);
        return;
    }
    stopFadeTimer();
    setAlpha(1.0);
    acceptMouseEvent();
}

void QVChannelController::fadeOut()
{
    if (mAlpha > kFadeStep / 2) {
        setAlpha(mAlpha - kFadeStep);
        return;
    }
    // Stopped before closing, so no further tick can resume the player again. No final 0.0 is
    // needed: orderOut() hides the window and then restores full opacity.
    stopFadeTimer();
    closeAndResume();
}
