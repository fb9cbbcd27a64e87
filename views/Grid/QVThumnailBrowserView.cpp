/*
 * Shows the pane's rows as a grid of thumbnails on a virtual canvas: the layout manager gives cell
 * rectangles in canvas coordinates, and the scroll bar's value moves them into the viewport. A
 * paint first settles selection, layout, scroll position and item states, and only then draws the
 * visible cells through mItemDrawer. Thumbnails are requested outside the paint, while scrolling
 * rests. Keys, remote buttons and the pane's calls change mSelectedIndex, the current item, and
 * mSelectionIndexArray, the chosen set; the two are separate and have to be kept in step by each
 * method that changes them.
 */
#include "views/Grid/QVThumnailBrowserView.h"

#include "core/Network/QVNetworkMonitor.h"
#include "core/QVAggregate.h"
#include "core/QVFavoriteAggregate.h"
#include "core/QVImageStore.h"
#include "core/QVMediaItem.h"
#include "core/QVSharedHelpers.h"
#include "core/QVSmartAggregate.h"
#include "core/QVThumbnailImageReceiver.h"
#include "core/QVThumbnailsManager.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/RemoteCode.h"
#include "platform/SoundPlayer.h"
#include "platform/Typography.h"
#include "platform/UserDefaults.h"
#include "views/Controls/QVFocusRing.h"
#include "views/Grid/QVThumnailBrowserViewAccessible.h"
#include "views/QVContentPane.h"
#include "views/QVShownItemsModel.h"
#include "views/QVViewType.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

inline const QString kAggregateTypeKey = QStringLiteral("aggr_type");
inline const QString kCutSound = QStringLiteral("Cut.aiff");
inline const QString kPlaySoundEffects = QStringLiteral("PlaySoundEffects");
inline const QString kShowPlayButtonOption = QStringLiteral("ShowPlayButtonOption");
inline const QString kShowQuicklookButton = QStringLiteral("ShowQuicklookButton");
// Posted by the preferences window after it applied the two cell-button options.
inline const QString kShowPlayButtonOptionChanged
    = QStringLiteral("QVPreferenceShowPlayButtonOptionChangeNotification");

inline const QString kNoResultsKey = QStringLiteral("No Results found");
inline const QString kNoUserKey = QStringLiteral("No User Found");
inline const QString kInvalidUserKey = QStringLiteral("Invalid User");
inline const QString kLoadingImage = QStringLiteral("loading1"); // the picture of a collection still loading
inline const QString kNoItemsKey = QStringLiteral("No items in this collection.");
inline const QString kSmartFolderFormatKey = QStringLiteral("Smart Folder Format");

// Counted in KiB, so this is 128 MiB; getOriginalImageForItem charges its entries in the same
// unit.
constexpr int kFullImageCacheKiB = 128 * 1024;
constexpr double kMessageFontSize = 26.0;

// A viewed item counts as downloaded too, so playing, the selection lists and the button states
// treat both alike.
bool isDownloadedState(int state)
{
    return state == QVMediaItem::kDownloaded || state == QVMediaItem::kViewed;
}

} // namespace

// Items hold their thumbnail receiver weakly; this small object lives as long as the grid and forwards to it.
class QVThumnailBrowserView::ThumbnailReceiver : public QVThumbnailImageReceiver {
public:
    explicit ThumbnailReceiver(QVThumnailBrowserView* view)
        : mView(view)
    {
    }
    void didReceiveThumbnailImageForItem(const std::shared_ptr<QVMediaItem>& item) override
    {
        if (mView)
            mView->didReceiveThumbnailImageForItem(item);
    }
    // Becomes null when the view is destroyed, so a thumbnail that arrives while something else
    // still holds this receiver is dropped.
    QPointer<QVThumnailBrowserView> mView;
};

QVThumnailBrowserView::QVThumnailBrowserView(QWidget* parent)
    : QVThumbnailScrollVew(parent)
    , mThumbnailReceiver(std::make_shared<ThumbnailReceiver>(this))
{
    QVThumnailBrowserViewAccessible::install();
    setAccessibleName(Localization::string(QStringLiteral("Thumbnail_Grid_Name")));
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    // Qt no longer erases the background before a paint, so paintEvent has to fill the whole dirty
    // rectangle itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true); // the hover overlay
    mDownloadAllMenu = new QMenu(this);
    // The drawer starts out with the network absent; here it is taken as present until a
    // notification says otherwise.
    mItemDrawer.setNetworkStatusTo(true);
    mItemDrawer.setGlowPreviewButton(false);
    mOriginalImageCacheDictionary.setMaxCost(kFullImageCacheKiB);

    NotificationCenter& center = NotificationCenter::defaultCenter();
    mObserverTokens.push_back(center.addObserver(
        QString(kNetworkStatusChangedNotification), {},
        [this](const QVNotification& n) { networkStatus(n.object.toBool()); }, this));
    mObserverTokens.push_back(center.addObserver(
        kShowPlayButtonOptionChanged, {}, [this](const QVNotification&) { controlButtonShouldEnableOrDisable(); },
        this));
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { updateSelectionColour(); });
    controlButtonShouldEnableOrDisable();
}

QVThumnailBrowserView::~QVThumnailBrowserView()
{
    // The observers' lambdas capture this, so their tokens are given back before the members they
    // use are destroyed.
    for (const auto token : mObserverTokens)
        NotificationCenter::defaultCenter().removeObserver(token);
}

// ---- the pane's items ----

void QVThumnailBrowserView::setContentPane(QVContentPane* pane)
{
    mContenthandlr = pane;
    followRows(pane ? &pane->shownItems() : nullptr);
    // Dropped even when the new pane is null, else state changes of the former pane would go on
    // redrawing this grid.
    disconnect(mStateChanged);
    // The empty grid's message is drawn from the pane's state: a new state redraws it.
    if (pane)
        mStateChanged
            = connect(&pane->stateSignal(), &QVContentPaneStateSignal::changed, this, [this] { viewport()->update(); });
}

void QVThumnailBrowserView::followRows(QAbstractItemModel* rows)
{
    // For the same model the connection and the range anchor stay as they are, so updateTheFrame
    // can call this every time.
    if (rows == mRows)
        return;
    disconnect(mRowsChanged);
    mRows = rows;
    mPrevSelectedIndex = QPersistentModelIndex(); // a row of the model before
    if (rows)
        mRowsChanged = connect(rows, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                // Grid cells stand for top-level rows only; changes below another row are ignored.
                if (!from.parent().isValid())
                    rowsChanged(from.row(), to.row(), roles);
            });
}

