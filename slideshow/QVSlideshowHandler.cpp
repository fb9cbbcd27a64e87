/*
 * Runs the slideshow editor: a large preview, a strip of thumbnails and a bar of controls that
 * edit one slideshow collection, preview it in place, play it in a window of its own or export it
 * as a movie. A collection comes in through displayAggregate, which resets the selection and loads
 * the first photo's transition and delay into the bar; edits in the bar are then written to each
 * selected photo. mMouseDownIndex is the photo whose values the bar shows, while
 * mSelectionIndexArray holds the photos an edit applies to, so both have to be kept in step.
 * Preview and playback share mSlideshowView, and mIsPreviewActive and mIsPlayActive tell
 * endSlideshow which of the two to take down. Stopping goes through the view's end(), while the
 * clean-up is in endSlideshow. Dialogs, chat status and export answer through callbacks, which
 * check that the handler still exists or are tied to its lifetime.
 */
#include "slideshow/QVSlideshowHandler.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAggregateRegistryInterface.h"
#include "core/QVAppStatus.h"
#include "core/QVChatStatus.h"
#include "core/QVMediaItem.h"
#include "core/QVSlideShowAggregate.h"
#include "platform/AlertPresenter.h"
#include "platform/AppPaths.h"
#include "platform/Localization.h"
#include "slideshow/QVButtonBackgroundView.h"
#include "slideshow/QVMediaMusicPlayer.h"
#include "slideshow/QVPreview.h"
#include "slideshow/QVSlideShowWindow.h"
#include "slideshow/QVSlideshowBrowserView.h"
#include "slideshow/QVSlideshowCreator.h"
#include "slideshow/QVSlideshowPlaylist.h"
#include "views/Controls/QVCustomScroller.h"
#include "views/Controls/QVSlideshowPopUpButton.h"
#include "views/Controls/QVStepper.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The strip's height: a row of cells and the reflection under the photos.
constexpr int kStripHeight = 170;

const QString kNoMusicTitleKey = QStringLiteral("Slideshow_Music");
const QString kNoMusicMessageKey = QStringLiteral("No_Music");
const QString kContinueKey = QStringLiteral("Continue");
const QString kCancelKey = QStringLiteral("Cancel");
const QString kExportFailedTitleKey = QStringLiteral("Slideshow_Export_Failed");
const QString kExportEmptyKey = QStringLiteral("Slideshow_Export_Empty");
const QString kExportDoneTitleKey = QStringLiteral("Slideshow_Export_Done");
const QString kExportProgressKey = QStringLiteral("Slideshow_Export_Progress");

const QColor kLabelTextColor(235, 235, 235);

// The music the open panel offers.
const QString kSoundFilter = QStringLiteral("(*.mp3 *.m4a *.aac *.wav *.aif *.aiff *.ogg *.oga *.flac)");

QPushButton* makeButton(const QString& key, QWidget* parent)
{
    // The width below is measured from this text once, so a later change of the text would need a
    // new width.
    auto* button = new QPushButton(Localization::string(key), parent);
    button->setFocusPolicy(Qt::NoFocus);
    // The bar holds many controls: each button as wide as its text rather than the style's wide minimum, so that
    // the bar fits the content pane of a main window of the usual size.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) + 16);
    return button;
}

// The leading digits of a text as a number ("4.5" gives 4); 0 without any.
int leadingInteger(const QString& text)
{
    // Reading stops at the first character that is not a digit, so "12s" gives 12, while "-5" and
    // " 7" give 0.
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // The cap is applied at each digit: the largest intermediate value is 1000000 * 10 + 9,
        // which fits an int however long the text is.
        value = std::min(value * 10 + (c.unicode() - '0'), 1000000);
    }
    return value;
}

} // namespace

// The views come first because the calls after them touch the bar's widgets. The observers are
// registered before the first collection is shown; a null aggregate is allowed and leaves the
// editor empty with its controls disabled.
QVSlideshowHandler::QVSlideshowHandler(const std::shared_ptr<QVAggregate>& aggregate, QWidget* parent)
    : QWidget(parent)
    , mBeep([] { QApplication::beep(); })
    , mMakeMusicPlayer([] { return std::make_unique<QVMediaMusicPlayer>(); })
{
    buildViews();
    disableButtons();
    defaultValues();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    mSelectionObserver = center.addObserver(
        kHierarchySelectionChangedNotification, {},
        [this](const QVNotification& notification) { displayContentForChangedItem(notification.userInfo); }, this);
    // The deleted collection is passed on by its key, and deleteAggregate ignores keys other than
    // that of the collection shown.
    mDeletionObserver = center.addObserver(
        kAggregateIsDeletedNotification, {},
        [this](
            const QVNotification& notification) { deleteAggregate(notification.userInfo.value(kAggrKey).toString()); },
        this);
    displayAggregate(aggregate);
}

// The observers go first, so no notification can reach a handler that is being taken apart. The
// show's window was created without a parent, so Qt's child clean-up would not delete it. If a
// chat status change is still pending, restoreChatStatus does nothing here and the pending
// callback, finding the handler gone, gives the status back itself.
QVSlideshowHandler::~QVSlideshowHandler()
{
    NotificationCenter::defaultCenter().removeObserver(mSelectionObserver);
    NotificationCenter::defaultCenter().removeObserver(mDeletionObserver);
    delete mSlideshowWindow;
    if (mIsPlayActive) {
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::kSlideshowPlaying);
        restoreChatStatus();
    }
}

