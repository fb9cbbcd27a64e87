#pragma once

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>

class QSocketNotifier;

// A one-shot timer that fires at a wall-clock date rather than after an interval: a Linux timerfd on the
// real-time clock, armed with an absolute time. It therefore keeps its date across suspend (a monotonic timer
// would stop while the machine sleeps), cannot overflow however far off the date is, and hears of every step
// of the system clock (TFD_TIMER_CANCEL_ON_SET), after which it re-arms itself for the same date.
//
// Only a step that moved the wall clock by more than kClockStepTolerance against the monotonic clock since the last
// look counts as a change of the clock and is said (clockChanged). Time services on virtual machines set the clock
// many times a second by well under a millisecond; a program that re-checked its schedule for each of those would
// do so without end, and nothing a person schedules depends on a second.
// Lives on the thread that made it; its signals arrive on that thread's event loop.
class QVWallClockTimer : public QObject {
    Q_OBJECT
public:
    // A step of the clock smaller than this re-arms the timer silently.
    static constexpr std::chrono::milliseconds kClockStepTolerance { 1000 };
    // How far the wall clock stands from the monotonic clock, in milliseconds: constant while time passes, changed
    // by every step of the wall clock (and by a sleep, which the monotonic clock does not count).
    using ClockOffset = std::function<qint64()>;
    static qint64 systemClockOffset();

    explicit QVWallClockTimer(QObject* parent = nullptr);
    ~QVWallClockTimer() override;

    // Arms the timer for `when`, replacing any earlier date; a date already past fires at once. An invalid date
    // stops the timer.
    void start(const QDateTime& when);
    void stop();
    bool isActive() const { return m_active; }
    // The date it is armed for; invalid when stopped.
    QDateTime fireDate() const { return m_active ? m_fireDate : QDateTime(); }
    // False when the kernel refused a timer (then it never fires) or clock steps cannot be heard.
    bool isUsable() const { return m_fd >= 0; }
    bool hearsClockChanges() const { return m_cancelOnSet; }

    // What a report that the system clock was set does: re-arm for the same date (a date now past fires at
    // once), then clockChanged() when the clock offset moved by more than kClockStepTolerance since the last look.
    // The kernel's report lands here; public so tests can stand in for a clock step, which they have no right to
    // make: they give the timer an offset of their own (setClockOffset), move it, and call this.
    void clockWasSet();
    // Where the clock offset is read; default systemClockOffset. Takes the offset's current value as the last look.
    void setClockOffset(ClockOffset offset);

Q_SIGNALS:
    void timeout();
    void clockChanged();

private:
    void arm();
    void onReadable();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QDateTime m_fireDate;
    bool m_active = false;
    bool m_cancelOnSet = false;
    ClockOffset m_ClockOffset;
    qint64 m_LastOffset = 0; // the clock offset at the last look
};
