/*
 * Runs the floating panel that shows an item's name, kind, size, dimensions, rating and
 * description, and writes the user's edits back to the item. The owner sets the item and its
 * collection first and then shows the panel, which locks or unlocks the fields and fills them.
 * Stars are stored on the click, while text is stored when the name's editing ends or the panel
 * loses the key status, is hidden or is closed. An edit that changes something raises the
 * registry's autosave count. A notification tells listeners to redraw after a rating or name edit
 * and whenever a window closes.
 */
#include "playback/Info/QVFullScreenInfoController.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateRegistryInterface.h"
#include "core/QVMediaItem.h"
#include "core/QVSharedHelpers.h"
#include "platform/NotificationCenter.h"
#include "playback/Info/QVCustomTextView.h"
#include "playback/Info/QVDescriptionBox.h"
#include "playback/Shared/QVFullscreenWindow.h"
#include "views/Controls/QVTextView.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
inline const QString kNameLabel = QStringLiteral("Name:");
inline const QString kKindLabel = QStringLiteral("Kind:");
inline const QString kSizeLabel = QStringLiteral("Size:");
inline const QString kDimensionLabel = QStringLiteral("Dimensions:");
inline const QString kRatingLabel = QStringLiteral("Rating:");
inline const QString kPanelTitle = QStringLiteral("Info");
constexpr int kPanelWidth = 320;
constexpr int kPanelMargin = 40;

QColor idleFrameColor()
{
    return QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.95f);
}

// Our own drawing of the two cell pictures: a lit star and a small dot.
void showCell(QToolButton* cell, bool star)
{
    cell->setText(star ? QStringLiteral("\u2605") : QStringLiteral("\u2022"));
}

} // namespace

QVFullScreenInfoController::QVFullScreenInfoController(QObject* parent)
    : QObject(parent)
{
    // Built before the filter goes in, because eventFilter compares windows with the panel.
    buildPanel();
    // Every window's closing refreshes the player's header, not only the panel's.
    qApp->installEventFilter(this);
}

QVFullScreenInfoController::~QVFullScreenInfoController()
{
    qApp->removeEventFilter(this);
    // The panel has no parent widget to delete it. The filter is removed first, so that events
    // sent while the panel goes do not come back here.
    delete mShowInfoPanel.data();
}

void QVFullScreenInfoController::buildPanel()
{
    mShowInfoPanel = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    mShowInfoPanel->setObjectName(QStringLiteral("fullScreenInfoPanel"));
    mShowInfoPanel->setWindowTitle(kPanelTitle);
    mShowInfoPanel->setFixedWidth(kPanelWidth);
    mShowInfoPanel->setStyleSheet(
        QStringLiteral("#fullScreenInfoPanel { background: #1e1e1e; }"
                       "QLabel { color: white; }"
                       "QLineEdit { color: white; background: #2c2c2c; border: 1px solid #444; padding: 2px; }"
                       "QLineEdit:read-only { background: transparent; border: none; }"
                       "QPlainTextEdit { color: white; background: #262626; }"
                       "QToolButton { color: #f5c518; background: transparent; border: none; font-size: 16px; }"
                       "QToolButton:disabled { color: #a08a30; }"));

    // Holds the focus while nothing is edited, so no field starts out selected.
    mResponderAdjustingField = new QLineEdit(mShowInfoPanel);
    mResponderAdjustingField->setFixedSize(0, 0);
    mResponderAdjustingField->setReadOnly(true);

    mNameField = new QLineEdit(mShowInfoPanel);
    mKindField = new QLabel(mShowInfoPanel);
    mSizeField = new QLabel(mShowInfoPanel);
    mDimensionField = new QLabel(mShowInfoPanel);
    connect(mNameField, &QLineEdit::editingFinished, this, &QVFullScreenInfoController::controlTextDidEndEditing);
    QVTextView::fieldEditor().manageLineEdit(mNameField);

    auto* stars = new QWidget(mShowInfoPanel);
    auto* starRow = new QHBoxLayout(stars);
    starRow->setContentsMargins(0, 0, 0, 0);
    starRow->setSpacing(2);
    for (int column = 0; column < kStarCount; ++column) {
        auto* cell = new QToolButton(stars);
        cell->setAutoRaise(true);
        // A click on a star must not take the focus from a text field that is being edited.
        cell->setFocusPolicy(Qt::NoFocus);
        showCell(cell, false);
        // The column is captured by value and counts from 0; changeItemRating turns it into a
        // rating from 1.
        connect(cell, &QToolButton::clicked, this, [this, column] { changeItemRating(column); });
        mRatingField[column] = cell;
        starRow->addWidget(cell);
        mRatingImages << kRatingDotImage;
    }
    starRow->addStretch();

    mDescriptionBox = new QVDescriptionBox(mShowInfoPanel);
    mDescriptionBox->setBorderColor(idleFrameColor());
    auto* boxLayout = new QVBoxLayout(mDescriptionBox);
    // Leaves one pixel on each side, so the text view does not cover the line the box draws.
    boxLayout->setContentsMargins(1, 1, 1, 1);
    mDescriptionField = new QVCustomTextView(mDescriptionBox);
    mDescriptionField->setInfoDelegate(this);
    mDescriptionField->setMinimumHeight(90);
    mDescriptionField->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    boxLayout->addWidget(mDescriptionField);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(kNameLabel, mNameField);
    form->addRow(kKindLabel, mKindField);
    form->addRow(kSizeLabel, mSizeField);
    form->addRow(kDimensionLabel, mDimensionField);
    form->addRow(kRatingLabel, stars);
    auto* layout = new QVBoxLayout(mShowInfoPanel);
    layout->addWidget(mResponderAdjustingField);
    layout->addLayout(form);
    layout->addWidget(mDescriptionBox);
    mShowInfoPanel->adjustSize();
}