int QVThumnailBrowserView::itemCount() const
{
    return mRows ? mRows->rowCount() : 0;
}

std::shared_ptr<QVMediaItem> QVThumnailBrowserView::itemAt(int index) const
{
    // Indexes come from the visible range and from selections that may predate a change of the list.
    return mRows ? QVShownItemsModel::itemAtRow(*mRows, index) : nullptr;
}

int QVThumnailBrowserView::rowOfItem(const std::shared_ptr<QVMediaItem>& item) const
{
    return mRows ? QVShownItemsModel::rowOfItemIn(*mRows, item.get()) : -1;
}

int QVThumnailBrowserView::viewType() const
{
    return mContenthandlr ? mContenthandlr->state().viewType : int(QVViewType::kThumbnailView);
}

// Asks the open aggregate first. Without one, the pane's info may still name a type, and -1 means
// that neither does.
int QVThumnailBrowserView::shownAggregateType() const
{
    if (!mContenthandlr)
        return -1;
    if (const QVContentPane::AggregatePtr aggregate = mContenthandlr->getAggregate())
        return aggregate->aggregateType();
    const QVariant type = mContenthandlr->aggregateInfo().value(kAggregateTypeKey);
    return type.isValid() ? type.toInt() : -1;
}

// An open collection counts even when it is empty, and rows count even without an aggregate.
bool QVThumnailBrowserView::hasItemList() const
{
    return mContenthandlr && (mContenthandlr->getAggregate() || itemCount() > 0);
}

// Only smart and favourite aggregates are asked for a time. A null aggregate fails both casts, so
// having no pane or no collection also ends in an empty string.
QString QVThumnailBrowserView::scheduledDownloadTimeString() const
{
    const QVContentPane::AggregatePtr aggregate = mContenthandlr ? mContenthandlr->getAggregate() : nullptr;
    if (const auto smart = std::dynamic_pointer_cast<QVSmartAggregate>(aggregate))
        return smart->scheduledDownloadTimeString();
    if (const auto favourites = std::dynamic_pointer_cast<QVFavoriteAggregate>(aggregate))
        return favourites->scheduledDownloadTimeString();
    return {};
}

std::shared_ptr<QVThumbnailImageReceiver> QVThumnailBrowserView::thumbnailReceiver()
{
    return mThumbnailReceiver;
}

// ---- geometry of the virtual canvas ----

QRectF QVThumnailBrowserView::visibleRect() const
{
    // The bar's value is the canvas y of the viewport's top edge. The grid never scrolls sideways,
    // so x stays 0.
    return QRectF(0, verticalScrollBar()->value(), viewport()->width(), viewport()->height());
}

void QVThumnailBrowserView::applyContentSize(const QSizeF& size)
{
    mContentSize = size;
    QScrollBar* bar = verticalScrollBar();
    const int pageHeight = viewport()->height();
    bar->setPageStep(std::max(pageHeight, 1));
    bar->setSingleStep(std::max(1, static_cast<int>(mThumbnailLayoutManager.thumbnailHeight() / 4)));
    // The largest value is the content height less the viewport height: 2000 in a viewport of 600
    // gives 0 to 1400, and content that fits gives 0 to 0, which hides the bar. Setting the range
    // also clamps the current value, so a shrinking list can scroll the grid.
    bar->setRange(0, std::max(0, static_cast<int>(std::ceil(size.height())) - pageHeight));
}

// With no items the content takes the viewport's own size, which leaves nothing to scroll; the
// layout manager is not asked and keeps its columns.
void QVThumnailBrowserView::fitFrame()
{
    const int count = itemCount();
    if (count > 0)
        applyContentSize(mThumbnailLayoutManager.updateGridSizeWithViewToFit(visibleRect(), count));
    else
        applyContentSize(viewport()->size());
}

// Only y is used, cut to whole pixels. The scroll bar clamps it to its range, so callers may pass
// the top of a cell near the end of the list.
void QVThumnailBrowserView::scrollPoint(const QPointF& point)
{
    verticalScrollBar()->setValue(static_cast<int>(point.y()));
}

// Scrolls no further than needed: a rectangle above the view goes to its top edge, one below to
// its bottom edge, and one wholly visible moves nothing. With 600 points shown from 0, a cell from
// 555 to 740 scrolls the grid to 140.
void QVThumnailBrowserView::scrollRectToVisible(const QRectF& rect)
{
    const QRectF visible = visibleRect();
    if (rect.top() < visible.top())
        scrollPoint(QPointF(0, rect.top()));
    else if (rect.bottom() > visible.bottom())
        scrollPoint(QPointF(0, rect.bottom() - visible.height()));
}

// Depends on the scroll bar's value at the time of the call, so a rectangle taken before a scroll
// no longer fits its cell afterwards.
QRectF QVThumnailBrowserView::viewportRectForCell(int index) const
{
    return mThumbnailLayoutManager.imagePositionOnScreen(static_cast<unsigned>(index))
        .translated(0, -verticalScrollBar()->value());
}

// Repeats the insets of QVCellGeometry's frame: 6 to the inner rectangle, the caption off the
// height, then 3 and 0.75 together. A cell of 185 at the origin gives a picture area that starts
// at 9.75 and is 165.5 wide. A change to those insets has to be made here as well.
QRectF QVThumnailBrowserView::pictureRectForIndex(int index) const
{
    const QRectF cell = mThumbnailLayoutManager.imagePositionOnScreen(static_cast<unsigned>(index));
    if (cell.isEmpty())
        return {};
    const QRectF inner = cell.adjusted(6, 6, -6, -6);
    const QRectF picture(inner.x(), inner.y(), inner.width(), inner.height() - kCaptionStrip);
    return picture.adjusted(3.75, 3.75, -3.75, -3.75);
}

void QVThumnailBrowserView::resizeEvent(QResizeEvent* event)
{
    QVThumbnailScrollVew::resizeEvent(event);
    if (!mbSetTheFrame)
        fitFrame();
    placeLoadingView();
}