// Creates the widgets, lays them out and connects them last. The bar's values are not filled in
// here: the constructor does that through defaultValues once everything exists.
void QVSlideshowHandler::buildViews()
{
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    mOpenGLView = new QVPreview(*this, this);
    mOpenGLView->setMinimumSize(200, 150);

    mButtonBar = new QVButtonBackgroundView(this);
    // The labels stand out from the bar's dark picture while enabled and take the disabled text colour
    // otherwise. Set as a style sheet: in the main window, whose splitter has one, the style sheets' style
    // gives the labels their parents' palette and a palette of the bar's own would be lost.
    mButtonBar->setStyleSheet(QStringLiteral("QLabel:enabled { color: %1; }").arg(kLabelTextColor.name()));
    auto* bar = new QHBoxLayout(mButtonBar);
    bar->setContentsMargins(4, 3, 4, 3);
    bar->setSpacing(3);
    mPlayButton = makeButton(QStringLiteral("Slideshow_Play"), mButtonBar);
    mPreviewButton = makeButton(QStringLiteral("Slideshow_Preview"), mButtonBar);
    mPreviousButton = makeButton(QStringLiteral("Slideshow_Previous"), mButtonBar);
    mNextButton = makeButton(QStringLiteral("Slideshow_Next"), mButtonBar);
    mAudioButton = makeButton(QStringLiteral("Slideshow_Music_Button"), mButtonBar);
    mExportButton = makeButton(QStringLiteral("Slideshow_Export_Button"), mButtonBar);
    mTransitionsLabel = new QLabel(Localization::string(QStringLiteral("Slideshow_Transitions_Label")), mButtonBar);
    mTransitionSelectorPopUpButton = new QVSlideshowPopUpButton(mButtonBar);
    // The tag is stored as the entry's data, so the position in the list and the transition number
    // stay independent: reading uses itemData and showing a photo's transition uses findData.
    for (int tag = QVSlideShowAggregate::kMinTransition; tag <= QVSlideShowAggregate::kMaxTransition; ++tag)
        mTransitionSelectorPopUpButton->addItem(
            Localization::string(QStringLiteral("Slideshow_Transition_%1").arg(tag)), tag);
    mTransitionSelectorPopUpButton->setDelegate(this);
    mPlaySlideForLabel = new QLabel(Localization::string(QStringLiteral("Slideshow_Play_Slide_For")), mButtonBar);
    mTimeDelayDisplayTextField = new QLineEdit(mButtonBar);
    mTimeDelayDisplayTextField->setFixedWidth(32);
    mTimeDelayDisplayTextField->setAlignment(Qt::AlignRight);
    mStepper = new QVStepper(mButtonBar);
    // The same limits are used by checkDelayText, so arrows and typing accept the same delays.
    mStepper->setRange(kMinDelay, kMaxDelay);
    mStepper->setDelegate(this);
    mSecondsLabel = new QLabel(Localization::string(QStringLiteral("Slideshow_Seconds")), mButtonBar);

    bar->addWidget(mPlayButton);
    bar->addWidget(mPreviewButton);
    bar->addSpacing(6);
    bar->addWidget(mPreviousButton);
    bar->addWidget(mNextButton);
    bar->addStretch(1);
    bar->addWidget(mTransitionsLabel);
    bar->addWidget(mTransitionSelectorPopUpButton);
    bar->addSpacing(6);
    bar->addWidget(mPlaySlideForLabel);
    bar->addWidget(mTimeDelayDisplayTextField);
    bar->addWidget(mStepper);
    bar->addWidget(mSecondsLabel);
    bar->addStretch(1);
    bar->addWidget(mAudioButton);
    bar->addWidget(mExportButton);

    mThumbnailScrollView = new QScrollArea(this);
    mThumbnailScrollView->setFrameShape(QFrame::NoFrame);
    // The custom scroll bar has to be in place before the fixed height is worked out below,
    // because that height includes the scroll bar's own size hint.
    mThumbnailScrollView->setHorizontalScrollBar(new QVCustomHorizontalScroller(mThumbnailScrollView));
    mThumbnailScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mThumbnailScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area must not stretch the strip to the viewport, or there would be nothing to
    // scroll; the strip's width is managed apart from it.
    mThumbnailScrollView->setWidgetResizable(false);
    mThumbnailScrollView->setFixedHeight(
        kStripHeight + mThumbnailScrollView->horizontalScrollBar()->sizeHint().height());
    mThumbnailScrollView->setPalette(black);
    mThumbnailBrowserView = new QVSlideshowBrowserView(*this);
    mThumbnailBrowserView->resize(mThumbnailScrollView->viewport()->width(), kStripHeight);
    mThumbnailScrollView->setWidget(mThumbnailBrowserView);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch of 1 gives the preview the height left over by the strip and the bar.
    layout->addWidget(mOpenGLView, 1);
    layout->addWidget(mThumbnailScrollView);
    layout->addWidget(mButtonBar);

    // The activated signal comes from a choice made by the user, not from setCurrentIndex, so
    // showing another photo's transition does not write it back to the selection.
    connect(mTransitionSelectorPopUpButton, &QComboBox::activated, this,
        [this](int index) { setTransitionEffectsArray(mTransitionSelectorPopUpButton->itemData(index).toInt()); });
    // Setting the stepper from code would also arrive here and count as an edit, which is why the
    // handler blocks its signals whenever it only mirrors a value.
    connect(mStepper, &QVStepper::valueChanged, this, [this](int value) { timeDelayStepperUpdate(value); });
    // textEdited is not sent for setText, so controlTextDidChange can correct the field without
    // calling itself again.
    connect(mTimeDelayDisplayTextField, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    connect(mTimeDelayDisplayTextField, &QLineEdit::editingFinished, this, [this] { controlTextDidEndEditing(); });
    // The unit follows whatever sets the delay: "1 second", "2 seconds".
    connect(mTimeDelayDisplayTextField, &QLineEdit::textChanged, this, [this](const QString& text) {
        mSecondsLabel->setText(Localization::string(
            leadingInteger(text) == 1 ? QStringLiteral("Slideshow_Second") : QStringLiteral("Slideshow_Seconds")));
    });
    connect(mAudioButton, &QAbstractButton::clicked, this, [this] { loadSoundOpenPanel(); });
    connect(mNextButton, &QAbstractButton::clicked, this, [this] { nextSelection(); });
    connect(mPreviousButton, &QAbstractButton::clicked, this, [this] { previousSelection(); });
    connect(mPreviewButton, &QAbstractButton::clicked, this, [this] { previewSlideshow(); });
    connect(mPlayButton, &QAbstractButton::clicked, this, [this] { playSlideshow(); });
    connect(mExportButton, &QAbstractButton::clicked, this, [this] { exportToMovie(); });
}

// ---- showing a collection ----

void QVSlideshowHandler::displayAggregate(const std::shared_ptr<QVAggregate>& aggregate)
{
    // Shows a collection from its start. Without a slideshow collection, only the strip and
    // preview are redrawn and the collection shown so far stays current.
    mIsSlideshowViewVisible = true;
    mThumbnailBrowserView->setSelectAllFlag(false);
    mThumbnailScrollView->horizontalScrollBar()->setValue(0);
    if (mIsPreviewActive)
        stopSlideshow();
    if (!aggregate || aggregate->aggregateType() != QVAggregate::kSlideShowAggregate) {
        redrawStripAndPreview();
        return;
    }
    // The edits of the show left behind are counted for the autosave before its flag is cleared.
    if (aggregate != mAggregate)
        setAggregates();
    // This has to follow setAggregates, which does nothing when the flag is already false.
    mIsAnyChangeDone = false;
    mAggregate = aggregate;
    mIsPreviewActive = false;
    mThumbnailBrowserView->setIsAnimationNeeded(false);
    mThumbnailBrowserView->setIsMouseDragged(false);
    // A show without music stores a marker that is not a string, so the type is checked and
    // anything other than a string becomes an empty path.
    const QVariant music = aggregate->aggregateAttributeForKey(kSlideShowAudioFilePath);
    mAudioFile = music.typeId() == QMetaType::QString ? music.toString() : QString();
    mAudioButton->setToolTip(mAudioFile);
    if (aggregate->count() > 0) {
        // Set before setMouseDownIndex, which repaints the preview only while this flag is true.
        mIsRedrawNeededFlag = true;
        mSelectionIndexArray = { 0 };
        setMouseDownIndex(0);
        mMediasExcludingSelectedOnes.clear();
        // Needed in addition to setMouseDownIndex, which enables the controls only when the index
        // leaves -1; moving from photo 3 of one show to photo 0 of the next would not do it.
        enableButtons();
        mThumbnailBrowserView->setSelectionRectcolor(QVSlideshowBrowserView::kActiveSelectionColor);
    } else {
        mSelectionFlag = false;
        mIsRedrawNeededFlag = false;
        mThumbnailBrowserView->setIsAnimationNeeded(false);
        mSelectionIndexArray.clear();
        defaultValues();
        disableButtons();
        // With -1 setMouseDownIndex leaves the bar's values alone, so the defaults set above stay
        // visible.
        setMouseDownIndex(-1);
    }
    redrawStripAndPreview();
}

// Follows the selection in the collection list. Selecting another kind of collection ends a
// preview and the select-all state but keeps the current show and its edits.
void QVSlideshowHandler::displayContentForChangedItem(const QVariantMap& selection)
{
    if (selection.value(kAggrType).toInt() != QVAggregate::kSlideShowAggregate) {
        mThumbnailBrowserView->setSelectAllFlag(false);
        if (mIsPreviewActive)
            stopSlideshow();
        return;
    }
    // The notification carries only a key, so the collection is looked up. A missing registry or
    // unknown key leads to a plain redraw of what is already shown.
    const auto registry = QVAggregateRegistryInterface::aggregateRegistry();
    const std::shared_ptr<QVAggregate> shown
        = registry ? registry->aggregateForKey(selection.value(kAggrKey).toString()) : nullptr;
    if (shown)
        displayAggregate(shown);
    else
        redrawStripAndPreview();
}

void QVSlideshowHandler::messageFromContentView(const QList<std::shared_ptr<QVMediaItem>>& items)
{
    requestSlideshowOf(items);
}

void QVSlideshowHandler::messageFromSmartFolder(const QList<std::shared_ptr<QVMediaItem>>& items)
{
    // Remembered until the collection exists: aggregateDidCreate reads the flag and clears it. It
    // must be set before the request, which may be answered before it returns.
    mIsMessageFromSmartFolder = true;
    // Null entries and items without a file path are left out, so the new show starts with photos
    // that can be loaded from a path.
    QList<QVMediaItemPtr> withFiles;
    for (const QVMediaItemPtr& item : items) {
        if (item && !item->filePath().isEmpty())
            withFiles.append(item);
    }
    requestSlideshowOf(withFiles);
}

void QVSlideshowHandler::requestSlideshowOf(const QList<std::shared_ptr<QVMediaItem>>& items)
{
    // The unique name and the request need the controller itself, not just the registry interface,
    // hence the cast.
    const auto registry
        = std::dynamic_pointer_cast<QVAggregateController>(QVAggregateRegistryInterface::aggregateRegistry());
    if (!registry) {
        // Without a controller no collection will follow, and a flag left set would mark the next
        // unrelated creation as coming from a smart folder.
        mIsMessageFromSmartFolder = false;
        return;
    }
    const QString name = registry->uniqueNameForAggregateOfTypeCategoryType(
        QVAggregate::kSlideShowAggregate, QVAggregate::kPhotoCategory);
    // The new show starts without music, written as the null marker that displayAggregate reads
    // back as an empty path. The handler names itself as the delegate of the request.
    auto request = std::make_shared<QVariantMap>(QVariantMap {
        { kAggrItemList, QVAggregate::variantFromItems(items) },
        { kAggrType, QVAggregate::kSlideShowAggregate },
        { kAggrName, name },
        { kSlideShowAudioFilePath, QVSlideShowAggregate::nullMarker() },
        { kAggrCategory, QVAggregate::kPhotoCategory },
        { kAggrDelegate, QVAggregateController::requestDelegate(static_cast<QObject*>(this)) },
    });
    registry->requestForAggregateOfType(request);
}

// Announces the new collection instead of showing it directly. A null aggregate is still
// announced, with an invalid value under the key. The smart folder mark applies to one
// announcement and is then cleared.
void QVSlideshowHandler::aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate)
{
    mThumbnailBrowserView->setIsAnimationNeeded(false);
    mThumbnailBrowserView->setIsMouseDragged(false);
    QVariantMap userInfo { { kCreatedAggregateKey, aggregate ? aggregate->selfVariant() : QVariant() } };
    if (mIsMessageFromSmartFolder) {
        userInfo.insert(kIgnoreSmartFolderSelectionKey, true);
        mIsMessageFromSmartFolder = false;
    }
    NotificationCenter::defaultCenter().post(
        kAggregateDidCreatedNotification, QVariant::fromValue<QObject*>(this), userInfo);
}

