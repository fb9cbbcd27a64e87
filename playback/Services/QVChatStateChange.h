#pragma once

#include "core/QVChatStatus.h"

#include <QObject>

// The one object that changes the person's chat status, through the shipped script "iChatStatus" (handler
// "iChatStatus", given the message and the restore flag). The shipped script drives no chat program and reports
// nothing; a person may replace it in the program's scripts folder. A missing or failing script, or one that
// prints nothing, answers no previous message. The script runs without holding the window; the answer comes
// when it ends. Made on first use and never freed. Main thread only.
class QVChatStateChange : public QVChatStatus {
public:
    static QVChatStateChange& chatStateChanger();

    void changeStateToWithStatusMessage(bool restore, const std::optional<QString>& message, Answer done) override;
    // How long one call may run before it is stopped (the script's default otherwise).
    void setTimeoutMs(int timeoutMs) { mTimeoutMs = timeoutMs; }

    QVChatStateChange(const QVChatStateChange&) = delete;
    QVChatStateChange& operator=(const QVChatStateChange&) = delete;

private:
    QVChatStateChange() = default;

    QObject mCalls; // owns the runs under way
    int mTimeoutMs = 0;
};
