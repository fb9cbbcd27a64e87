/*
 * Turns input events and one restartable wake-up into Started, Idling and Stopped calls. The
 * constructor arms the clock, fire() arms it again at each wake-up, and userInput() replaces the
 * pending wake-up and starts over; mIdling decides which message goes out. After a last input at 0
 * ms the calls come at about 500, 1500 and 2500 ms. remove() ends the cycle for good.
 */
#include "app/Middleware/QVIdleTimer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

QVIdleTimer::QVIdleTimer(Procedure procedure, std::unique_ptr<QVIdleClock> clock, bool watchInput, QObject* parent)
    : QObject(parent)
    , mProcedure(std::move(procedure))
    , mClock(clock ? std::move(clock) : std::make_unique<QVTimerIdleClock>())
{
    // Installed on the application object, the filter sees the main thread's events before their
    // receivers do.
    if (watchInput && QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    wait(kFirstFire);
}

QVIdleTimer::~QVIdleTimer()
{
    remove();
}

bool QVIdleTimer::isUserInput(int eventType)
{
    switch (eventType) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

bool QVIdleTimer::eventFilter(QObject* watched, QEvent* event)
{
    // One input reaches the filter once per widget it travels through: only its first stop, a window, counts.
    if (isUserInput(event->type()) && watched->isWindowType())
        userInput();
    // The base class returns false, so the input still reaches its receiver.
    return QObject::eventFilter(watched, event);
}

void QVIdleTimer::userInput()
{
    if (mRemoved)
        return;
    // Kept before the flag is cleared: input that comes before the first fire restarts the wait
    // but must not give a Stopped call.
    const bool wasIdling = mIdling;
    mIdling = false;
    wait(kFirstFire);
    // The stop call counts as a call like any other.
    if (wasIdling && mProcedure)
        mProcedure(Message::Stopped);
}

void QVIdleTimer::remove()
{
    if (mRemoved)
        return;
    mRemoved = true;
    // An idle period under way ends here without a Stopped call.
    mIdling = false;
    mClock->cancel();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void QVIdleTimer::fire()
{
    if (mRemoved)
        return;
    const Message message = mIdling ? Message::Idling : Message::Started;
    mIdling = true;
    // Armed before the call, so that work which takes long does not push the next call further out.
    wait(kInterval);
    if (mProcedure)
        mProcedure(message);
}

void QVIdleTimer::wait(std::chrono::milliseconds delay)
{
    mClock->wakeAfter(delay, [this] { fire(); });
}

// ---- the program's clock ----

QVTimerIdleClock::QVTimerIdleClock()
    : mTimer(std::make_unique<QTimer>())
{
    mTimer->setSingleShot(true);
    mTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(mTimer.get(), &QTimer::timeout, mTimer.get(), [this] {
        if (mWake)
            mWake();
    });
}

QVTimerIdleClock::~QVTimerIdleClock() = default;

void QVTimerIdleClock::wakeAfter(std::chrono::milliseconds delay, std::function<void()> wake)
{
    mWake = std::move(wake);
    mTimer->start(delay);
}

void QVTimerIdleClock::cancel()
{
    mTimer->stop();
    mWake = nullptr;
}
