/*
 * Keeps one state for the export and one for the fetching, and derives the wheel, title, tool tip
 * and stop button from them. animationStart and animationStop change the states, switch the wheel
 * and end in setTitle, which fills the field, refreshes the stop button and emits titleChanged.
 * The views are optional: wheel state and title are kept without them, and setViews replays both
 * onto new ones. setExportState and setDataFetchingState change a state alone, without touching
 * the display.
 */
#include "views/Controls/QVProgressIndicatorController.h"

#include "platform/Localization.h"
#include "views/Controls/QVProgressWheel.h"

#include <QAbstractButton>
#include <QGraphicsDropShadowEffect>
#include <QLabel>

#include <cmath>
#include <utility>

QVProgressIndicatorController* QVProgressIndicatorController::sharedProgressIndicatorController()
{
    // Never freed: the quit check reads it until the very end.
    static auto* shared = new QVProgressIndicatorController;
    return shared;
}

QVProgressIndicatorController::QVProgressIndicatorController(QObject* parent)
    : QObject(parent)
{
}

void QVProgressIndicatorController::animationStart(int code)
{
    if (code == kExportStarted)
        mExportState = kRunning;
    else if (code == kFetchingStarted)
        mDateFetchingState = kRunning;
    if (!mWheelShown)
        showAndStartAnimation();
    setProgressStateTitle();
}

void QVProgressIndicatorController::animationStop(int code)
{
    if (code == kExportEnded) {
        // Progress and stopper go with the export they belong to, so the next one does not inherit
        // them.
        mExportState = kIdle;
        mExportProgress = -1.0;
        mExportStopper = nullptr;
    } else if (code == kFetchingEnded) {
        mDateFetchingState = kIdle;
    }
    // These codes leave mDateFetchingState as it is, so the title is set directly;
    // setProgressStateTitle would go on naming a fetching that still runs. A running export keeps
    // the wheel and gets the title to itself.
    if (code == kFetchingDisplayEnded || code == kFetchingDisplayEndedAtOnce) {
        if (mExportState == kIdle) {
            stopAndHideAnimation();
            setTitle({});
        } else {
            setTitle(attributedStringValue(Localization::string(kExportingKey)));
        }
        return;
    }
    if (mExportState == kIdle && mDateFetchingState == kIdle && mWheelShown)
        stopAndHideAnimation();
    setProgressStateTitle();
}

QString QVProgressIndicatorController::attributedStringValue(const QString& text)
{
    return text + QStringLiteral("...");
}

QColor QVProgressIndicatorController::shadowColourForText(const QColor& textColour)
{
    const QColor rgb = textColour.toRgb();
    // trunc gives 1 just for a full component: 255 is 1.0 and counts, while 254 is about 0.996 and
    // becomes 0, so nearly white text gets the white shadow.
    const bool white
        = std::trunc(rgb.redF()) == 1.0 && std::trunc(rgb.greenF()) == 1.0 && std::trunc(rgb.blueF()) == 1.0;
    QColor shadow = white ? QColor(Qt::black) : QColor(Qt::white);
    shadow.setAlphaF(white ? 0.35F : 0.65F);
    return shadow;
}

void QVProgressIndicatorController::applyTitleShadow(QLabel& field)
{
    // Reuses the effect of an earlier title. If there is none, or one of another kind, a new
    // effect takes its place and belongs to the field.
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(field.graphicsEffect());
    if (shadow == nullptr) {
        shadow = new QGraphicsDropShadowEffect(&field);
        shadow->setBlurRadius(1.0);
        shadow->setOffset(-1.0, 1.5); // a screen's y grows downwards
        field.setGraphicsEffect(shadow);
    }
    shadow->setColor(shadowColourForText(field.palette().color(QPalette::WindowText)));
}