void QVSlideshowHandler::resizeEvent(QResizeEvent* event)
{
    // The base class runs first, then a running preview is ended before the strip adapts to the
    // new size.
    QWidget::resizeEvent(event);
    // The in-place preview is drawn for the size it started with.
    if (mIsPreviewActive)
        stopSlideshow();
    mThumbnailBrowserView->updateFrameSize();
}

bool QVSlideshowHandler::event(QEvent* event)
{
    // The editor lives inside the main window and follows that window's key state.
    if (event->type() == QEvent::WindowActivate)
        widowBecomekey();
    else if (event->type() == QEvent::WindowDeactivate)
        widowResignkey();
    // The event is still handed to the base class after the key state was handled, because QWidget
    // does its own work for these events.
    return QWidget::event(event);
}

void QVSlideshowHandler::redrawStripAndPreview()
{
    mThumbnailBrowserView->updateFrameSize();
    mThumbnailBrowserView->update();
    mOpenGLView->update();
}

void QVSlideshowHandler::deleteAggregate(const QString& aggregateKey)
{
    // By key: two slideshows may share a name, and the other one's deletion must not drop this one's edits.
    if (!mAggregate || mAggregate->aggregateKey() != aggregateKey)
        return;
    // Playback ends while mAggregate is still set. Dropping the pointer afterwards also drops
    // pending edits, since setAggregates returns early without a collection.
    stopSlideshow();
    mAggregate.reset();
    mSelectionIndexArray.clear();
    // Written directly rather than through setMouseDownIndex, as there is no photo left whose
    // values could be loaded.
    mMouseDownIndex = -1;
    mIsRedrawNeededFlag = false;
    defaultValues();
    disableButtons();
    redrawStripAndPreview();
}

