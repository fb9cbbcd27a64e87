#pragma once

#include "platform/RemoteHoldSynthesizer.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// A remote-control listener: started and stopped by its owner, it reports every button event as
// buttonEvent(code, pressed) with the codes of RemoteCode. Each back end reports the physical buttons going down
// and up; the hold synthesis shared here turns them into codes. Main thread only.
class RemoteListener : public QObject {
    Q_OBJECT

public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    explicit RemoteListener(QObject* parent = nullptr);
    ~RemoteListener() override;

    // Starting twice or stopping while stopped does nothing. A back end that cannot start says why through
    // listenerError and stays stopped.
    void startListening();
    void stopListening();
    bool isListening() const { return mListening; }

    // The clock the hold synthesis reads; tests pin it.
    void setClock(Clock clock);

Q_SIGNALS:
    void buttonEvent(int code, bool pressed);
    // A readable reason why the listener could not start or stopped by itself.
    void listenerError(const QString& message);

protected:
    // Opens what the back end listens to; false (after listenerError) when it cannot.
    virtual bool openSource() = 0;
    virtual void closeSource() = 0;

    void buttonDown(RemoteButton button);
    void buttonUp(RemoteButton button);
    // The source went away while listening (a device unplugged): the listener stops and says why.
    void sourceLost(const QString& message);

private:
    void armHoldTimer();

    RemoteHoldSynthesizer mSynthesizer;
    QTimer mHoldTimer;
    Clock mClock;
    bool mListening = false;
};
