#pragma once

#include <QString>

#include <functional>
#include <optional>

// The person's chat status, as the windows that change it while a show plays see it. The program installs the
// one that runs the chat-status script; with none installed (tests, a program without it) nothing changes.
// Main thread only.
class QVChatStatus {
public:
    virtual ~QVChatStatus() = default;

    using Answer = std::function<void(const std::optional<QString>& previous)>;

    // Sets the status message (restore false) or gives back a kept one (restore true) without waiting; done (may
    // be empty) gets the message that was shown before, none when it is not known, later on the main thread.
    virtual void changeStateToWithStatusMessage(bool restore, const std::optional<QString>& message, Answer done) = 0;

    // Not owned; nullptr for none.
    static QVChatStatus* installed();
    static void install(QVChatStatus* status);
};