void QVSlideshowHandler::setAggregates()
{
    // The autosave counter moves only for a real edit, so merely browsing through shows does not
    // count towards a save.
    if (!mAggregate || !mIsAnyChangeDone)
        return;
    // An empty path is stored as the null marker, the counterpart of the type check in
    // displayAggregate.
    mAggregate->addAggregateAttributeForKey(
        mAudioFile.isEmpty() ? QVSlideShowAggregate::nullMarker() : QVariant(mAudioFile), kSlideShowAudioFilePath);
    if (const auto registry = QVAggregateRegistryInterface::aggregateRegistry())
        registry->incrementAutoSaveCount();
}

void QVSlideshowHandler::widowResignkey()
{
    mIsSlideshowViewVisible = false;
    // With photos in the show, the disabled bar keeps showing the current photo's values; an empty
    // show falls back to the defaults.
    if (!mAggregate || mAggregate->count() == 0)
        defaultValues();
    mThumbnailBrowserView->setSelectionRectcolor(QVSlideshowBrowserView::kInactiveSelectionColor);
    mThumbnailBrowserView->update();
    disableButtons();
}

void QVSlideshowHandler::widowBecomekey()
{
    mIsSlideshowViewVisible = true;
    // Becoming active is not enough to enable the bar: the edits need a collection with photos and
    // at least one selected.
    if (!isActivateButtonNeeded())
        return;
    enableButtons();
    mThumbnailBrowserView->setSelectionRectcolor(QVSlideshowBrowserView::kActiveSelectionColor);
    mThumbnailBrowserView->update();
}

// ---- edit state ----

void QVSlideshowHandler::setMouseDownIndex(int index)
{
    // True only when going from no photo to some photo: -1 to 0 enables the bar, 0 to 3 leaves it
    // as it is.
    if (index != mMouseDownIndex && mMouseDownIndex == -1 && index != -1) {
        enableButtons();
        mThumbnailBrowserView->setSelectionRectcolor(QVSlideshowBrowserView::kActiveSelectionColor);
        mThumbnailBrowserView->update();
    }
    mMouseDownIndex = index;
    if (mIsRedrawNeededFlag)
        mOpenGLView->update();
    // Loads the photo's stored values into the bar. This only displays them: neither call below
    // writes to the collection.
    if (index != -1 && mAggregate && mAggregate->count() > 0) {
        // findData gives -1 for a transition without an entry, and max turns that into the first
        // entry rather than an empty box.
        const int found = mTransitionSelectorPopUpButton->findData(transitionOfItemAt(index));
        mTransitionSelectorPopUpButton->setCurrentIndex(std::max(found, 0));
        showDelay(delayOfItemAt(index));
    }
    // A running preview shows the photo chosen before, so it ends with any call of this method,
    // even one that passes the same index.
    if (mIsPreviewActive)
        stopSlideshow();
}

void QVSlideshowHandler::setMediaSelectionIndexArray(const QList<int>& selection)
{
    // Kept ascending and without duplicates: { 4, 1, 4 } becomes { 1, 4 }. The preview takes the
    // first entry as the earliest selected photo, and selectAll compares the list's size with the
    // photo count, so both rely on this. Sorting must come first because unique only drops equal
    // neighbours.
    mSelectionIndexArray = selection;
    std::sort(mSelectionIndexArray.begin(), mSelectionIndexArray.end());
    mSelectionIndexArray.erase(
        std::unique(mSelectionIndexArray.begin(), mSelectionIndexArray.end()), mSelectionIndexArray.end());
}

void QVSlideshowHandler::setMediasWithoutTheSelectedOnes(const QList<std::shared_ptr<QVMediaItem>>& items)
{
    mMediasExcludingSelectedOnes = items;
}

bool QVSlideshowHandler::isActivateButtonNeeded() const
{
    return mAggregate && mAggregate->count() > 0 && !mSelectionIndexArray.isEmpty();
}

void QVSlideshowHandler::enableOrDisable(bool enable)
{
    // The labels are switched along with the controls because the bar's style sheet colours only
    // enabled labels.
    mControlsEnabled = enable;
    const QList<QWidget*> controls { mPreviewButton, mTransitionSelectorPopUpButton, mPlayButton, mAudioButton,
        mNextButton, mStepper, mPreviousButton, mTransitionsLabel, mPlaySlideForLabel, mSecondsLabel,
        mTimeDelayDisplayTextField, mExportButton };
    for (QWidget* control : controls)
        control->setEnabled(enable);
}