// Changes only the two pointers. The fields keep their contents until updateItemInfo runs, and a
// save goes to whichever item is set at that moment. Null for both detaches the panel from its
// item.
void QVFullScreenInfoController::setPlayItemWithAggregate(
    const std::shared_ptr<QVMediaItem>& item, const std::shared_ptr<QVAggregate>& aggregate)
{
    if (item != mItem)
        mItem = item;
    if (aggregate != mAggregate)
        mAggregate = aggregate;
}

// Sets the item type for the hint, then the fields' access and then their contents. An already
// visible panel is refilled and raised but not moved, so it stays where the user dragged it.
void QVFullScreenInfoController::showItemInfo(const QWidget* host)
{
    QVFullscreenWindow::keepOver(mShowInfoPanel, host);
    mResponderAdjustingField->setFocus();
    mDescriptionField->setMediaItemType(mItem ? mItem->itemType() : QVMediaItem::kVideoItem);
    validateFields();
    updateItemInfo();
    if (!mShowInfoPanel->isVisible()) {
        // Near the top right corner of the screen, clear of the middle of the picture.
        const QRect screen = QVFullscreenWindow::mainScreenFrame();
        mShowInfoPanel->adjustSize();
        // With a screen whose right edge is 1919, the 320 wide panel starts at 1919 - 320 - 40 =
        // 1559.
        mShowInfoPanel->move(screen.right() - mShowInfoPanel->width() - kPanelMargin, screen.top() + kPanelMargin);
    }
    mShowInfoPanel->show();
    mShowInfoPanel->raise();
    mShowInfoPanel->activateWindow();
    // Setting the item type does not repaint by itself, so the hint could still name the previous
    // kind.
    mDescriptionField->viewport()->update();
}

bool QVFullScreenInfoController::isInfoPanelVisible() const
{
    return mShowInfoPanel && mShowInfoPanel->isVisible();
}

void QVFullScreenInfoController::removeInfoPanel()
{
    // The panel loses the key status as it goes, and that keeps what was typed.
    if (isInfoPanelVisible())
        saveItemData();
    // Hiding sends no close event, so the item and collection stay set here, unlike in
    // windowWillClose.
    mShowInfoPanel->hide();
}

void QVFullScreenInfoController::validateFields()
{
    // Site listings and searches are the site's, not the user's: read only there (and with no collection).
    const int type = mAggregate ? mAggregate->aggregateType() : QVAggregate::kSiteListingAggregate;
    enableFields(type != QVAggregate::kSiteListingAggregate && type != QVAggregate::kSiteSearchAggregate);
}

// The read-only flag does more than block typing: the save methods test it and write nothing back
// while it is set. The focus policy also keeps clicks and Tab from landing in a locked field.
void QVFullScreenInfoController::enableFields(bool enable)
{
    mNameField->setReadOnly(!enable);
    mNameField->setFocusPolicy(enable ? Qt::StrongFocus : Qt::NoFocus);
    mDescriptionField->setReadOnly(!enable);
    mDescriptionField->setFocusPolicy(enable ? Qt::StrongFocus : Qt::NoFocus);
    for (QToolButton* cell : mRatingField)
        cell->setEnabled(enable);
}

