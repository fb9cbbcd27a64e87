#pragma once

#include "core/QVChatStatus.h"

// The one object that changes the person's chat status, through the shipped script "iChatStatus" (handler
// "iChatStatus", given the message and the restore flag). The shipped script drives no chat program and reports
// nothing; a person may replace it in the program's scripts folder. A missing or failing script, or one that
// prints nothing, answers no previous message. Made on first use and never freed. Main thread only.
class QVChatStateChange : public QVChatStatus {
public:
    static QVChatStateChange& chatStateChanger();

    std::optional<QString> changeStateToWithStatusMessage(bool restore, const std::optional<QString>& message) override;

    QVChatStateChange(const QVChatStateChange&) = delete;
    QVChatStateChange& operator=(const QVChatStateChange&) = delete;

private:
    QVChatStateChange() = default;
};