void QVSlideshowHandler::defaultValues()
{
    // Touches the bar alone; the delays and transitions stored in the collection stay as they are.
    showDelay(kMinDelay);
    mTransitionSelectorPopUpButton->setCurrentIndex(
        std::max(mTransitionSelectorPopUpButton->findData(QVSlideShowAggregate::kDefaultTransition), 0));
}

void QVSlideshowHandler::showDelay(int delay)
{
    // The text change also updates the unit label through textChanged.
    mTimeDelayDisplayTextField->setText(QString::number(delay));
    // Without the blocker the stepper's signal would run timeDelayStepperUpdate, marking the show
    // as changed and writing this one photo's delay to the whole selection.
    const QSignalBlocker quiet(mStepper);
    mStepper->setValue(delay);
}

int QVSlideshowHandler::delayOfItemAt(int index) const
{
    const QVariant value = mAggregate ? mAggregate->attributeForObjectAtIndexForKey(index, kItemTimeDelay) : QVariant();
    // A photo without a stored delay uses the default. The field holds whole seconds, so the cast
    // drops any fraction: a clamped 4.5 is shown as 4 while the stored value stays 4.5.
    const double delay = value.isValid() ? value.toDouble() : QVSlideShowAggregate::kDefaultTimeDelay;
    // The saved file is outside input: show what playback will use.
    return static_cast<int>(QVSlideShowAggregate::clampedTimeDelay(delay));
}

int QVSlideshowHandler::transitionOfItemAt(int index) const
{
    // An absent transition becomes the default, and a stored one is clamped to the known
    // transitions, so the pop-up can find an entry for it.
    const QVariant value
        = mAggregate ? mAggregate->attributeForObjectAtIndexForKey(index, kItemTransition) : QVariant();
    return QVSlideShowAggregate::clampedTransition(
        value.isValid() ? value.toInt() : QVSlideShowAggregate::kDefaultTransition);
}

void QVSlideshowHandler::deleteSelectedMedias(const QList<int>& indexes)
{
    if (!mAggregate)
        return;
    markChanged();
    // With select-all active the list passed in is ignored and every position is removed, even if
    // that list is empty.
    const bool all = mThumbnailBrowserView->isSelectAllNeeded();
    if (!indexes.isEmpty() || all) {
        QList<int> doomed = indexes;
        if (all) {
            doomed.clear();
            for (int i = 0; i < mAggregate->count(); ++i)
                doomed.append(i);
        }
        // Removal runs from the highest index down so the remaining indexes stay right. For { 1, 3
        // }, taking 1 first would move the photo at 3 to 2 and the next step would hit the wrong
        // one.
        std::sort(doomed.begin(), doomed.end(), std::greater<int>());
        // A repeated index would remove a second photo, the one that moved into the freed place.
        doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
        const QString key = mAggregate->aggregateKey();
        for (int index : std::as_const(doomed)) {
            const QVMediaItemPtr item = mAggregate->objectAtIndex(index);
            if (!item)
                continue;
            // Only this membership ends; the photo stays in the library and in other collections. Its
            // transition and delay stay stored under its identifier.
            mAggregate->removeItemForKey(item->itemID());
            // Membership is recorded on both sides, so the item has to forget the collection as
            // well. The local shared pointer keeps the item alive between the two calls.
            item->removeParentAggregateWithKey(key);
        }
    }
    // Once the last photo is gone the bar returns to its defaults and is disabled, as for an empty
    // show in displayAggregate.
    if (mAggregate->count() == 0) {
        mSelectionFlag = false;
        mThumbnailBrowserView->setIsAnimationNeeded(false);
        mIsRedrawNeededFlag = false;
        defaultValues();
        disableButtons();
        mThumbnailBrowserView->setSelectAllFlag(false);
    } else {
        enableButtons();
    }
}

// ---- commands of the button bar ----

void QVSlideshowHandler::setTransitionEffectsArray(int tag)
{
    if (!mAggregate || mSelectionIndexArray.isEmpty())
        return;
    // Clamped once before the loop, so all selected photos get the same valid transition.
    const int transition = QVSlideShowAggregate::clampedTransition(tag);
    for (int index : std::as_const(mSelectionIndexArray))
        mAggregate->setAttributeForObjectAtIndexForKey(transition, index, kItemTransition);
    markChanged();
}

void QVSlideshowHandler::setTimeDelayforSlides()
{
    // The field is the source of the delay here, so callers have to write the wanted text into it
    // first.
    const int value = leadingInteger(mTimeDelayDisplayTextField->text());
    if (mAggregate && !mSelectionIndexArray.isEmpty()) {
        // A half-typed field may read 0; what is stored is always a delay the player can use.
        const double delay = QVSlideShowAggregate::clampedTimeDelay(value);
        for (int index : std::as_const(mSelectionIndexArray))
            mAggregate->setAttributeForObjectAtIndexForKey(delay, index, kItemTimeDelay);
    }
    // Mirrors the stored delay in the stepper without triggering another edit. The field is left
    // as typed: a text reading 0 puts the stepper at kMinDelay.
    const QSignalBlocker quiet(mStepper);
    mStepper->setValue(std::clamp(value, kMinDelay, kMaxDelay));
}

void QVSlideshowHandler::timeDelayStepperUpdate(int value)
{
    markChanged();
    // Must precede setTimeDelayforSlides, which reads the delay from this field rather than from
    // the stepper.
    mTimeDelayDisplayTextField->setText(QString::number(value));
    setTimeDelayforSlides();
}

void QVSlideshowHandler::controlTextDidEndEditing()
{
    // Covers an empty field as well as a typed 0: both read as 0 and are replaced by the shortest
    // delay before it is stored.
    if (leadingInteger(mTimeDelayDisplayTextField->text()) == 0)
        mTimeDelayDisplayTextField->setText(QString::number(kMinDelay));
    setTimeDelayforSlides();
}

