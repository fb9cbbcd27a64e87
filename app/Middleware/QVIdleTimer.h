#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class QTimer;

// The clock the idle timer waits on: one pending wake-up at a time. The program uses Qt timers; tests put a
// clock of their own in its place and move it on by hand.
class QVIdleClock {
public:
    virtual ~QVIdleClock() = default;
    // Replaces any pending wake-up with one after `delay`.
    virtual void wakeAfter(std::chrono::milliseconds delay, std::function<void()> wake) = 0;
    virtual void cancel() = 0;
};

// The application's one idle timer: it first fires kFirstFire after the person's last input to the program
// (key, mouse, wheel, touch, tablet), then every kInterval while no input comes. The first input after idling
// began gives one more call, the stop call, and then silence until the next idle period. While the person keeps
// typing or moving the mouse, nothing fires. Main thread only.
class QVIdleTimer : public QObject {
    Q_OBJECT

public:
    enum class Message {
        Started, // the first call of an idle period
        Idling, // the calls that follow while idle
        Stopped, // input came: the idle period is over
    };
    using Procedure = std::function<void(Message)>;

    static constexpr std::chrono::milliseconds kFirstFire { 500 };
    static constexpr std::chrono::milliseconds kInterval { 1000 };

    // Starts waiting for the first fire at once. Without a clock, a Qt timer is used; with watchInput, the
    // application's input events restart the wait.
    QVIdleTimer(Procedure procedure, std::unique_ptr<QVIdleClock> clock = nullptr, bool watchInput = true,
        QObject* parent = nullptr);
    ~QVIdleTimer() override;

    // Input came: ends an idle period under way (the stop call) and starts the wait again.
    void userInput();
    // No call ever again (the quit removes the timer).
    void remove();
    bool isIdling() const { return mIdling; }

    static bool isUserInput(int eventType);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fire();
    void wait(std::chrono::milliseconds delay);

    Procedure mProcedure;
    std::unique_ptr<QVIdleClock> mClock;
    bool mIdling = false;
    bool mRemoved = false;
};

// The program's idle clock: a single-shot Qt timer.
class QVTimerIdleClock : public QVIdleClock {
public:
    QVTimerIdleClock();
    ~QVTimerIdleClock() override;
    void wakeAfter(std::chrono::milliseconds delay, std::function<void()> wake) override;
    void cancel() override;

private:
    std::unique_ptr<QTimer> mTimer;
    std::function<void()> mWake;
};
