#pragma once

#include <QObject>
#include <QTimer>

// The control bar's hide timer: repeating, restarted with a new interval whenever the pointer moves or leaves.
// The players hold it through this seam so that a test can drive the bar's idle time with a clock of its own.
class QVBarTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts (or restarts) a repeating timer with this interval.
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // The interval of the last start; 0 before the first.
    virtual int interval() const = 0;

Q_SIGNALS:
    void timeout();
};

// The program's hide timer, on the main run loop. Qt timers also fire inside modal dialogs and menus.
class QVRunLoopBarTimer : public QVBarTimer {
    Q_OBJECT
public:
    explicit QVRunLoopBarTimer(QObject* parent = nullptr);

    void start(int intervalMs) override;
    void stop() override { mTimer.stop(); }
    bool isActive() const override { return mTimer.isActive(); }
    int interval() const override { return mTimer.interval(); }

private:
    QTimer mTimer;
};