void QVProgressIndicatorController::applyTitleStyle(QLabel& field, const QString& text)
{
    field.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    applyTitleShadow(field);
    // A field the layout sizes to its text is cut at its largest width; one of fixed size at its own.
    const QMargins margins = field.contentsMargins();
    // A maximum of 220 with margins of 4 on both sides leaves 212. A hidden field without a
    // maximum gives 0, and the text then goes in uncut.
    const int width = field.maximumWidth() < QWIDGETSIZE_MAX ? field.maximumWidth() - margins.left() - margins.right()
                                                             : (field.isVisible() ? field.contentsRect().width() : 0);
    field.setText(width > 0 ? field.fontMetrics().elidedText(text, Qt::ElideRight, width) : text);
}

void QVProgressIndicatorController::showAndStartAnimation()
{
    // Noted even without a wheel, so that setViews can start one given later.
    mWheelShown = true;
    if (mProgressIndicatingWheel) {
        mProgressIndicatingWheel->show();
        mProgressIndicatingWheel->startAnimation();
    }
}

void QVProgressIndicatorController::stopAndHideAnimation()
{
    mWheelShown = false;
    if (mProgressIndicatingWheel) {
        mProgressIndicatingWheel->stopAnimation();
        mProgressIndicatingWheel->hide();
    }
}

void QVProgressIndicatorController::setProgressStateTitle()
{
    const bool exporting = mExportState == kRunning;
    const bool fetching = mDateFetchingState == kRunning;
    if (!exporting && !fetching) {
        setTitle({});
        return;
    }
    const QString& key
        = exporting && fetching ? kExportingAndFetchingKey : (fetching ? kFetchingDataKey : kExportingKey);
    setTitle(attributedStringValue(Localization::string(key)));
}

void QVProgressIndicatorController::setTitle(const QString& text)
{
    // The full text is kept and announced; shortening affects the field alone.
    mTitle = text;
    if (mProgressStateField) {
        // An empty title is a plain one: no shadow left behind.
        if (text.isEmpty()) {
            mProgressStateField->setGraphicsEffect(nullptr);
            mProgressStateField->clear();
        } else {
            applyTitleStyle(*mProgressStateField, text);
        }
    }
    updateStopButton();
    Q_EMIT titleChanged(text);
}

void QVProgressIndicatorController::setViews(QVProgressWheel* wheel, QLabel* field, QAbstractButton* stopButton)
{
    // Cuts the old button off, and keeps a button that is given again from being connected twice.
    if (mStopButton)
        disconnect(mStopButton, nullptr, this, nullptr);
    mProgressIndicatingWheel = wheel;
    mProgressStateField = field;
    mStopButton = stopButton;
    if (mStopButton) {
        mStopButton->setToolTip(Localization::string(kStopExportKey));
        connect(mStopButton, &QAbstractButton::clicked, this, [this] {
            if (mExportState == kRunning && mExportStopper)
                mExportStopper();
        });
    }
    if (mWheelShown)
        showAndStartAnimation();
    else
        stopAndHideAnimation();
    // Fills the new field, and emits titleChanged again although the text is the same.
    setTitle(mTitle);
}

void QVProgressIndicatorController::setExportProgress(double fraction)
{
    mExportProgress = fraction;
    updateStopButton();
}

void QVProgressIndicatorController::setExportStopper(std::function<void()> stop)
{
    mExportStopper = std::move(stop);
    updateStopButton();
}

void QVProgressIndicatorController::updateStopButton()
{
    const bool exporting = mExportState == kRunning;
    // The percentage is rounded down: 0.567 shows 56, and 100 appears once the fraction reaches 1.
    // A fraction below 0 gives an empty tip, which clears the old one.
    const QString tip = exporting && mExportProgress >= 0.0
        ? Localization::string(kExportProgressKey).arg(static_cast<int>(std::floor(mExportProgress * 100.0)))
        : QString();
    if (mProgressStateField)
        mProgressStateField->setToolTip(tip);
    if (mStopButton)
        mStopButton->setVisible(exporting && mExportStopper);
}