// The label is made at the first showing and kept for later ones; hiding it before that creates
// nothing.
void QVThumnailBrowserView::setLoadingPictureShown(bool shown)
{
    if (!shown) {
        if (mLoadingView)
            mLoadingView->hide();
        return;
    }
    if (!mLoadingView) {
        mLoadingView = new QLabel(viewport());
        mLoadingView->setObjectName(QStringLiteral("LoadingView"));
        // Clicks and hovering pass through the label to the viewport beneath it.
        mLoadingView->setAttribute(Qt::WA_TransparentForMouseEvents);
        const qreal ratio = devicePixelRatioF();
        QPixmap picture = QPixmap::fromImage(QVImageStore::imageStore().imageNamed(kLoadingImage, ratio));
        // Without the ratio Qt would take the picture's pixels for points and show it twice as
        // large on a display of ratio 2.
        picture.setDevicePixelRatio(ratio);
        mLoadingView->setPixmap(picture);
        mLoadingView->resize(QVImageStore::imageStore().naturalSize(kLoadingImage));
    }
    placeLoadingView();
    mLoadingView->show();
}

bool QVThumnailBrowserView::isLoadingPictureShown() const
{
    // Asks whether the label would show if the grid were shown, so the answer also holds while the
    // grid itself is hidden.
    return mLoadingView && mLoadingView->isVisibleTo(this);
}

void QVThumnailBrowserView::placeLoadingView()
{
    if (!mLoadingView)
        return;
    const QSize area = viewport()->size();
    const QSize picture = mLoadingView->size();
    mLoadingView->move((area.width() - picture.width()) / 2, (area.height() - picture.height()) / 2);
}

// The canvas exists only as arithmetic and has no cell widgets to move, so a scroll step simply
// repaints the viewport for the bar's new value.
void QVThumnailBrowserView::scrollContentsBy(int, int)
{
    viewport()->update();
}

// ---- the pane's calls ----

void QVThumnailBrowserView::updateTheFrame(bool fit)
{
    if (mContenthandlr)
        followRows(&mContenthandlr->shownItems()); // the pane brings its rows in step first
    // When on, the frame is fitted once below; when off, resizeEvent and each paintEvent fit it
    // again.
    mbSetTheFrame = fit;
    // The range anchor, the hovered cell, the mouse point and the rubber band all refer to places
    // in the list shown before, so they are dropped. The selected indexes and mSelectedIndex are
    // not touched here.
    setPrevSelectedIndex(-1);
    mPrevDidGlowIndex = -1;
    mFromFullScreen = false;
    mZoomControlSupport = false;
    mMouseDownPoint = QPointF();
    mRubberbandRect = QRectF();
    // An empty list fits too: it must not keep the scroll range of the list shown before it.
    if (fit)
        fitFrame();
    // A freshly shown list at rest asks for its visible thumbnails once it is drawn.
    scheduleThumbnailPass();
}

// The first index the visible area touches. An empty range also answers 0, so the result can be 0
// while the grid has no items.
int QVThumnailBrowserView::getStartingIndex()
{
    const QVIndexRange range = mThumbnailLayoutManager.imageIndexRangeInRectFromSumOfMedias(visibleRect(), itemCount());
    return range.empty ? 0 : static_cast<int>(range.location);
}

void QVThumnailBrowserView::drawViewOnZoomValueAndRedrawTheView(float size, bool redraw)
{
    // The new cell size has to be in place and the columns counted anew before noOfColums() is
    // asked below.
    mThumbnailLayoutManager.setLayoutOnZoomValue(size);
    if (itemCount() > 0)
        mThumbnailLayoutManager.updateGridSizeWithViewToFit(visibleRect(), itemCount());
    mZoomCurrentLocation = mSelectionIndexArray.isEmpty() ? getStartingIndex() : mSelectionIndexArray.first();
    // Full images need cells over 250 in at most two columns: a size of 300 in a viewport of 700
    // gives two columns and counts as large, while in 1000 it gives three and does not.
    const bool large = size > QVThumbnailViewLayoutManager::kStretchAbove && mThumbnailLayoutManager.noOfColums() < 3;
    if (redraw) {
        // Makes the next paint scroll to mZoomCurrentLocation, because the same scroll value shows
        // other items once the cells have a new size.
        mZoomControlSupport = true;
        // Below the full-image size the decoded files are no longer drawn, so their memory is
        // given back.
        if (!large)
            mOriginalImageCacheDictionary.clear();
        mItemDrawer.showRealImage(large);
        viewport()->update();
    } else {
        mOriginalImageCacheDictionary.clear();
        if (large)
            mItemDrawer.showRealImage(true);
    }
}

void QVThumnailBrowserView::setTheThumbnailDimmensionToDefaultValue()
{
    mOriginalImageCacheDictionary.clear();
    mThumbnailLayoutManager.setTheThumbnailDimmensionToDefaultValue();
    mItemDrawer.showRealImage(false);
}

// A stop asks for thumbnails at once instead of queueing a pass. While the flag is off
// scheduleThumbnailPass refuses, so cells that only rush past start no fetches from there.
void QVThumnailBrowserView::setScrollStoppedFlag(bool stopped)
{
    mScrollStopped = stopped;
    if (stopped)
        requestThumbnailsForVisibleCells();
}

// Only the value 1 shows a button, and 1 is also passed as the default. The drawer keeps the
// answers, so this has to run again whenever the options change.
void QVThumnailBrowserView::controlButtonShouldEnableOrDisable()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    mItemDrawer.setPlayButtonShowState(defaults.integerValue(kShowPlayButtonOption, 1) == 1);
    mItemDrawer.setQuicklookButtonShowState(defaults.integerValue(kShowQuicklookButton, 1) == 1);
}

// An index outside the list is ignored. Rounding the rectangle outwards repaints the whole cell
// even when its edges fall between pixels.
void QVThumnailBrowserView::setNewTitleforItemWIthIndex(int index)
{
    if (index >= 0 && index < itemCount())
        viewport()->update(viewportRectForCell(index).toAlignedRect());
}

// The next download time appears only in the message of an empty smart folder, so a grid with
// items needs no redraw.
void QVThumnailBrowserView::refreshTheDateDisplayInView()
{
    if (shownAggregateType() == QVAggregate::kSmartAggregate && itemCount() == 0)
        viewport()->update();
}