// Turns what was typed into the text the field should show, without touching the widgets. The
// accepted number is filled in only for text that is a valid delay; otherwise a replacement text
// and a beep are returned.
QVSlideshowHandler::DelayCheck QVSlideshowHandler::checkDelayText(const QString& typed, int lastValid)
{
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    QString text = typed;
    if (text.size() > 2) {
        // Two characters at most: when the last two make the delay already shown, the user typed in front.
        const QString tail = text.mid(1, 2);
        const bool tailDigits = std::all_of(tail.cbegin(), tail.cend(), isDigit);
        text = tailDigits && tail.toInt() == lastValid ? tail : text.left(2);
    }
    QString replacement;
    bool valid = !text.isEmpty();
    for (qsizetype i = 0; i < text.size() && valid; ++i) {
        if (!isDigit(text.at(i))) {
            valid = false;
            // A wrong second character costs only itself: "4x" goes back to "4". A wrong first
            // character leaves no replacement, so "x4" ends as the shortest delay.
            if (i == 1)
                replacement = text.left(1);
        }
    }
    DelayCheck check;
    if (valid) {
        const int value = text.toInt();
        if (value >= kMinDelay && value <= kMaxDelay) {
            // Writing the number back also drops a leading zero, so "07" becomes "7" if 7 is
            // within the limits.
            check.text = QString::number(value);
            check.accepted = value;
            return check;
        }
        valid = false;
        // A number above the limit falls back to its first digit: if 99 is too long, "99" becomes
        // "9". A number below the limit gets no replacement here and becomes kMinDelay.
        if (value > kMaxDelay)
            replacement = text.left(1);
    }
    check.text = replacement.isEmpty() ? QString::number(kMinDelay) : replacement;
    check.beep = true;
    return check;
}

void QVSlideshowHandler::controlTextDidChange()
{
    // The second argument is the last delay accepted while typing, which lets the check recognise
    // a digit typed in front of it.
    const DelayCheck check = checkDelayText(mTimeDelayDisplayTextField->text(), mCheckValidNumber);
    mTimeDelayDisplayTextField->setText(check.text);
    if (check.accepted > 0) {
        // Updated only for accepted input, so a rejected keystroke does not disturb the comparison
        // for the next one.
        mCheckValidNumber = check.accepted;
        const QSignalBlocker quiet(mStepper);
        mStepper->setValue(check.accepted);
    }
    if (check.beep && mBeep)
        mBeep();
    markChanged();
    // Runs after the field was corrected, so a rejected entry stores its replacement and not what
    // was typed. Each keystroke is stored at once, without waiting for the end of editing.
    setTimeDelayforSlides();
}

void QVSlideshowHandler::loadSoundOpenPanel()
{
    auto* panel = new QFileDialog(window(), Localization::string(QStringLiteral("Slideshow_Music_Button")));
    panel->setFileMode(QFileDialog::ExistingFile);
    // Qt takes the patterns from the brackets at the end of the filter, so the translated label
    // can be any text in front of them.
    panel->setNameFilter(
        Localization::string(QStringLiteral("Slideshow_Music_Files")) + QLatin1Char(' ') + kSoundFilter);
    // The music chosen before, when it is still there, else the music folder.
    const QFileInfo chosen(mAudioFile);
    panel->setDirectory(!mAudioFile.isEmpty() && chosen.absoluteDir().exists()
            ? chosen.absolutePath()
            : AppPaths::userFolder(QStandardPaths::MusicLocation));
    openFilePanel(panel, [this](const QString& file) { openPanelDidEnd(file); });
}

void QVSlideshowHandler::openFilePanel(QFileDialog* panel, const std::function<void(const QString&)>& chosen)
{
    // The dialog deletes itself once closed, so nothing here keeps or frees it.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QFileDialog> guard(panel);
    // The answer can come after the handler has been destroyed. The callbacks passed in capture
    // the plain handler pointer, so this guard has to be tested before they are called.
    QPointer<QVSlideshowHandler> self(this);
    AlertPresenter::shared().openDialog(panel, [self, guard, chosen](int result) {
        if (self && result == QDialog::Accepted && guard && !guard->selectedFiles().isEmpty())
            chosen(guard->selectedFiles().constFirst());
    });
}

void QVSlideshowHandler::openPanelDidEnd(const QString& audioFile)
{
    if (audioFile.isEmpty())
        return;
    // The path is kept here for the tool tip and the next open panel, and written to the
    // collection right away, so playback started next already uses it.
    mAudioFile = audioFile;
    mAudioButton->setToolTip(mAudioFile);
    if (mAggregate)
        mAggregate->addAggregateAttributeForKey(mAudioFile, kSlideShowAudioFilePath);
    markChanged();
}

void QVSlideshowHandler::selectAll()
{
    // Comparing sizes is enough because the selection holds no duplicates. An empty show with
    // nothing selected also returns here.
    if (!mAggregate || mSelectionIndexArray.size() == mAggregate->count())
        return;
    QList<int> all;
    for (int i = 0; i < mAggregate->count(); ++i)
        all.append(i);
    mSelectionIndexArray = all;
    mSelectionFlag = true;
    // The selection covers all photos, but the bar can show one photo's values, so it takes those
    // of the first. A change made there then goes to every photo.
    setMouseDownIndex(0);
    mThumbnailBrowserView->update();
}

void QVSlideshowHandler::nextSelection()
{
    // Moving the focus also ends editing in the delay field. It happens before the selection
    // changes, so the typed delay still goes to the photos it was meant for.
    mThumbnailBrowserView->setFocus(Qt::OtherFocusReason);
    const int count = mAggregate ? mAggregate->count() : 0;
    if (count == 0)
        return;
    // Wraps at the end: with 5 photos, index 4 gives 4 + 1 >= 5 and so 0. From -1 the result is 0
    // as well.
    const int index = mMouseDownIndex + 1 >= count ? 0 : mMouseDownIndex + 1;
    setMouseDownIndex(index);
    mThumbnailBrowserView->scrollToIndex(index);
    // A selection of several photos shrinks to this one, so the values now shown in the bar and
    // the target of the next edit belong to the same photo.
    mSelectionIndexArray = { index };
    mThumbnailBrowserView->update();
}

void QVSlideshowHandler::previousSelection()
{
    mThumbnailBrowserView->setFocus(Qt::OtherFocusReason);
    const int count = mAggregate ? mAggregate->count() : 0;
    if (count == 0)
        return;
    // Wraps at the start: with 5 photos, index 0 gives 4. From -1 it also lands on the last photo.
    const int index = mMouseDownIndex - 1 < 0 ? count - 1 : mMouseDownIndex - 1;
    setMouseDownIndex(index);
    mThumbnailBrowserView->scrollToIndex(index);
    mSelectionIndexArray = { index };
    mThumbnailBrowserView->update();
}

