#pragma once

#include <QObject>

class QVWallClockTimer;

// The clock-change handler: tells its owner `timerViolated` whenever the system clock is set by more than
// QVWallClockTimer::kClockStepTolerance (by hand, by a step of the network time service, or on resume when the
// clock is corrected), so that timers armed for wall-clock dates can be checked again. Registers itself when
// made; signals arrive on the thread that made it.
class QVTimerChangeNotif : public QObject {
    Q_OBJECT
public:
    explicit QVTimerChangeNotif(QObject* parent = nullptr);
    ~QVTimerChangeNotif() override;

    // Starts listening for clock steps; answers whether the kernel will report them.
    bool registerDateChangeEvent();
    void unRegisterDateChangeEvent();
    bool isRegistered() const { return m_Registered; }

    // The listener underneath (a wall-clock timer armed far ahead, which the kernel cancels on a clock step);
    // tests reach it to stand in for a step of the clock.
    QVWallClockTimer* dateChangeEventHandlerRef() const { return m_TimeDateChangeEHRef; }

Q_SIGNALS:
    void timerViolated();

private:
    void armFarAhead();

    QVWallClockTimer* m_TimeDateChangeEHRef = nullptr;
    bool m_Registered = false;
};