QImage QVThumnailBrowserView::getOriginalImageForItem(const std::shared_ptr<QVMediaItem>& item)
{
    if (!item)
        return {};
    const QString key = item->itemID();
    // The returned copy shares its pixels with the cached picture and stays valid when the cache
    // later deletes that entry.
    if (const QImage* cached = mOriginalImageCacheDictionary.object(key))
        return *cached;
    QImage image;
    const QString path = item->filePath();
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        // Decoded at the cell's size: the cell never shows it larger.
        const int side = static_cast<int>(std::max(mThumbnailLayoutManager.thumbnailWidth(), 1.0f) * 2);
        // Twice the cell's width leaves enough pixels for a display of ratio 2: a cell of 300 asks
        // for a picture within 600 by 600.
        image = readUprightImage(path, QSize(side, side));
    } else {
        image = QVThumbnailsManager::notAvailableImage();
    }
    item->getThumbnailImageForDelegateAndCreateIfNotExists(mThumbnailReceiver, true);
    // The cache owns the new copy, and it deletes older entries to stay within its limit. It may
    // even delete the copy at once when that alone exceeds the limit, so the local image is
    // returned and not the cached one. The cost is at least 1, so that null and tiny images count
    // too.
    mOriginalImageCacheDictionary.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    return image;
}

// ---- thumbnails at rest ----

void QVThumnailBrowserView::scheduleThumbnailPass()
{
    // One queued pass serves all the calls made before it runs, however many paints ask for it.
    if (mThumbnailPassPending || !mScrollStopped)
        return;
    mThumbnailPassPending = true;
    // A timeout of 0 runs once control is back in the event loop, after the current paint. The
    // flag is tested again because scrolling may have started in between, and the context object
    // cancels the call if the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        mThumbnailPassPending = false;
        if (mScrollStopped)
            requestThumbnailsForVisibleCells();
    });
}

// Answers how many items were asked. Items that have their actual thumbnail, or whose fetch is
// still running, are passed over, so the pass that follows each paint at rest does not ask twice
// for the same picture.
int QVThumnailBrowserView::requestThumbnailsForVisibleCells()
{
    ++mThumbnailPasses;
    const int count = itemCount();
    if (count == 0 || mThumbnailLayoutManager.noOfColums() < 1)
        return 0;
    const QVIndexRange range = mThumbnailLayoutManager.imageIndexRangeInRectFromSumOfMedias(visibleRect(), count);
    if (range.empty)
        return 0;
    int asked = 0;
    // The end is included because length is a difference: location 4 and length 5 visit the
    // indexes 4 to 9.
    for (unsigned i = range.location; i <= range.location + range.length; ++i) {
        const std::shared_ptr<QVMediaItem> item = itemAt(static_cast<int>(i));
        // A downloaded item's thumbnail is made from its file and kept apart from the site's, so the one the
        // listing fetched does not count once the item is in the library.
        const bool shown = item && item->isActualThumbnailImage() && !item->thumbnailImage().isNull();
        if (!item || shown || item->getthumbnailFetchingSate())
            continue;
        item->getThumbnailImageForDelegateAndCreateIfNotExists(mThumbnailReceiver, true);
        ++asked;
    }
    return asked;
}

// ---- drawing ----

void QVThumnailBrowserView::restoreScrollPosition()
{
    // A list newly handed over by the pane starts at the first item that was selected, else at the
    // first visible one the pane remembers. Coming back from full screen skips this, since the
    // last block then decides whether to scroll. The blocks run in order, so a later scroll
    // replaces an earlier one.
    if (mFromHandlr && !mFromFullScreen) {
        const int index = mSelectionIndexArray.isEmpty()
            ? (mContenthandlr ? mContenthandlr->state().firstVisibleThumbnail : 0)
            : mSelectionIndexArray.first();
        if (index >= 0 && index < itemCount())
            scrollPoint(mThumbnailLayoutManager.imagePositionOnScreen(static_cast<unsigned>(index)).topLeft());
    }
    if (mZoomControlSupport) {
        if (mZoomCurrentLocation >= 0 && mZoomCurrentLocation < itemCount())
            scrollPoint(
                mThumbnailLayoutManager.imagePositionOnScreen(static_cast<unsigned>(mZoomCurrentLocation)).topLeft());
        // Used up by this one paint; if it stayed on, every later paint would pull the grid back
        // from where the user scrolled it.
        mZoomControlSupport = false;
        mZoomCurrentLocation = 0;
    }
    if (mFromFullScreen) {
        const QVIndexRange range
            = mThumbnailLayoutManager.imageIndexRangeInRectFromSumOfMedias(visibleRect(), itemCount());
        // No current item (-1) and item 0 never scroll.
        const bool outside = range.empty || mSelectedIndex < static_cast<int>(range.location)
            || mSelectedIndex > static_cast<int>(range.location + range.length) - 1;
        if (mSelectedIndex > 0 && mSelectedIndex < itemCount() && outside)
            scrollPoint(mThumbnailLayoutManager.imagePositionOnScreen(static_cast<unsigned>(mSelectedIndex)).topLeft());
        mFromFullScreen = false;
    }
}

void QVThumnailBrowserView::prepareVisibleCells(const QVIndexRange& range)
{
    if (range.empty)
        return;
    const bool fullImages = mItemDrawer.isShowingRealImage();
    for (unsigned i = range.location; i <= range.location + range.length; ++i) {
        const std::shared_ptr<QVMediaItem> item = itemAt(static_cast<int>(i));
        if (item && mbResumeStatus && item->state() == QVMediaItem::kDownloadPaused) {
            // The network is back: what was paused on screen goes on (the idle tick moves it from then on).
            item->resumeDownload();
        }
        // Comes after the resume above, so the drawer judges the item by its new state.
        mItemDrawer.prepareItemForDraw(item);
        // Fills the cache before the painter is opened, so the drawer's own request for the
        // picture normally finds it there and decodes no file in the middle of a paint.
        if (fullImages && item)
            getOriginalImageForItem(item);
    }
}

