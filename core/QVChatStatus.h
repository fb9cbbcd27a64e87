#pragma once

#include <QString>

#include <optional>

// The person's chat status, as the windows that change it while a show plays see it. The program installs the
// one that runs the chat-status script; with none installed (tests, a program without it) nothing changes.
// Main thread only.
class QVChatStatus {
public:
    virtual ~QVChatStatus() = default;

    // Sets the status message (restore false) or gives back a kept one (restore true); answers the message that
    // was shown before, none when it is not known.
    virtual std::optional<QString> changeStateToWithStatusMessage(bool restore, const std::optional<QString>& message)
        = 0;

    // Not owned; nullptr for none.
    static QVChatStatus* installed();
    static void install(QVChatStatus* status);
};