// Refills the fields from the item, or empties them when there is none. Filling the name by code
// does not emit editingFinished, so it does not start a save.
void QVFullScreenInfoController::updateItemInfo()
{
    setItemName();
    setItemDescrition();
    setItemFormat();
    setItemSizeAndDimension();
    const double rating = mItem ? mItem->rating() : 0.0;
    // The range is cut before the cast because converting a double that does not fit an int is
    // undefined, and NaN is caught by isfinite. 3.7 becomes 3, and -1 ends as no stars in
    // setItemRating.
    setItemRating(std::isfinite(rating) ? static_cast<int>(std::clamp(rating, -1.0, 1e6)) : 0);
}

void QVFullScreenInfoController::setItemName()
{
    mNameField->setText(mItem ? mItem->titleForDisplay() : QString());
    mNameField->setCursorPosition(0);
}

void QVFullScreenInfoController::setItemDescrition()
{
    mDescriptionField->setPlainText(mItem ? mItem->description() : QString());
}

void QVFullScreenInfoController::setItemFormat()
{
    QString kind;
    if (mItem && mItem->isPhoto()) {
        kind = mItem->format();
        if (kind.isEmpty() && !mItem->filePath().isEmpty()) {
            kind = getImageKind(mItem->filePath());
            if (!kind.isEmpty())
                mItem->setFormat(kind);
        }
    } else if (mItem) {
        kind = QFileInfo(mItem->filePath()).suffix();
    }
    mKindField->setText(kind);
}

void QVFullScreenInfoController::setItemSizeAndDimension()
{
    // Cleared first, because the early returns below would otherwise leave the previous item's
    // values on show.
    mSizeField->clear();
    mDimensionField->clear();
    if (!mItem)
        return;
    const QFileInfo file(mItem->filePath());
    if (!mItem->filePath().isEmpty() && file.exists())
        mSizeField->setText(sizeText(file.size()));
    // Only photos show dimensions; for other items the field stays empty.
    if (!mItem->isPhoto())
        return;
    QString dimension = mItem->dimension();
    if (dimension.isEmpty() && !mItem->filePath().isEmpty()) {
        // An unreadable file has no size to give; an invented 0x0 is not stored in the item.
        const QSizeF size = getDimensionsForImageAtPath(mItem->filePath());
        if (size.width() > 0 && size.height() > 0) {
            dimension = dimensionText(size);
            mItem->setDimension(dimension);
        }
    }
    mDimensionField->setText(dimension);
}

QString QVFullScreenInfoController::dimensionText(const QSizeF& size)
{
    // Twelve significant digits without trailing zeros: 1920.0 by 1080.0 gives "1920x1080".
    return QString::number(size.width(), 'g', 12) + QLatin1Char('x') + QString::number(size.height(), 'g', 12);
}

// Picks the largest unit that gives at least 1 and rounds down: 1536 bytes give "1 KB", and
// 1048575 give "1023 KB". Below 1024 bytes the text is empty rather than "0 KB".
QString QVFullScreenInfoController::sizeText(qint64 bytes)
{
    constexpr qint64 kKB = 1024;
    constexpr qint64 kMB = 1048576;
    constexpr qint64 kGB = 1073741824;
    if (bytes / kKB == 0)
        return {};
    if (bytes < kMB)
        return QStringLiteral("%1 KB").arg(bytes / kKB);
    if (bytes < kGB)
        return QStringLiteral("%1 MB").arg(bytes / kMB);
    return QStringLiteral("%1 GB").arg(bytes / kGB);
}

// Changes only what is shown; the item is written in changeItemRating. A rating of 2 lights
// columns 0 and 1. The image list is rebuilt alongside, so its entries match the cells by column.
void QVFullScreenInfoController::setItemRating(int rating)
{
    const int lit = std::clamp(rating, 0, kStarCount);
    mRatingImages.clear();
    for (int column = 0; column < kStarCount; ++column) {
        showCell(mRatingField[column], column < lit);
        mRatingImages << (column < lit ? kRatingStarImage : kRatingDotImage);
    }
}

// Column 2 stores a rating of 3. The lowest result is 1, so a click cannot bring a rating back to
// 0. Clicking the current rating returns early and counts as no edit.
void QVFullScreenInfoController::changeItemRating(int column)
{
    if (!mItem || column < 0 || column >= kStarCount)
        return;
    const int rating = column + 1;
    if (rating == static_cast<int>(mItem->rating()))
        return;
    mItem->setRating(rating);
    setItemRating(rating);
    noteItemEdited();
    redrawPlayControlBar();
}