void QVThumnailBrowserView::paintEvent(QPaintEvent* event)
{
    const int count = itemCount();
    // Model and scroll steps first, so that the painting below changes nothing; the shared selection hears of the
    // grid's own changes before it is read.
    pushSelection();
    if (!mbSetTheFrame)
        fitFrame();
    // A cell wider than the viewport is cut to its width, so that a single column is never clipped
    // at the right. Its height stays as it was.
    if (mThumbnailLayoutManager.thumbnailWidth() > viewport()->width() && viewport()->width() > 0)
        mThumbnailLayoutManager.setThumbnailWidthTo(static_cast<float>(viewport()->width()));
    QVIndexRange range;
    if (count > 0) {
        // The range depends on the scroll value, so the scroll is restored first. The rubber band
        // then selects before anything is drawn, and the cells it catches show as selected in this
        // same paint.
        restoreScrollPosition();
        range = mThumbnailLayoutManager.imageIndexRangeInRectFromSumOfMedias(visibleRect(), count);
        selectByRubberBand(range);
        prepareVisibleCells(range);
    }

    QPainter painter(viewport());
    painter.fillRect(event->rect(), Qt::black);
    if (count == 0) {
        drawEmptyGridText(painter);
    } else {
        drawMediasInTheRange(painter, range, QRectF(event->rect()));
        if (mRubberbandRect != QRectF()) {
            painter.setPen(Qt::white);
            painter.setBrush(QColor::fromRgbF(0.6f, 0.6f, 0.6f, 0.2f));
            // The band is kept in canvas coordinates, so it is moved by the scroll value just like
            // the cells.
            painter.drawRect(mRubberbandRect.translated(0, -verticalScrollBar()->value()));
        }
        if (mScrollStopped)
            scheduleThumbnailPass();
    }
    // With no item chosen the keyboard is on the grid as a whole.
    if (mSelectedIndex < 0 || mSelectedIndex >= count)
        QVFocusRing::drawIfFocused(painter, QRectF(viewport()->rect()), *this);
    // Closed before the pane is told the count, so that nothing the pane does in answer runs while
    // a painter is active on the viewport.
    painter.end();

    // An empty list keeps the restoration for the first pass that has items.
    if (count > 0) {
        updateStatus();
        mFromHandlr = false;
    }
}

void QVThumnailBrowserView::drawMediasInTheRange(QPainter& painter, const QVIndexRange& range, const QRectF& dirty)
{
    if (range.empty)
        return;
    for (unsigned i = range.location; i <= range.location + range.length; ++i) {
        const int index = static_cast<int>(i);
        const std::shared_ptr<QVMediaItem> item = itemAt(index);
        // Cells are drawn in viewport coordinates: far down a long list the grid's own coordinates are large,
        // and painting through such a translation is slower.
        const QRectF cell = viewportRectForCell(index);
        // A repaint asked for one cell draws that cell and its touching neighbours, not the whole
        // visible range.
        if (!item || !cell.intersects(dirty))
            continue;
        // The hovered cell keeps its buttons.
        mItemDrawer.drawStateAndControlsForItem(&painter, item, cell, QPointF(), isCellSelected(index), *this,
            mScrollStopped, mGlowShown && index == mPrevDidGlowIndex);
        // The keyboard's place: the cell the arrows move from.
        if (index == mSelectedIndex)
            QVFocusRing::drawIfFocused(painter, cell, *this);
    }
}

bool QVThumnailBrowserView::isCellSelected(int index) const
{
    // The shared selection's rows are the grid's indexes.
    if (mSharedSelection && mSharedSelection->model())
        return mSharedSelection->isRowSelected(index, QModelIndex());
    // Only reached while there is no shared selection with a model behind it.
    return mSelectionIndexArray.contains(index);
}

void QVThumnailBrowserView::focusInEvent(QFocusEvent* event)
{
    QVThumbnailScrollVew::focusInEvent(event);
    updateFocusedCell();
}

void QVThumnailBrowserView::focusOutEvent(QFocusEvent* event)
{
    QVThumbnailScrollVew::focusOutEvent(event);
    updateFocusedCell();
}

// The focus ring lies on the current cell or, without one, around the whole viewport, so that same
// area is repainted when the focus comes or goes.
void QVThumnailBrowserView::updateFocusedCell()
{
    if (mSelectedIndex >= 0 && mSelectedIndex < itemCount())
        viewport()->update(viewportRectForCell(mSelectedIndex).toAlignedRect());
    else
        viewport()->update();
}

// The first test that matches gives the message, so their order is their rank: a search without
// results says so even when the connection failed as well. An empty string means that the grid
// stays blank.
QString QVThumnailBrowserView::displayMessageForSmartFolder() const
{
    if (!mContenthandlr)
        return {};
    const QVContentPaneState pane = mContenthandlr->state();
    const int type = shownAggregateType();
    const bool connectionError = pane.connectionError;
    const bool noResults = pane.noResults;
    const bool shown = connectionError || pane.smartFolder || type == QVAggregate::kSearchInAggregate
        || type == QVAggregate::kUserAggregate || type == QVAggregate::kSmartAggregate
        || type == QVAggregate::kDefaultAggregate || type == QVAggregate::kFavoriteAggregate || noResults
        || mbNoResultsFromSmartFolder || pane.accountSite;
    if (!shown)
        return {};
    if (type == QVAggregate::kSearchInAggregate || noResults)
        return Localization::string(kNoResultsKey);
    if (connectionError)
        return QVContentPane::connectionErrorMessage(pane.siteName, pane.siteWebPage);
    // A site listing is not among the types tested above, so its two user messages need
    // accountSite or another of those flags to be set.
    if (type == QVAggregate::kSiteListingAggregate && !pane.accountUserExists)
        return Localization::string(kNoUserKey);
    if (type == QVAggregate::kSiteListingAggregate && pane.invalidUser)
        return Localization::string(kInvalidUserKey);
    // During a live search these collections stay blank instead of being called empty.
    if ((type == QVAggregate::kUserAggregate || type == QVAggregate::kDefaultAggregate
            || type == QVAggregate::kFavoriteAggregate)
        && itemCount() == 0 && !pane.liveSearch)
        return Localization::string(kNoItemsKey);
    // A planned download time goes before the lack of results, so a smart folder that has both
    // shows the time.
    if (type == QVAggregate::kSmartAggregate) {
        const QString next = scheduledDownloadTimeString();
        if (!next.isEmpty())
            return Localization::string(kSmartFolderFormatKey).arg(next);
        if (mbNoResultsFromSmartFolder)
            return Localization::string(kNoResultsKey);
    }
    return {};
}

// Text that leaves more than 40 points of the width free is centred on one line; longer text wraps
// in a column with margins of 60, starting 20 above the middle. In a width of 600, a text of 500
// starts at x 50, while one of 580 wraps within 480.
QRectF QVThumnailBrowserView::messageRect(const QRectF& visible, const QSizeF& textSize, bool* wrapped)
{
    if (visible.width() - 40 > textSize.width()) {
        *wrapped = false;
        return QRectF(visible.x() + (visible.width() - textSize.width()) / 2,
            visible.y() + (visible.height() - textSize.height()) / 2, textSize.width(), textSize.height());
    }
    *wrapped = true;
    return QRectF(visible.x() + 60, visible.y() + visible.height() / 2 - 20, visible.width() - 120, visible.height());
}

