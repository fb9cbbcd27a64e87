/*
 * Builds the zoom box and turns its slider and two buttons into zoomRequested signals; the drawing
 * is left to whoever receives them. The largest zoom comes from the visible size, asked for
 * through mVisibleSize on each slider move and on the bigger button. The methods block the
 * slider's signals whenever they change it themselves, so one user action sends one request.
 */
#include "mainwindow/QVZoomControl.h"

#include "platform/Localization.h"
#include "views/Controls/QVZoomSlider.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

QVZoomControl::QVZoomControl(QObject* parent)
    : QObject(parent)
{
    mBox = new QWidget;
    mBox->setObjectName(QStringLiteral("ZoomBox"));
    auto* layout = new QHBoxLayout(mBox);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    mSmallButton = new QToolButton(mBox);
    mSmallButton->setObjectName(QStringLiteral("ZoomSmallButton"));
    mSmallButton->setText(QStringLiteral("\u2212"));
    mSmallButton->setAutoRaise(true);
    mSlider = new QVZoomSlider(mBox);
    mSlider->setOrientation(Qt::Horizontal);
    mSlider->setRange(kSliderMinimum, kSliderMaximum);
    mSlider->setValue(kSliderMinimum);
    mSlider->setFixedWidth(120);
    mBigButton = new QToolButton(mBox);
    mBigButton->setObjectName(QStringLiteral("ZoomBigButton"));
    mBigButton->setText(QStringLiteral("+"));
    mBigButton->setAutoRaise(true);
    // The buttons show only a sign: their tooltips say what they do, and a screen reader reads the same.
    const auto name = [](QWidget* control, const char* key) {
        const QString text = Localization::string(QString::fromLatin1(key));
        control->setAccessibleName(text);
        control->setToolTip(text);
    };
    name(mSmallButton, "Zoom_Smaller_Name");
    name(mSlider, "Zoom_Slider_Name");
    name(mBigButton, "Zoom_Bigger_Name");
    layout->addWidget(mSmallButton);
    layout->addWidget(mSlider);
    layout->addWidget(mBigButton);
    mBox->hide();

    // Connected last, so setting the range and first value above requests no zoom.
    connect(mSlider, &QSlider::valueChanged, this, [this](int value) { drawTheViewOnSliderValue(value); });
    connect(mSmallButton, &QToolButton::clicked, this, &QVZoomControl::setSliderToMinValue);
    connect(mBigButton, &QToolButton::clicked, this, &QVZoomControl::setSliderToMaxValue);
}

QVZoomControl::~QVZoomControl()
{
    // The box lives in whichever window placed it; it is ours to end unless that window ended it first.
    delete mBox.data();
}

// The largest square that fits, in whole units: 640.7 by 480.9 gives 480. Without a size callback
// the size is QSizeF(), which is -1 by -1, and the result is 0.
int QVZoomControl::largestZoom(const QSizeF& visible)
{
    return static_cast<int>(std::floor(std::max(0.0, std::min(visible.width(), visible.height()))));
}

int QVZoomControl::zoomForValue(double value, const QSizeF& visible)
{
    const double largest = std::max(0.0, std::min(visible.width(), visible.height()));
    return static_cast<int>(std::min(value, largest));
}

QSizeF QVZoomControl::visibleSize() const
{
    return mVisibleSize ? mVisibleSize() : QSizeF();
}

void QVZoomControl::setSliderMaximum(int maximum)
{
    // A grid smaller than the slider's minimum keeps the slider's range: the maximum never drops below it.
    const QSignalBlocker blocker(mSlider);
    mSlider->setMaximum(std::max(maximum, kSliderMinimum));
}

void QVZoomControl::drawTheViewOnSliderValue(double value)
{
    const QSizeF visible = visibleSize();
    setSliderMaximum(largestZoom(visible));
    // The value was read before the maximum was updated, so it may be too large for the view and
    // is capped here: 350 in a view 300 high and wider than that requests 300.
    Q_EMIT zoomRequested(zoomForValue(value, visible), true);
}

void QVZoomControl::setSliderToMaxValue()
{
    const int largest = largestZoom(visibleSize());
    // The maximum is raised before the value is set, because setValue cuts the value to the
    // current range. When the view is smaller than kSliderMinimum, the slider rests at its minimum
    // but the request still carries the smaller size.
    setSliderMaximum(largest);
    {
        const QSignalBlocker blocker(mSlider);
        mSlider->setValue(largest);
    }
    Q_EMIT zoomRequested(largest, true);
}

void QVZoomControl::setSliderToMinValue()
{
    {
        // Unblocked, the slider would first request its own minimum, and the request for
        // kSmallestZoom would follow as a second one.
        const QSignalBlocker blocker(mSlider);
        mSlider->setValue(kSmallestZoom); // the slider shows its minimum
    }
    Q_EMIT zoomRequested(kSmallestZoom, true);
}

void QVZoomControl::applyWithoutRedraw()
{
    // Sends the slider's value as it stands: the visible size is not asked for, so neither the
    // maximum nor the value is adjusted to it.
    Q_EMIT zoomRequested(mSlider->value(), false);
}
