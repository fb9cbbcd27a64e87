#include "playback/QVChatStateChange.h"

#include "export/QVScriptArguments.h"
#include "export/QVScriptCommunicator.h"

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

std::optional<QString> QVChatStateChange::changeStateToWithStatusMessage(
    bool restore, const std::optional<QString>& message)
{
    // The script is looked up on every call, so a replaced one takes effect at once.
    QVScriptCommunicator runner(QVScriptCommunicator::scriptPathForName(kChatStatusScript), kChatStatusHandler);
    QVScriptArguments arguments;
    arguments.insertText(message.value_or(QString()));
    arguments.insertBoolean(restore);
    const std::optional<QString> previous = runner.callScriptwithArguments(arguments);
    if (!previous || previous->isEmpty())
        return std::nullopt;
    return previous;
}