// ---- playing and exporting ----

QStringList QVSlideshowHandler::imageFilesInShowOrder() const
{
    // Without a collection the list is empty; otherwise it follows the order of the collection's
    // items.
    QStringList files;
    if (mAggregate) {
        for (const QVMediaItemPtr& item : mAggregate->items())
            files.append(item->filePath());
    }
    return files;
}

void QVSlideshowHandler::previewSlideshow()
{
    // Playback and preview share mSlideshowView, so a running show ends before a preview can take
    // that place.
    if (mIsPlayActive)
        stopSlideshow();
    const auto show = std::dynamic_pointer_cast<QVSlideShowAggregate>(mAggregate);
    if (!show || show->count() == 0 || mSelectionIndexArray.isEmpty())
        return;
    // The button works as a switch: a second press ends the preview instead of starting another.
    if (mIsPreviewActive) {
        stopSlideshow();
        return;
    }
    // The selection is ascending, so with several photos selected the preview begins at the
    // earliest of them.
    const QVSlideshowPlaylist preview
        = QVSlideshowPlaylist::fromAggregate(*show).previewAt(mSelectionIndexArray.constFirst());
    if (preview.isEmpty())
        return;
    auto* view = new QVSlideshowView(this);
    view->setIsPreview(true);
    view->setGeometry(mOpenGLView->geometry());
    // Set before the view can report back, because endSlideshow relies on this flag to choose
    // between restoring the preview and closing a window.
    mIsPreviewActive = true;
    view->setDelegate(this);
    mSlideshowView = view;
    // replaceWidget hands back the layout item of the widget it took out, and the caller owns it.
    // The preview widget itself stays a hidden child, ready to be put back by endSlideshow.
    delete layout()->replaceWidget(mOpenGLView, view);
    mOpenGLView->hide();
    view->show();
    // The playlist comes last, when the view has its size, its delegate and its place in the
    // layout.
    view->setPlaylist(preview);
}

void QVSlideshowHandler::playSlideshow()
{
    // A preview holds mSlideshowView, which the show needs for its own view.
    if (mIsPreviewActive)
        stopSlideshow();
    const auto show = std::dynamic_pointer_cast<QVSlideShowAggregate>(mAggregate);
    if (!show || show->count() == 0 || mSlideShowIsPlaying)
        return;
    QVSlideshowPlaylist playlist = QVSlideshowPlaylist::fromAggregate(*show);
    // Shared by the direct start and the start after the missing music alert.
    const auto start = [this, show](const QVSlideshowPlaylist& shown) {
        // Checked again because the alert is answered later: by then another show may be playing
        // or a different collection may be displayed, and this start is dropped.
        if (mSlideShowIsPlaying || mAggregate != show)
            return;
        mIsSlideshowViewVisible = false;
        QVAppStatus::appStatus().setAppStatus(QVAppStatus::kSlideshowPlaying);
        mSlideShowIsPlaying = true;
        // Has to be true before setChatStatus, whose callback gives the old status back at once
        // when it finds no show playing.
        mIsPlayActive = true;
        setChatStatus();
        auto* view = new QVSlideshowView;
        view->setLoop(true);
        view->setDelegate(this);
        // The show's music loops under it while it plays.
        view->setMusicPlayer(mMakeMusicPlayer());
        mSlideshowView = view;
        delete mSlideshowWindow;
        mSlideshowWindow = new QVSlideShowWindow;
        mSlideshowWindow->setContentView(view);
        // Closing the window takes the same path as any other stop, so the statuses are restored
        // in one place.
        connect(mSlideshowWindow, &QVSlideShowWindow::windowWillClose, this, [this] { stopSlideshow(); });
        mImageFiles = shown.images;
        mSlideshowWindow->showOnScreen();
        view->setPlaylist(shown);
    };
    // Only a path whose file is missing leads to the question. A show without music starts
    // straight away.
    if (!playlist.audioFilePath.isEmpty() && !QFileInfo::exists(playlist.audioFilePath)) {
        const Alert alert = Alert::fromKeys(kNoMusicTitleKey, kNoMusicMessageKey, { kContinueKey, kCancelKey });
        QPointer<QVSlideshowHandler> self(this);
        AlertPresenter::shared().showAlert(alert, window(), [self, start, playlist](int button) mutable {
            // Button 0 is Continue, the first key passed to the alert; any other answer leaves the
            // show unstarted.
            if (!self || button != 0)
                return;
            // Clears the path in this playlist copy, so the show plays silently once while the
            // collection keeps its music setting.
            playlist.audioFilePath.clear();
            start(playlist);
        });
        return;
    }
    start(playlist);
}

void QVSlideshowHandler::stopSlideshow()
{
    // Clears no flags itself and does nothing without a view, so it may be called at any time.
    if (mSlideshowView)
        mSlideshowView->end();
}

void QVSlideshowHandler::endSlideshow()
{
    mIsSlideshowViewVisible = true;
    mSlideShowIsPlaying = false;
    // The member is cleared before the clean-up, so a stop requested while windows are being
    // hidden or activated finds no view and does not start over.
    QVSlideshowView* view = mSlideshowView;
    mSlideshowView = nullptr;
    if (mIsPreviewActive) {
        if (view) {
            delete layout()->replaceWidget(view, mOpenGLView);
            view->hide();
            // Deletion waits for the event loop, since this method can be reached from a call
            // inside the view that is ending.
            view->deleteLater();
        }
        mOpenGLView->show();
        mIsPreviewActive = false;
        mOpenGLView->update();
        return;
    }
    if (mIsPlayActive) {
        if (mSlideshowWindow) {
            mSlideshowWindow->hide();
            // Deferred for the same reason: the stop may come from the window's own closing
            // signal.
            mSlideshowWindow->deleteLater();
            mSlideshowWindow = nullptr;
        }
        if (QWidget* main = window()) {
            main->raise();
            main->activateWindow();
        }
        // Cleared even if a chat status change is still under way; its callback sees the flag and
        // gives the old status back then.
        mIsPlayActive = false;
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::kSlideshowPlaying);
        restoreChatStatus();
    }
}