void QVThumnailBrowserView::drawEmptyGridText(QPainter& painter)
{
    const QString text = displayMessageForSmartFolder();
    if (text.isEmpty())
        return;
    QFont font = Typography::messageFont();
    font.setPixelSize(static_cast<int>(kMessageFontSize));
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.2f));
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
    bool wrapped = false;
    // Taken from the viewport and not from the canvas, because this painter is not moved by the
    // scroll value.
    const QRectF rect = messageRect(QRectF(viewport()->rect()), size, &wrapped);
    const int flags = wrapped ? int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap) : int(Qt::AlignLeft);
    painter.drawText(rect, flags, text);
}

// Blue while this window is the active one, half-transparent white otherwise. The whole viewport
// is redrawn because any visible cell may be selected.
void QVThumnailBrowserView::updateSelectionColour()
{
    const QWidget* top = window();
    const bool active = top && top->isActiveWindow();
    mItemDrawer.setSelectionRectcolor(
        active ? QVItemDrawClass::kDefaultSelectionColor : QVItemDrawClass::kInactiveSelectionColor);
    viewport()->update();
}

// ---- selection ----

void QVThumnailBrowserView::updateStatus()
{
    if (!mContenthandlr)
        return;
    // "0" rather than no text: the list's own selection may be an old one the grid no longer shows.
    mContenthandlr->showStatusWithTheString(QString::number(mSelectionIndexArray.count()));
}

// Only the combined view shows the list beside the grid, so in the other views there is no list to
// bring in step.
void QVThumnailBrowserView::mirrorSelectionIntoList()
{
    if (mContenthandlr && viewType() == QVViewType::kListAndThumbnailView)
        mContenthandlr->selectInListView();
}

void QVThumnailBrowserView::updateButtonsForLibrary()
{
    const int type = shownAggregateType();
    if (mContenthandlr && viewType() == QVViewType::kThumbnailView
        && (type == QVAggregate::kDefaultAggregate || type == QVAggregate::kSearchInAggregate))
        mContenthandlr->handleTheButtonsBasedOnSelectedItems();
}

// Takes mSelectedIndex, which the caller sets first, into the selection: alone without a modifier,
// added to the rest with shift or cmd. An index outside the list changes nothing. It only adds the
// current item; the range for shift comes from shiftSelection.
void QVThumnailBrowserView::drawItemsForEventWithMousePoint(bool shift, bool cmd)
{
    if (mSelectedIndex < 0 || mSelectedIndex >= itemCount())
        return;
    if (!shift && !cmd) {
        // The repaints are asked for before the set is cleared, while the cells losing their
        // selection are still known.
        for (const int index : mSelectionIndexArray.indexes())
            if (index != mSelectedIndex)
                viewport()->update(viewportRectForCell(index).toAlignedRect());
        mSelectionIndexArray.clear();
    }
    mSelectionIndexArray.add(mSelectedIndex);
    viewport()->update(viewportRectForCell(mSelectedIndex).toAlignedRect());
    mirrorSelectionIntoList();
    updateStatus();
    updateButtonsForLibrary();
}

// Extends the selection from the anchor, prevSelectedIndex, to the current item. With the anchor
// at 3 and the current item at 6, the indexes 3 to 6 are added and the anchor stays for the next
// step. Without shift the anchor is dropped, and keyPressEvent then sets it to the new current
// item.
void QVThumnailBrowserView::shiftSelection(bool shift)
{
    if (prevSelectedIndex() < 0)
        return;
    if (!shift) {
        setPrevSelectedIndex(-1);
        return;
    }
    // Capped at the last row, so that addRange cannot select indexes the list does not have.
    const int last = std::min(std::max(prevSelectedIndex(), mSelectedIndex), itemCount() - 1);
    mSelectionIndexArray.addRange(std::min(prevSelectedIndex(), mSelectedIndex), last);
}

// Works out where a key leads and changes nothing itself. A step that would leave the list stays
// where it is: with 4 columns and 10 items, Down from 5 gives 9, but Down from 6 stays at 6
// because there is no item 10. An empty list answers -1.
int QVThumnailBrowserView::indexAfterMove(int key) const
{
    const int count = itemCount();
    const int columns = std::max(mThumbnailLayoutManager.noOfColums(), 1);
    const int current = mSelectedIndex;
    if (count == 0)
        return -1;
    // Tested before the current item, so End works even when there is none; the other keys then
    // start at the first item.
    if (key == Qt::Key_End)
        return count - 1;
    if (current < 0 || current >= count)
        return 0;
    switch (key) {
    case Qt::Key_Right:
        return current < count - 1 ? current + 1 : current;
    case Qt::Key_Left:
        return current > 0 ? current - 1 : current;
    case Qt::Key_Up:
        return current - columns >= 0 ? current - columns : current;
    case Qt::Key_Down:
        return current + columns < count ? current + columns : current;
    case Qt::Key_Home:
        return 0;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // A page is the rows wholly shown, at least one.
        const double rowHeight = std::max(1.0f, mThumbnailLayoutManager.thumbnailHeight());
        const int page = columns * std::max(1, static_cast<int>(viewport()->height() / rowHeight));
        // A viewport of 600 with rows of 185 and 4 columns makes a page of 12 items. Page Up from
        // 14 gives 2, and from 6 it also gives 2, the top cell of the same column. Page Down stops
        // at the last item, whatever its column.
        return key == Qt::Key_PageUp ? std::max(current - page, current % columns)
                                     : std::min(current + page, count - 1);
    }
    default:
        return current;
    }
}

