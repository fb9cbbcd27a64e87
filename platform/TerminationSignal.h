#pragma once

#include <QObject>

class QSocketNotifier;

// The system asks the program to end (SIGTERM at logout or shutdown, SIGINT from a terminal, SIGHUP when the
// terminal goes): the signal is carried to the main thread, where `received` lets the program save and end
// in order instead of being killed on the spot. One per process. Main thread only.
class TerminationSignal : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;

    bool isInstalled() const { return mNotifier != nullptr; }

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* mNotifier = nullptr;
};
