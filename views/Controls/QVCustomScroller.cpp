/*
 * Lets the style draw a scroll bar's groove and arrows, then lays three stretched pictures where
 * the style places the knob. Both scrollers share the helpers for this but cut the knob into
 * pieces differently. The vertical one also reports scrolling: slider signals follow a knob drag,
 * mouse events an arrow click. Both paths record the starting position in mValueAtPress, call
 * start, and on release queue end with whether the position changed.
 */
#include "views/Controls/QVCustomScroller.h"

#include "platform/NotificationCenter.h"
#include "views/Controls/QVNamedImage.h"
#include "views/Controls/QVScrollNotifications.h"
#include "views/Controls/QVWindowActivation.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QTimer>

namespace {

// QScrollBar's own initStyleOption is protected, so the slider fields are filled from the public
// getters; initFrom covers just the general widget state.
QStyleOptionSlider optionOf(const QScrollBar& bar)
{
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    option.upsideDown = bar.invertedAppearance();
    if (bar.orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    return option;
}

void paintWithPieces(QScrollBar& bar, const QList<QVCustomScroller::Piece>& pieces, QStyleOptionSlider option)
{
    QPainter painter(&bar);
    // With the slider part removed, the style is not asked for a knob of its own under the
    // pictures.
    option.subControls &= ~QStyle::SubControls(QStyle::SC_ScrollBarSlider);
    bar.style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, &bar);
    if (bar.maximum() <= bar.minimum())
        return; // nothing to scroll: no knob
    for (const QVCustomScroller::Piece& piece : pieces)
        QVNamedImage::drawInto(painter, piece.name, piece.rect);
}

QString pieceName(const char* format, bool active, const char* part)
{
    // The format "scrollBar_%1_%2.tif" with an active window and "top" gives
    // scrollBar_enable_top.tif.
    return QString::fromLatin1(format).arg(
        active ? QStringLiteral("enable") : QStringLiteral("disable"), QString::fromLatin1(part));
}

} // namespace

QVCustomScroller::QVCustomScroller(QWidget* parent)
    : QScrollBar(Qt::Vertical, parent)
{
    connect(this, &QScrollBar::sliderPressed, this, [this] {
        mValueAtPress = sliderPosition();
        start();
        mTracking = true;
    });
    connect(this, &QScrollBar::sliderReleased, this, [this] {
        mTracking = false;
        const bool moved = sliderPosition() != mValueAtPress;
        // Whether it moved is settled now and posted later. With this as the context, the timer
        // does nothing once the scroller is gone.
        QTimer::singleShot(0, this, [this, moved] { end(moved); });
    });
}

// The end pieces have fixed heights and the middle takes the rest: a knob 60 high at y 0 is split
// into 0 to 10, 10 to 49 and 49 to 60. At a height of 21 or less the middle is empty and drawInto
// skips it.
QList<QVCustomScroller::Piece> QVCustomScroller::knobPieces(const QRect& knob, bool windowIsActive)
{
    const QRect k = knob.adjusted(1, 0, -1, 0);
    return {
        { pieceName("scrollBar_%1_%2.tif", windowIsActive, "top"), QRect(k.x(), k.y(), k.width(), 10) },
        { pieceName("scrollBar_%1_%2.tif", windowIsActive, "middle"),
            QRect(k.x(), k.y() + 10, k.width(), k.height() - 21) },
        { pieceName("scrollBar_%1_%2.tif", windowIsActive, "bottom"),
            QRect(k.x(), k.y() + k.height() - 11, k.width(), 11) },
    };
}

QRect QVCustomScroller::partRect(const QScrollBar& bar, QStyle::SubControl part)
{
    const QStyleOptionSlider option = optionOf(bar);
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar);
}

bool QVCustomScroller::event(QEvent* event)
{
    if (QVWindowActivation::isActivationEvent(*event))
        update();
    return QScrollBar::event(event);
}

void QVCustomScroller::paintEvent(QPaintEvent*)
{
    const QStyleOptionSlider option = optionOf(*this);
    paintWithPieces(*this, knobPieces(partRect(*this, QStyle::SC_ScrollBarSlider), isActiveWindow()), option);
}

void QVCustomScroller::mousePressEvent(QMouseEvent* event)
{
    const QStyleOptionSlider option = optionOf(*this);
    const QStyle::SubControl part
        = style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, event->position().toPoint(), this);
    if (part == QStyle::SC_ScrollBarAddLine || part == QStyle::SC_ScrollBarSubLine) {
        // Read before the base class handles the press, which may already step the value.
        mValueAtPress = value();
        mTracking = true;
        start();
    }
    QScrollBar::mousePressEvent(event);
}

void QVCustomScroller::mouseReleaseEvent(QMouseEvent* event)
{
    // Worked out before the base class call, which ends a drag and so clears both flags. During a
    // knob drag the slider is down, so this is false and the sliderReleased handler alone queues
    // the stop.
    const bool arrow = mTracking && !isSliderDown();
    QScrollBar::mouseReleaseEvent(event);
    if (arrow) {
        mTracking = false;
        const bool moved = value() != mValueAtPress;
        QTimer::singleShot(0, this, [this, moved] { end(moved); });
    }
}

void QVCustomScroller::start()
{
    NotificationCenter::defaultCenter().post(k_QVScrollStartNotification, QVariant::fromValue<QObject*>(this));
}

void QVCustomScroller::end(bool refresh)
{
    NotificationCenter::defaultCenter().post(
        k_QVScrollStopNotification, QVariant::fromValue<QObject*>(this), { { kScrollEndNotificationKey, refresh } });
}

QVCustomHorizontalScroller::QVCustomHorizontalScroller(QWidget* parent)
    : QScrollBar(Qt::Horizontal, parent)
{
}

// The picture named top goes to the right end and bottom to the left. For a knob 62 by 14 at 0,0,
// k starts at x 1 and is 60 wide, and e is 11: bottom covers 2 to 13, middle 12 to 51 and top 50
// to 61. Neighbours overlap by one, so no gap shows.
QList<QVCustomScroller::Piece> QVCustomHorizontalScroller::knobPieces(const QRect& knob, bool windowIsActive)
{
    const QRect k = knob.adjusted(1, 0, -1, 0);
    const int e = k.height() - 3;
    const char* format = "Horizontal_scrollBar_%1_%2.tif";
    return {
        { pieceName(format, windowIsActive, "top"), QRect(k.x() + k.width() - 11, k.y() + 1, e, k.height() - 2) },
        { pieceName(format, windowIsActive, "middle"),
            QRect(k.x() + e, k.y() + 1, k.width() - e - 10, k.height() - 2) },
        { pieceName(format, windowIsActive, "bottom"), QRect(k.x() + 1, k.y() + 1, e, k.height() - 2) },
    };
}

bool QVCustomHorizontalScroller::event(QEvent* event)
{
    if (QVWindowActivation::isActivationEvent(*event))
        update();
    return QScrollBar::event(event);
}

void QVCustomHorizontalScroller::paintEvent(QPaintEvent*)
{
    const QStyleOptionSlider option = optionOf(*this);
    paintWithPieces(
        *this, knobPieces(QVCustomScroller::partRect(*this, QStyle::SC_ScrollBarSlider), isActiveWindow()), option);
}