// Compares the trimmed text with the stored one, so leaving the field unchanged does not raise the
// autosave count.
void QVFullScreenInfoController::changeItemDescription()
{
    if (!mItem || mDescriptionField->isReadOnly())
        return;
    const QString text = mDescriptionField->toPlainText().trimmed();
    const QString now = mItem->description();
    if (text == now || (text.isEmpty() && now.isNull()))
        return;
    // Nothing but spaces and line ends means no description at all.
    mItem->setDescription(text.isEmpty() ? QString() : text);
    noteItemEdited();
}

// Runs when Return is pressed in the name field or when the field loses the focus. The description
// is saved on the same occasion, since its field has no such signal of its own.
void QVFullScreenInfoController::controlTextDidEndEditing()
{
    if (mItem && !mNameField->isReadOnly() && mNameField->text() != mItem->titleForDisplay()) {
        mItem->setTitleForDisplay(mNameField->text());
        noteItemEdited();
        redrawPlayControlBar();
    }
    // The field still has the focus only when Return ended the editing; the focus then goes to the
    // invisible field. The title is stored before this, as moving the focus can call this slot
    // again.
    if (isInfoPanelVisible() && mNameField->hasFocus())
        mResponderAdjustingField->setFocus();
    changeItemDescription();
}

// Stores the same texts as controlTextDidEndEditing but moves no focus and posts no redraw, so it
// suits a panel that is being hidden, closed or deactivated.
void QVFullScreenInfoController::saveItemData()
{
    changeItemDescription();
    if (mItem && !mNameField->isReadOnly() && mNameField->text() != mItem->titleForDisplay()) {
        mItem->setTitleForDisplay(mNameField->text());
        noteItemEdited();
    }
}

void QVFullScreenInfoController::noteItemEdited()
{
    // The user's data file is written by the autosave and at quit only when it knows of a change.
    if (const auto registry = QVAggregateRegistryInterface::aggregateRegistry())
        registry->incrementAutoSaveCount();
}

void QVFullScreenInfoController::shouldSetFocusRingWhite(bool white)
{
    // Losing the focus passes false and restores the idle colour; a read-only field keeps that
    // colour even when true is passed.
    mDescriptionBox->setBorderColor(white && !mDescriptionField->isReadOnly() ? QColor(Qt::white) : idleFrameColor());
}

void QVFullScreenInfoController::changeResponder()
{
    // The Tab reason makes the line edit select its whole text, as when a user tabs into it.
    mNameField->setFocus(Qt::TabFocusReason);
}

// focusWidget() still names the last focused child when another window is active, hence the extra
// test for the active window.
bool QVFullScreenInfoController::isTextBeingChanged() const
{
    const QWidget* focus = mShowInfoPanel->focusWidget();
    return focus && (focus == mNameField || focus == mDescriptionField) && mShowInfoPanel->isActiveWindow();
}

void QVFullScreenInfoController::redrawPlayControlBar()
{
    NotificationCenter::defaultCenter().post(kInfoChangedNotification, QVariant::fromValue<QObject*>(this));
}

// Installed on the application, so it sees events of all its objects and has to pick out windows
// itself. It runs before the window handles the event, so the panel's fields still hold what was
// typed when a close arrives. The event is then passed on, not consumed.
bool QVFullScreenInfoController::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->isWindow()) {
        if (event->type() == QEvent::Close)
            windowWillClose(widget);
        else if (widget == mShowInfoPanel && event->type() == QEvent::WindowDeactivate)
            windowDidResignKey();
        else if (widget == mShowInfoPanel && event->type() == QEvent::WindowActivate)
            windowDidBecomeKey();
    }
    return QObject::eventFilter(watched, event);
}

void QVFullScreenInfoController::windowWillClose(QWidget* window)
{
    if (window == mShowInfoPanel) {
        // Must come before the item is dropped, because saveItemData writes to mItem and does
        // nothing without one.
        saveItemData();
        setPlayItemWithAggregate(nullptr, nullptr);
    }
    redrawPlayControlBar();
}

// Going to another window does not end the name field's editing, so the typed text is stored here.
void QVFullScreenInfoController::windowDidResignKey()
{
    saveItemData();
}

void QVFullScreenInfoController::windowDidBecomeKey()
{
    mNameField->update();
}
