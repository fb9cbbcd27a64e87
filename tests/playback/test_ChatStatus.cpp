/*
 * Runs real shell scripts to test how a chat status change reaches its handler script and how the
 * answer comes back. Each test fills a ScriptFolder, makes its calls through change(), which waits
 * for the asynchronous answer, and compares that answer or the arguments the script left in
 * argv.txt. A recording script has to be written before the call it serves, and argv.txt read
 * before the next one, since each run empties the file.
 */
#include "export/ScriptTestKit.h"
#include "playback/Services/QVChatStateChange.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

namespace {

inline const QString kScript = QStringLiteral("iChatStatus");

// A chat-status script that keeps its arguments, one a line, in argv.txt beside it and prints `output`.
void writeRecordingScript(const ScriptFolder& folder, const QString& output, int exitCode = 0)
{
    // The output lands between single quotes and passes through arg(), so it must hold no single
    // quote and no marker such as %1. The script empties argv.txt before its loop, so the file
    // holds the arguments of one run.
    folder.writeScript(kScript,
        QStringLiteral("out=\"$(dirname \"$0\")/argv.txt\"\n: > \"$out\"\n"
                       "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\nprintf '%s' '%1'\nexit %2")
            .arg(output)
            .arg(exitCode));
}

QStringList recordedArguments(const ScriptFolder& folder)
{
    // Each argument ends in a line end, so the last one is cut before the split, or the list would
    // gain an empty entry. An empty argument between two others survives as an empty line and
    // comes back as an empty string.
    QString text = readTextFile(folder.path() + QStringLiteral("/argv.txt"));
    text.chop(1);
    return text.split(u'\n');
}

// One call, its answer waited for.
std::optional<QString> change(bool restore, const std::optional<QString>& message)
{
    bool answered = false;
    std::optional<QString> previous;
    // The callback writes into this function's locals, so the answer has to arrive before the
    // return.
    QVChatStateChange::chatStateChanger().changeStateToWithStatusMessage(
        restore, message, [&](const std::optional<QString>& answer) {
            answered = true;
            previous = answer;
        });
    EXPECT_FALSE(answered) << "the answer comes once the script ended, never within the call";
    EXPECT_TRUE(qvtest::waitUntil([&] { return answered; })) << "no answer";
    return previous;
}

TEST(ChatStatus, OneSharedObject)
{
    EXPECT_EQ(&QVChatStateChange::chatStateChanger(), &QVChatStateChange::chatStateChanger());
}

TEST(ChatStatus, SetAndRestoreRunTheHandlerWithMessageThenFlag)
{
    ScriptFolder folder;
    writeRecordingScript(folder, QStringLiteral("  In a meeting \n"));

    // The blanks and the line end around the script's output are trimmed from the answer.
    EXPECT_EQ(
        change(false, QStringLiteral("Watching a slideshow")), std::optional<QString>(QStringLiteral("In a meeting")));
    EXPECT_EQ(recordedArguments(folder),
        (QStringList {
            QStringLiteral("ichatstatus"), QStringLiteral("Watching a slideshow"), QStringLiteral("false") }));

    change(true, QStringLiteral("In a meeting"));
    EXPECT_EQ(recordedArguments(folder),
        (QStringList { QStringLiteral("ichatstatus"), QStringLiteral("In a meeting"), QStringLiteral("true") }));

    // No message at all still gives the script its two arguments, the first one empty.
    change(true, std::nullopt);
    EXPECT_EQ(
        recordedArguments(folder), (QStringList { QStringLiteral("ichatstatus"), QString(), QStringLiteral("true") }));
}

TEST(ChatStatus, AMissingFailingOrSilentScriptAnswersNoPreviousMessage)
{
    ScriptFolder folder;
    EXPECT_EQ(change(false, QStringLiteral("Away")), std::nullopt) << "missing";

    // The output alone would be a usable answer, so it is the exit code 1 that turns it into none.
    writeRecordingScript(folder, QStringLiteral("Busy"), 1);
    EXPECT_EQ(change(false, QStringLiteral("Away")), std::nullopt) << "failing";

    writeRecordingScript(folder, QString());
    EXPECT_EQ(change(false, QStringLiteral("Away")), std::nullopt) << "silent";
}

TEST(ChatStatus, TheShippedScriptChangesNothingAndReportsNothing)
{
    ScriptFolder folder;
    // A missing script also answers nothing, so without this check the test could pass with no
    // shipped script in place.
    ASSERT_FALSE(folder.copyShippedScript(kScript).isEmpty());
    EXPECT_EQ(change(false, QStringLiteral("Away")), std::nullopt);
    EXPECT_EQ(change(true, std::nullopt), std::nullopt);
}

TEST(ChatStatus, AReplacedScriptTakesEffectAtTheNextCall)
{
    ScriptFolder folder;
    writeRecordingScript(folder, QStringLiteral("first"));
    EXPECT_EQ(change(false, QStringLiteral("Away")), QStringLiteral("first"));
    writeRecordingScript(folder, QStringLiteral("second"));
    EXPECT_EQ(change(false, QStringLiteral("Away")), QStringLiteral("second"));
}

} // namespace
