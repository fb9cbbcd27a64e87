#include "export/ScriptTestKit.h"
#include "playback/QVChatStateChange.h"

#include <gtest/gtest.h>

namespace {

inline const QString kScript = QStringLiteral("iChatStatus");

// A chat-status script that keeps its arguments, one a line, in argv.txt beside it and prints `output`.
void writeRecordingScript(const ScriptFolder& folder, const QString& output, int exitCode = 0)
{
    folder.writeScript(kScript,
        QStringLiteral("out=\"$(dirname \"$0\")/argv.txt\"\n: > \"$out\"\n"
                       "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\nprintf '%s' '%1'\nexit %2")
            .arg(output)
            .arg(exitCode));
}

QStringList recordedArguments(const ScriptFolder& folder)
{
    QString text = readTextFile(folder.path() + QStringLiteral("/argv.txt"));
    text.chop(1);
    return text.split(u'\n');
}

TEST(ChatStatus, OneSharedObject)
{
    EXPECT_EQ(&QVChatStateChange::chatStateChanger(), &QVChatStateChange::chatStateChanger());
}

TEST(ChatStatus, SetAndRestoreRunTheHandlerWithMessageThenFlag)
{
    ScriptFolder folder;
    writeRecordingScript(folder, QStringLiteral("  In a meeting \n"));
    QVChatStateChange& chat = QVChatStateChange::chatStateChanger();

    EXPECT_EQ(chat.changeStateToWithStatusMessage(false, QStringLiteral("Watching a slideshow")),
        std::optional<QString>(QStringLiteral("In a meeting")));
    EXPECT_EQ(recordedArguments(folder),
        (QStringList {
            QStringLiteral("ichatstatus"), QStringLiteral("Watching a slideshow"), QStringLiteral("false") }));

    chat.changeStateToWithStatusMessage(true, QStringLiteral("In a meeting"));
    EXPECT_EQ(recordedArguments(folder),
        (QStringList { QStringLiteral("ichatstatus"), QStringLiteral("In a meeting"), QStringLiteral("true") }));

    // No message at all still gives the script its two arguments, the first one empty.
    chat.changeStateToWithStatusMessage(true, std::nullopt);
    EXPECT_EQ(
        recordedArguments(folder), (QStringList { QStringLiteral("ichatstatus"), QString(), QStringLiteral("true") }));
}

TEST(ChatStatus, AMissingFailingOrSilentScriptAnswersNoPreviousMessage)
{
    ScriptFolder folder;
    QVChatStateChange& chat = QVChatStateChange::chatStateChanger();
    EXPECT_EQ(chat.changeStateToWithStatusMessage(false, QStringLiteral("Away")), std::nullopt) << "missing";

    writeRecordingScript(folder, QStringLiteral("Busy"), 1);
    EXPECT_EQ(chat.changeStateToWithStatusMessage(false, QStringLiteral("Away")), std::nullopt) << "failing";

    writeRecordingScript(folder, QString());
    EXPECT_EQ(chat.changeStateToWithStatusMessage(false, QStringLiteral("Away")), std::nullopt) << "silent";
}

TEST(ChatStatus, TheShippedScriptChangesNothingAndReportsNothing)
{
    ScriptFolder folder;
    ASSERT_FALSE(folder.copyShippedScript(kScript).isEmpty());
    QVChatStateChange& chat = QVChatStateChange::chatStateChanger();
    EXPECT_EQ(chat.changeStateToWithStatusMessage(false, QStringLiteral("Away")), std::nullopt);
    EXPECT_EQ(chat.changeStateToWithStatusMessage(true, std::nullopt), std::nullopt);
}

TEST(ChatStatus, AReplacedScriptTakesEffectAtTheNextCall)
{
    ScriptFolder folder;
    writeRecordingScript(folder, QStringLiteral("first"));
    QVChatStateChange& chat = QVChatStateChange::chatStateChanger();
    EXPECT_EQ(chat.changeStateToWithStatusMessage(false, QStringLiteral("Away")), QStringLiteral("first"));
    writeRecordingScript(folder, QStringLiteral("second"));
    EXPECT_EQ(chat.changeStateToWithStatusMessage(false, QStringLiteral("Away")), QStringLiteral("second"));
}

} // namespace
