/*
 * Carries a back end's buttonDown and buttonUp through the synthesizer, stamped with the clock,
 * out as buttonEvent. After each one a single-shot timer is set to the synthesizer's deadline, so
 * a hold is reported while the button is still down and no further input comes.
 */
#include "platform/RemoteListener.h"

#include <QElapsedTimer>

#include <algorithm>
#include <utility>

RemoteListener::RemoteListener(QObject* parent)
    : QObject(parent)
    , mSynthesizer([this](int code, bool pressed) { Q_EMIT buttonEvent(code, pressed); })
    , mClock([] {
        static QElapsedTimer since;
        if (!since.isValid())
            since.start();
        return since.elapsed();
    })
{
    mHoldTimer.setSingleShot(true);
    mHoldTimer.setTimerType(Qt::PreciseTimer);
    connect(&mHoldTimer, &QTimer::timeout, this, [this] {
        mSynthesizer.advanceTo(mClock());
        // If the clock reads less than the deadline when the timer fires, this waits for the
        // remainder.
        armHoldTimer();
    });
}

RemoteListener::~RemoteListener() = default;

void RemoteListener::startListening()
{
    if (mListening)
        return;
    mListening = openSource();
}

void RemoteListener::stopListening()
{
    if (!mListening)
        return;
    mListening = false;
    closeSource();
    mHoldTimer.stop();
    // Last, once no button can come in: it may still emit the release of a held button.
    mSynthesizer.reset();
}

void RemoteListener::setClock(Clock clock)
{
    mClock = std::move(clock);
}

void RemoteListener::buttonDown(RemoteButton button)
{
    if (!mListening)
        return;
    mSynthesizer.press(button, mClock());
    armHoldTimer();
}

void RemoteListener::buttonUp(RemoteButton button)
{
    if (!mListening)
        return;
    mSynthesizer.release(button, mClock());
    armHoldTimer();
}

void RemoteListener::sourceLost(const QString& message)
{
    // Stopped before the error goes out, so a receiver sees isListening() false and may start
    // again.
    stopListening();
    Q_EMIT listenerError(message);
}

void RemoteListener::armHoldTimer()
{
    const std::optional<qint64> deadline = mSynthesizer.holdDeadline();
    if (!deadline) {
        mHoldTimer.stop();
        return;
    }
    // A deadline already past gives 0 instead of a negative interval.
    mHoldTimer.start(static_cast<int>(std::max<qint64>(0, *deadline - mClock())));
}