void QVSlideshowHandler::setChatStatus()
{
    QVChatStatus* chat = QVChatStatus::installed();
    // A set still under way keeps what it finds; a second one would keep the show's own message.
    if (!chat || mChatStatusPending)
        return;
    // Raised before the call, because a callback that ran during it would clear the flag and a
    // later assignment would leave it stuck.
    mChatStatusPending = true;
    QPointer<QVSlideshowHandler> self(this);
    // False sets the show's message and reports the previous status to the callback; true, used in
    // giveChatStatusBack, puts a kept status back.
    chat->changeStateToWithStatusMessage(
        false, Localization::string(QStringLiteral("iChatMessage")), [self](const std::optional<QString>& previous) {
            // With the handler gone, nobody else would return the status, so the callback does it
            // through a function that needs no handler.
            if (!self) {
                giveChatStatusBack(previous);
                return;
            }
            self->mChatStatusPending = false;
            self->mIChatStatus = previous;
            // The show ended before the script answered: the status goes back now.
            if (!self->mIsPlayActive)
                self->restoreChatStatus();
        });
}

void QVSlideshowHandler::restoreChatStatus()
{
    // The set still runs: its answer gives the status back (restoring first would leave the show's message).
    if (mChatStatusPending)
        return;
    // Taking the value out leaves nothing kept, so a second call cannot give the same status back
    // twice.
    giveChatStatusBack(std::exchange(mIChatStatus, std::nullopt));
}

void QVSlideshowHandler::giveChatStatusBack(const std::optional<QString>& kept)
{
    // Without a kept status there is nothing to give back: restoring "nothing" would blank the person's own.
    if (kept)
        if (QVChatStatus* chat = QVChatStatus::installed())
            chat->changeStateToWithStatusMessage(true, kept, {});
}

void QVSlideshowHandler::exportToMovie()
{
    auto* panel = new QFileDialog(window(), Localization::string(QStringLiteral("Slideshow_Export")));
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setNameFilter(Localization::string(QStringLiteral("Slideshow_Movie_Files")) + QStringLiteral(" (*.mov)"));
    // Added by the dialog when the name is typed without an extension.
    panel->setDefaultSuffix(QStringLiteral("mov"));
    panel->setDirectory(AppPaths::userFolder(QStandardPaths::MoviesLocation));
    // Named after the slideshow; a name that would be a path is not taken as one.
    const QString name
        = mAggregate ? mAggregate->aggregateName().trimmed().replace(QLatin1Char('/'), QLatin1Char('-')) : QString();
    // "Rome/Summer" is suggested as "Rome-Summer.mov". Without a usable name the dialog opens with
    // no suggestion.
    if (!name.isEmpty())
        panel->selectFile(name + QStringLiteral(".mov"));
    openFilePanel(panel, [this](const QString& file) { exportToMovieAt(file); });
}

void QVSlideshowHandler::exportToMovieAt(const QString& path)
{
    const auto show = std::dynamic_pointer_cast<QVSlideShowAggregate>(mAggregate);
    // Reports a failure twice: to the person as an alert and to listeners through exportFinished.
    const auto fail = [this](const QString& why) {
        AlertPresenter::shared().showAlert({ kExportFailedTitleKey, Localization::string(kExportFailedTitleKey), why,
                                               { Localization::string(QStringLiteral("OK")) } },
            window(), [](int) {});
        Q_EMIT exportFinished(false, why);
    };
    // The creator needs a photo at least; an empty show is refused before anything is written.
    if (!show || show->count() == 0) {
        fail(Localization::string(kExportEmptyKey));
        return;
    }
    // One export at a time. The second request is dropped silently, without an alert and without
    // exportFinished.
    if (mExport)
        return;
    auto* creator = new QVSlideshowCreator(this);
    // The creator gets its whole configuration before createMovieAt is called at the end.
    QVSlideshowPlaylist::fromAggregate(*show).configureExport(*creator);
    mExport = creator;
    // The export runs on a thread of its own; this window shows how far it is and can stop it.
    auto* progress = new QProgressDialog(
        Localization::string(kExportProgressKey), Localization::string(QStringLiteral("Stop")), 0, 100, window());
    progress->setObjectName(QStringLiteral("SlideshowExportProgress"));
    progress->setWindowTitle(Localization::string(QStringLiteral("Slideshow_Export")));
    progress->setWindowModality(Qt::NonModal);
    // By default a progress dialog resets and hides when it reaches its maximum. Here it stays
    // until the finished signal, as reaching 100 does not yet tell whether the export succeeded.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    // Removes the dialog's usual waiting time, so it can appear with the first value set below.
    progress->setMinimumDuration(0);
    progress->setValue(0);
    mExportProgress = progress;
    // Shared by the two callbacks below, which outlive this method, so that finished can tell a
    // requested stop from a failure.
    auto stopped = std::make_shared<bool>(false);
    connect(creator, &QVSlideshowCreator::progress, progress, &QProgressDialog::setValue);
    // Closing the progress window also sends canceled, so it stops the export just like the
    // button.
    connect(progress, &QProgressDialog::canceled, creator, [creator, stopped] {
        *stopped = true;
        creator->cancel();
    });
    connect(creator, &QVSlideshowCreator::finished, this,
        [this, creator, progress, fail, stopped, path](bool ok, const QString& why) {
            creator->deleteLater();
            progress->deleteLater();
            // Success is tested before the stop flag: an export that completed although Stop was
            // pressed is still reported as done.
            if (ok) {
                Alert done { kExportDoneTitleKey, Localization::string(kExportDoneTitleKey),
                    Localization::string(QStringLiteral("Slideshow_Export_Done_Msg"))
                        .arg(QDir::toNativeSeparators(path)),
                    { Localization::string(QStringLiteral("OK")) } };
                done.tone = Alert::Tone::Information;
                AlertPresenter::shared().showAlert(done, window(), [](int) {});
                Q_EMIT exportFinished(true, {});
            } else if (*stopped) {
                Q_EMIT exportFinished(false, why); // the person's own stop needs no alert
            } else {
                fail(why);
            }
        });
    // Started after the connections are made, so an early progress or finished signal is not lost.
    creator->createMovieAt(path);
}
