#include "playback/Services/QVChatStateChange.h"

#include "core/QVScriptArguments.h"
#include "core/QVScriptCommunicator.h"

namespace {
inline const QString kChatStatusScript = QStringLiteral("iChatStatus");
inline const QString kChatStatusHandler = QStringLiteral("iChatStatus");
} // namespace

QVChatStateChange& QVChatStateChange::chatStateChanger()
{
    // A function-local static is made once even when first asked from two threads.
    static QVChatStateChange* const instance = new QVChatStateChange;
    return *instance;
}

void QVChatStateChange::changeStateToWithStatusMessage(bool restore, const std::optional<QString>& message, Answer done)
{
    // The script is looked up on every call, so a replaced one takes effect at once.
    QVScriptCommunicator runner(QVScriptCommunicator::scriptPathForName(kChatStatusScript), kChatStatusHandler);
    if (mTimeoutMs > 0)
        runner.setTimeoutMs(mTimeoutMs);
    QVScriptArguments arguments;
    arguments.insertText(message.value_or(QString()));
    arguments.insertBoolean(restore);
    runner.callScriptLater(
        arguments, {}, &mCalls, [done = std::move(done)](const QVScriptCommunicator::Outcome& outcome) {
            if (!done)
                return;
            if (!outcome.result || outcome.result->isEmpty())
                done(std::nullopt);
            else
                done(outcome.result);
        });
}
