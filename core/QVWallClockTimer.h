#pragma once

#include <QDateTime>
#include <QObject>

class QSocketNotifier;

// A one-shot timer that fires at a wall-clock date rather than after an interval: a Linux timerfd on the
// real-time clock, armed with an absolute time. It therefore keeps its date across suspend (a monotonic timer
// would stop while the machine sleeps), cannot overflow however far off the date is, and hears of every step
// of the system clock (TFD_TIMER_CANCEL_ON_SET), after which it re-arms itself for the same date and says so.
// Lives on the thread that made it; its signals arrive on that thread's event loop.
class QVWallClockTimer : public QObject {
    Q_OBJECT
public:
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

    // What a step of the system clock does: re-arm for the same date (a date now past fires at once), then
    // clockChanged(). The kernel's report lands here; public so tests can stand in for a clock step, which
    // they have no right to make.
    void clockWasSet();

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
};