void QVThumnailBrowserView::keyPressEvent(QKeyEvent* event)
{
    mItemDrawer.setGlowPreviewButton(false);
    // A key that arrives without the focus is passed on to the parent, except in the combined
    // view, where the grid takes it although another widget has the focus.
    if (window()->focusWidget() != this && viewType() != QVViewType::kListAndThumbnailView) {
        event->ignore();
        return;
    }
    setFocus(Qt::OtherFocusReason);
    // Kept so that the code after the switch can tell whether the current item moved; a key that
    // leads nowhere neither scrolls nor selects.
    const int old = mSelectedIndex;
    const int key = event->key();
    const int type = shownAggregateType();
    const bool deletable = type == QVAggregate::kDefaultAggregate || type == QVAggregate::kSmartAggregate
        || type == QVAggregate::kUserAggregate || type == QVAggregate::kBurnAggregate
        || type == QVAggregate::kFavoriteAggregate;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // An empty selection starts at the first item, whatever the arrow (an empty grid has none).
        mSelectedIndex = mSelectionIndexArray.isEmpty() ? (itemCount() > 0 ? 0 : -1) : indexAfterMove(key);
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        mSelectedIndex = indexAfterMove(key);
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // With something selected the pane does the deleting and the grid leaves its own selection
        // alone here; with nothing to delete, only the current item and the set are reset.
        if (deletable && mContenthandlr && itemCount() > 0 && !mSelectionIndexArray.isEmpty()) {
            mContenthandlr->deleteSelectedItems();
        } else if (deletable) {
            mSelectedIndex = -1;
            mSelectionIndexArray.clear();
        }
        break;
    case Qt::Key_Escape:
        mSelectedIndex = -1;
        mSelectionIndexArray.clear();
        // Draws at once, so the selection is gone from the screen before the pane's buttons
        // change.
        viewport()->repaint();
        if (mContenthandlr)
            mContenthandlr->enableOrDisableButtons(false);
        updateStatus();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A downloaded item plays and a video not yet downloaded opens its preview. Other kinds
        // have nothing to open until they are downloaded.
        if (mContenthandlr && mSelectedIndex >= 0) {
            if (const auto item = itemAt(mSelectedIndex)) {
                if (isDownloadedState(item->state()))
                    mContenthandlr->playMovie(item);
                else if (item->itemType() == QVMediaItem::kVideoItem)
                    mContenthandlr->showPreviewForItem(item);
            }
        }
        break;
    case Qt::Key_Tab: // only where the window's chain has nowhere to go
        if (mContenthandlr)
            mContenthandlr->changeResponder();
        break;
    default:
        break;
    }

    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    giveSoundEffect(kCutSound);
    if (mSelectedIndex != old && mSelectedIndex != -1) {
        // The range is taken from the old anchor first. The scroll then comes before the repaint
        // requests, because these turn cells into viewport rectangles with the scroll value of
        // that moment.
        shiftSelection(shift);
        scrollRectToVisible(mThumbnailLayoutManager.imagePositionOnScreen(static_cast<unsigned>(mSelectedIndex)));
        drawItemsForEventWithMousePoint(shift, event->modifiers().testFlag(Qt::ControlModifier));
    }
    // After a plain move the anchor is gone and the new current item becomes it, so a following
    // shift and arrow extends from here. With no current item it stays unset.
    if (prevSelectedIndex() < 0)
        setPrevSelectedIndex(mSelectedIndex);
    // A shift range may have selected cells between the anchor and the current item, and
    // drawItemsForEventWithMousePoint asks only for the current one to be repainted.
    if (!mSelectionIndexArray.isEmpty() && shift)
        viewport()->update();
    updateButtonsForLibrary();
    event->accept();
}

void QVThumnailBrowserView::onRemoteButtonDown(int button)
{
    const PushAfter push(*this);
    // Plus and minus move by one row, left and right by one item. Top and Bottom in the method
    // names mean a row up or down, not the ends of the list.
    switch (button) {
    case RemoteCode::kPlus:
        selectItemAtTop();
        break;
    case RemoteCode::kMinus:
        selectItemAtBottom();
        break;
    case RemoteCode::kMenu:
        if (mContenthandlr)
            mContenthandlr->changeResponder();
        break;
    case RemoteCode::kPlay:
        playSelectedItem();
        break;
    case RemoteCode::kRight:
        selectNextItem();
        break;
    case RemoteCode::kLeft:
        selectPrevItem();
        break;
    default:
        break;
    }
}

// An index of -1, from an empty grid, still becomes the current item and plays the sound, but
// nothing is selected. Unlike with the keys, an index that did not change is scrolled into view
// and selected again.
void QVThumnailBrowserView::moveToIndexByRemote(int index)
{
    mSelectedIndex = index;
    giveSoundEffect(kCutSound);
    if (mSelectedIndex < 0 || mSelectedIndex >= itemCount())
        return;
    scrollRectToVisible(mThumbnailLayoutManager.imagePositionOnScreen(static_cast<unsigned>(mSelectedIndex)));
    drawItemsForEventWithMousePoint(QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier),
        QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
}

// Goes to item 0 only when no item is current; otherwise it selects the current item again.
void QVThumnailBrowserView::selectFirstItem()
{
    const PushAfter push(*this);
    moveToIndexByRemote(mSelectedIndex == -1 ? (itemCount() > 0 ? 0 : -1) : mSelectedIndex);
}

// With no current item indexAfterMove answers 0, so the first move lands on the first item
// whatever its direction; the three methods that follow share this.
void QVThumnailBrowserView::selectPrevItem()
{
    const PushAfter push(*this);
    moveToIndexByRemote(indexAfterMove(Qt::Key_Left));
}

void QVThumnailBrowserView::selectNextItem()
{
    const PushAfter push(*this);
    moveToIndexByRemote(indexAfterMove(Qt::Key_Right));
}

void QVThumnailBrowserView::selectItemAtTop()
{
    const PushAfter push(*this);
    moveToIndexByRemote(indexAfterMove(Qt::Key_Up));
}

void QVThumnailBrowserView::selectItemAtBottom()
{
    const PushAfter push(*this);
    moveToIndexByRemote(indexAfterMove(Qt::Key_Down));
}

// The current item stays what it was, and an empty list keeps its selection as it is.
void QVThumnailBrowserView::selectAll()
{
    const PushAfter push(*this);
    const int count = itemCount();
    if (count > 0) {
        mSelectionIndexArray.selectAll(count);
        viewport()->update();
        updateStatus();
        bool anyDownloaded = false;
        // Stops at the first downloaded item, but a list without one is read to its end. In that
        // case the pane's buttons are left as they are, not switched off.
        for (int row = 0; row < count && !anyDownloaded; ++row) {
            const std::shared_ptr<QVMediaItem> item = itemAt(row);
            anyDownloaded = item && isDownloadedState(item->state());
        }
        if (anyDownloaded && mContenthandlr)
            mContenthandlr->enableOrDisableButtons(true);
    }
}

