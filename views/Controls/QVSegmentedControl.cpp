/*
 * Draws a four-part switch from pictures and turns mouse, keyboard and screen reader input into
 * one signal carrying the chosen index. Three indices drive it: the selected segment, the pressed
 * one during a click, and the one with the keyboard's ring. Input changes them, the picture name
 * is worked out from them at each paint, and the setters called from outside change them without
 * sending the signal. Hit testing and drawing take their geometry from the control's current
 * width.
 */
#include "views/Controls/QVSegmentedControl.h"

#include "platform/Localization.h"
#include "views/Controls/QVFocusRing.h"
#include "views/Controls/QVNamedImage.h"
#include "views/Controls/QVSegmentedControlAccessible.h"
#include "views/Controls/QVWindowActivation.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

QVSegmentedControl::QVSegmentedControl(QWidget* parent)
    : QWidget(parent)
{
    QVSegmentedControlAccessible::install(); // before anything here asks for the switch's interface
    setToolTip(Localization::string(QStringLiteral("ToolTipForSegmentControlInLeopard")));
    // A screen reader reads the name, then the tooltip as the description.
    setAccessibleName(Localization::string(QStringLiteral("View_Switch_Name")));
    setAccessibleDescription(toolTip());
    setFixedSize(sizeHint());
    // Tab reaches the switch; a click leaves the keyboard where it was, as the toolbar's other images do.
    setFocusPolicy(Qt::TabFocus);
}

QSize QVSegmentedControl::sizeHint() const
{
    const QSize segment = QVNamedImage::naturalSize(QStringLiteral("Normal-1.tif"));
    // The 4 pixels taken off match the overlaps in segmentOriginX(), so that the last picture ends
    // exactly at the right edge.
    return { kSegmentCount * segment.width() - 4, segment.height() };
}

int QVSegmentedControl::imageIndexAtPoint(qreal x, int width)
{
    const int segmentWidth = width / kSegmentCount;
    if (segmentWidth <= 0)
        return kNoSegment;
    // An x left of the control counts as segment 0. There is no upper limit: at width 116 a
    // quarter is 29, so x = 57 gives 1, x = 58 gives 2, and a release dragged to x = 120 gives 4.
    // Callers must check the range, as isRefused() does.
    const auto column = static_cast<unsigned int>(std::floor(std::max(x, 0.0)));
    return static_cast<int>(column / static_cast<unsigned int>(segmentWidth));
}

int QVSegmentedControl::segmentOriginX(int index, int width)
{
    const int q = width / kSegmentCount;
    int x = 0;
    // For pictures 30 wide the control is 116 wide and q is 29, which gives origins 0, 30, 58 and
    // 86. The second and third pictures each run 2 pixels under the next one, and the last ends at
    // 116.
    for (int i = 1; i <= index; ++i)
        x += i == 1 ? q + 1 : q - 1;
    return x;
}

// The setters are called by the pane and the toolbar in the midst of their own changes: the switch is drawn
// at the next paint with everything else, not painted on the spot.
void QVSegmentedControl::setSelectedSegment(int viewType)
{
    // Dropping the pressed segment cancels a click in progress: the release then matches no
    // pressed segment and sends nothing. The other setters do the same.
    mPressedSegment = kNoSegment;
    mSelectedSegment = viewType;
    mFocusedSegment = viewType;
    update();
}

void QVSegmentedControl::setListSegmentsDisabled(bool disabled)
{
    mPressedSegment = kNoSegment;
    mIsListViewDisable = disabled;
    update();
}

void QVSegmentedControl::setControlDisabled(bool disabled)
{
    mPressedSegment = kNoSegment;
    mIsControlDisable = disabled;
    update();
}

void QVSegmentedControl::selectOnlyPhotoSegment()
{
    mSelectedSegment = kThumbnailsSegment;
    mFocusedSegment = kThumbnailsSegment;
    mIsListViewDisable = true;
    mPressedSegment = kNoSegment;
    update();
}

bool QVSegmentedControl::isRefused(int index) const
{
    // Covers the range and the list segments only. The disabled state of the whole switch is
    // tested apart, by the callers or through isSegmentRefused().
    return index < 0 || index >= kSegmentCount || (mIsListViewDisable && (index == 0 || index == 1));
}

QString QVSegmentedControl::imageNameForSegment(int index, bool windowIsActive) const
{
    // Picture names count from 1. The order of the tests below is the precedence: a disabled
    // switch beats a press, a press beats the selection, and the selection beats the inactive
    // look. Segment 2, selected in an inactive window, gives "SelectDisable-3.tif".
    const int n = index + 1;
    const auto named = [n](const char* format) { return QString::fromLatin1(format).arg(n); };
    if (mIsControlDisable)
        return named("Disable-%1.tif");
    if (index == mPressedSegment)
        return named("Normal_Segment_Click_%1.tif");
    if (index == mSelectedSegment)
        return windowIsActive ? named("Selected-%1.tif") : named("SelectDisable-%1.tif");
    if (!windowIsActive || (mIsListViewDisable && (index == 0 || index == 1)))
        return named("Disable-%1.tif");
    return named("Normal-%1.tif");
}

void QVSegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool active = isActiveWindow();
    for (int index = 0; index < kSegmentCount; ++index)
        QVNamedImage::drawAt(painter, imageNameForSegment(index, active), QPointF(segmentOriginX(index, width()), 0));
    // The ring comes after all the pictures, so that no neighbour is painted over it. It reaches
    // to the next segment's origin, or to the control's edge for the last one.
    if (mFocusedSegment >= 0 && mFocusedSegment < kSegmentCount) {
        const int left = segmentOriginX(mFocusedSegment, width());
        const int right = mFocusedSegment + 1 < kSegmentCount ? segmentOriginX(mFocusedSegment + 1, width()) : width();
        QVFocusRing::drawIfFocused(painter, QRectF(left, 0, right - left, height()), *this);
    }
}

int QVSegmentedControl::nextAllowedSegment(int from, int step) const
{
    // Refused segments are skipped and the ends do not wrap. With the list segments disabled, a
    // step left from 2 tries 1 and 0, refuses both and stays at 2.
    for (int index = from + step; index >= 0 && index < kSegmentCount; index += step) {
        if (!isRefused(index))
            return index;
    }
    return from;
}

void QVSegmentedControl::chooseFocusedSegment()
{
    // Choosing the segment that is already selected sends no signal.
    if (mIsControlDisable || isRefused(mFocusedSegment) || mFocusedSegment == mSelectedSegment)
        return;
    // Set before the signal, so that a slot asking for selectedSegment() gets the new value.
    mSelectedSegment = mFocusedSegment;
    Q_EMIT changeTheType(mSelectedSegment);
    update();
}

void QVSegmentedControl::chooseSegment(int index)
{
    if (isSegmentRefused(index))
        return;
    // The ring moves along, since chooseFocusedSegment() acts on the ringed segment.
    mFocusedSegment = index;
    chooseFocusedSegment();
}

QString QVSegmentedControl::segmentName(int index)
{
    // The order must follow the view types, because the index is used directly.
    static const char* const keys[kSegmentCount] = { "As_List_Menu_Title", "As_List_And_Thumbnails_Menu_Title",
        "As_Thumbnails_Menu_Title", "As_Cover_Flow_Menu_Title" };
    if (index < 0 || index >= kSegmentCount)
        return {};
    return Localization::string(QString::fromLatin1(keys[index]));
}

void QVSegmentedControl::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        mFocusedSegment = nextAllowedSegment(mFocusedSegment, event->key() == Qt::Key_Left ? -1 : 1);
        update();
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        chooseFocusedSegment();
        break;
    default:
        // QWidget leaves an unused key unaccepted so that it can reach the parent; the return
        // keeps it from being accepted below.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void QVSegmentedControl::focusInEvent(QFocusEvent* event)
{
    // The ring starts at the selection each time the focus comes, so a segment ringed earlier but
    // not chosen is forgotten.
    mFocusedSegment = mSelectedSegment;
    QWidget::focusInEvent(event);
    update();
}

void QVSegmentedControl::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void QVSegmentedControl::mousePressEvent(QMouseEvent* event)
{
    // Noted ahead of the disabled test, so the grid learns of a press even when the switch refuses
    // it.
    mIsMouseIsClickedInsideControl = true;
    if (mIsControlDisable)
        return;
    mPressedSegment = imageIndexAtPoint(event->position().x(), width());
    // Returns before the down flag is set, so a plain click on the selected segment sends nothing
    // at release.
    if (mPressedSegment == mSelectedSegment)
        return;
    mIsInMouseDown = true;
    if (isRefused(mPressedSegment)) {
        mPressedSegment = mSelectedSegment;
        mIsInMouseDown = false;
        return;
    }
    repaint();
}

void QVSegmentedControl::mouseReleaseEvent(QMouseEvent* event)
{
    mIsMouseIsClickedInsideControl = false;
    if (mIsControlDisable || !mIsInMouseDown)
        return;
    mIsInMouseDown = false;
    const int previous = mSelectedSegment;
    const int released = imageIndexAtPoint(event->position().x(), width());
    // Pressing segment 0 and letting go over 3 fails this test: the selection stays and no signal
    // is sent.
    if (!isRefused(released) && released == mPressedSegment) {
        mSelectedSegment = released;
        Q_EMIT changeTheType(released);
    } else {
        mSelectedSegment = previous;
    }
    // Read after the signal, so if a slot has set another selection in the meantime, the ring
    // follows that one.
    mFocusedSegment = mSelectedSegment;
    mPressedSegment = kNoSegment;
    repaint();
}

bool QVSegmentedControl::event(QEvent* event)
{
    // The pictures differ between an active and an inactive window, so a change of activation
    // needs a redraw.
    if (QVWindowActivation::isActivationEvent(*event))
        update();
    return QWidget::event(event);
}