// Empties the set but keeps mSelectedIndex, so the focus ring stays on its cell.
void QVThumnailBrowserView::selectNone()
{
    const PushAfter push(*this);
    if (itemCount() == 0)
        return;
    mSelectionIndexArray.clear();
    viewport()->update();
    updateStatus();
    if (mContenthandlr)
        mContenthandlr->enableOrDisableButtons(false);
}

// The set holds no duplicates, so as long as its indexes lie within the list, equal counts mean
// that every item is selected.
bool QVThumnailBrowserView::isSelectAllValid() const
{
    return hasItemList() && itemCount() != mSelectionIndexArray.count();
}

bool QVThumnailBrowserView::isSelectNoneValid() const
{
    // Deliberately only while every item is selected.
    return hasItemList() && itemCount() == mSelectionIndexArray.count();
}

// The set refuses a negative index, so -1 leaves both the selection and the current item empty.
// The index is not compared with the item count here; readers of mSelectedIndex do that
// themselves.
void QVThumnailBrowserView::setSelectedIndex(int index)
{
    const PushAfter push(*this);
    mSelectedIndex = index;
    mSelectionIndexArray.clear();
    mSelectionIndexArray.add(index);
    viewport()->update();
}

// Also forgets the range anchor and the hovered cell, but asks for no repaint;
// clearSelectionShouldDisplay keeps those two and repaints on request.
void QVThumnailBrowserView::clearSelection()
{
    const PushAfter push(*this);
    mSelectedIndex = -1;
    setPrevSelectedIndex(-1);
    mPrevDidGlowIndex = -1;
    mSelectionIndexArray.clear();
}

void QVThumnailBrowserView::clearSelectionShouldDisplay(bool display)
{
    const PushAfter push(*this);
    mSelectedIndex = -1;
    mSelectionIndexArray.clear();
    if (display)
        viewport()->update();
}

// The lowest row becomes the current item, in whatever order the list gives them: 7, 2, 7, 5 is
// taken as 2, 5, 7 with 2 current. An empty list clears the selection and returns before any
// redraw, status or button change.
void QVThumnailBrowserView::setSelectedIndexesFromListViewShoulDisplay(const std::vector<int>& indexes, bool display)
{
    const PushAfter push(*this);
    mSelectionIndexArray.clear();
    mSelectedIndex = -1;
    std::vector<int> sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.empty())
        return;
    mSelectedIndex = sorted.front();
    bool downloaded = false;
    for (const int index : sorted) {
        mSelectionIndexArray.add(index);
        // An index without an item is still selected, but it cannot count as downloaded.
        if (const auto item = itemAt(index))
            downloaded = downloaded || isDownloadedState(item->state());
    }
    // Without display only the selection is set; the scroll position, the status text and the
    // pane's buttons stay as they were.
    if (!display)
        return;
    scrollRectToVisible(mThumbnailLayoutManager.imagePositionOnScreen(static_cast<unsigned>(mSelectedIndex)));
    viewport()->update();
    updateStatus();
    if (mContenthandlr)
        mContenthandlr->enableOrDisableButtons(downloaded);
}

namespace {
// The set keeps the order of adding, so the matches are sorted to give callers ascending rows. The
// selection itself is not changed.
template <class Pred> std::vector<int> selectedWhere(const QVSelectionIndexArray& selection, Pred pred)
{
    std::vector<int> out;
    for (const int index : selection.indexes())
        if (pred(index))
            out.push_back(index);
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

// Everything selected that has left the not-downloaded state, so running and paused downloads are
// included. An index whose item no longer exists is left out, here and in the three methods that
// follow.
std::vector<int> QVThumnailBrowserView::getSelectedItemsFromArray() const
{
    return selectedWhere(mSelectionIndexArray, [this](int i) {
        const auto item = itemAt(i);
        return item && item->state() != QVMediaItem::kNotDownloaded;
    });
}

// The counterpart of getSelectedItemsFromArray: each selected index that still has an item is in
// exactly one of the two results.
std::vector<int> QVThumnailBrowserView::getNewStateSelectedItemsFromArray() const
{
    return selectedWhere(mSelectionIndexArray, [this](int i) {
        const auto item = itemAt(i);
        return item && item->state() == QVMediaItem::kNotDownloaded;
    });
}

// A paused download counts as one in progress.
std::vector<int> QVThumnailBrowserView::getDownloadingSelectedItemsFromArray() const
{
    return selectedWhere(mSelectionIndexArray, [this](int i) {
        const auto item = itemAt(i);
        return item && (item->state() == QVMediaItem::kDownloading || item->state() == QVMediaItem::kDownloadPaused);
    });
}

std::vector<int> QVThumnailBrowserView::getDownloadedSelectedItemsFromArray() const
{
    return selectedWhere(mSelectionIndexArray, [this](int i) {
        const auto item = itemAt(i);
        return item && isDownloadedState(item->state());
    });
}

// One selected item that is downloaded and still has its file is enough. The state is tested first
// because the file check has to ask the disk.
bool QVThumnailBrowserView::enableTheButtonsForDownloadedItems() const
{
    for (const int index : mSelectionIndexArray.indexes()) {
        const auto item = itemAt(index);
        if (item && isDownloadedState(item->state()) && checkItemIsAvailable(*item))
            return true;
    }
    return false;
}

// An item can be marked as downloaded while its file has been moved or deleted, so the path itself
// is looked up. A folder at that path counts as available too.
bool QVThumnailBrowserView::checkItemIsAvailable(const QVMediaItem& item)
{
    const QString path = item.filePath();
    return !path.isEmpty() && QFileInfo::exists(path);
}

// Plays the current item only, however many are selected.
void QVThumnailBrowserView::playSelectedItem()
{
    if (mSelectedIndex == -1 || !mContenthandlr || mSelectedIndex >= itemCount())
        return;
    mContenthandlr->playSelectedItemAtIndex(mSelectedIndex);
}

// Sounds are on unless the option holds a value other than 1, because 1 is passed as the default.
// The option is read at each call, so a change takes effect with the next sound.
void QVThumnailBrowserView::giveSoundEffect(const QString& soundName)
{
    if (UserDefaults::standardUserDefaults().integerValue(kPlaySoundEffects, 1) == 1)
        SoundPlayer::shared().play(soundName);
}
