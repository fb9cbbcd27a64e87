/*
 * Runs real shell scripts through the script communicator and checks what they receive and what
 * comes back. Each test makes a ScriptFolder first, because the communicator only runs scripts
 * from the folder set there; the validity test runs nothing and needs none. Scripts leave evidence
 * in files beside them, such as their arguments or process ids, which the test reads after the
 * call. A successful call answers with the output, a failed one with an empty optional.
 */
#include "core/QVScriptCommunicator.h"
#include "export/ScriptTestKit.h"
#include "support/QtPrinters.h"
#include "support/StandInProgram.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A script that writes each argument on a line of its own into argv.txt beside it and prints "done".
QString writeRecorder(const ScriptFolder& folder, const QString& name = QStringLiteral("Recorder"))
{
    // The script empties argv.txt before the loop, so the file shows the latest call only. The
    // spaces around "done" are there to be trimmed by the communicator.
    return folder.writeScript(name,
        QStringLiteral("out=\"$(dirname \"$0\")/argv.txt\"\n: > \"$out\"\n"
                       "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\necho '  done  '"));
}

QStringList recordedArguments(const ScriptFolder& folder)
{
    QString text = readTextFile(folder.path() + QStringLiteral("/argv.txt"));
    // Each argument ends with a newline, so splitting "a\nb\n" as it stands would give a third,
    // empty entry.
    text.chop(1);
    return text.split(u'\n');
}

} // namespace

TEST(ScriptCommunicator, CallsTheHandlerInLowerCaseWithItsArgumentsInOrder)
{
    ScriptFolder folder;
    QVScriptCommunicator runner(writeRecorder(folder), QStringLiteral("doCopy"));
    QVScriptArguments arguments;
    // A shell reading this text would split it at the spaces and act on the semicolon and the $(
    // ). It has to arrive as one unchanged argument.
    arguments.insertText(QStringLiteral("My Films; rm -rf ~ $(id)"));
    arguments.insertInteger(80);
    arguments.insertBoolean(true);
    arguments.insertEnumeration(1);

    const std::optional<QString> result = runner.callScriptwithArguments(arguments);

    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, QStringLiteral("done")) << "the output comes back trimmed";
    // The handler name comes first and in lower case, doCopy as docopy. The other values follow as
    // text: 80, true and 1.
    EXPECT_EQ(recordedArguments(folder),
        QStringList({ QStringLiteral("docopy"), QStringLiteral("My Films; rm -rf ~ $(id)"), QStringLiteral("80"),
            QStringLiteral("true"), QStringLiteral("1") }))
        << "each argument is one word, never read by a shell";
}

TEST(ScriptCommunicator, NoArgumentsCallTheHandlerAlone)
{
    ScriptFolder folder;
    QVScriptCommunicator runner(writeRecorder(folder), QStringLiteral("deleteDaemonProcess"));
    ASSERT_TRUE(runner.callScriptwithArguments().has_value());
    EXPECT_EQ(recordedArguments(folder), QStringList({ QStringLiteral("deletedaemonprocess") }));
}

TEST(ScriptCommunicator, EveryFailureAnswersNothing)
{
    ScriptFolder folder;
    // Prints before it fails, so the test also shows that partial output is dropped when the exit
    // code is not 0.
    const QString failing = folder.writeScript(QStringLiteral("Failing"), QStringLiteral("echo partial\nexit 3"));
    // $$ is the shell's own process id, so the script dies from a signal instead of exiting with a
    // code.
    const QString crashing = folder.writeScript(QStringLiteral("Crashing"), QStringLiteral("kill -SEGV $$"));
    const QString plain = folder.writeScript(QStringLiteral("Plain"), QStringLiteral("echo hi"));
    // writeScript sets the execute bit; without it the script is sound but may not be run.
    QFile(plain).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("Outside"));
    // The copy outside is a working, executable script, so its place is the only reason to refuse
    // it. The link reaches the same file from inside the folder, so the check has to look at the
    // link's target.
    QFile::copy(writeRecorder(folder, QStringLiteral("Inside")), outside);
    QFile(outside).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString linked = folder.path() + QStringLiteral("/Linked");
    QFile::link(outside, linked);

    const struct {
        const char* what;
        QString path;
        QString handler;
    } cases[] = {
        { "no path", QString(), QStringLiteral("run") },
        { "no handler", failing, QString() },
        { "a non-zero exit", failing, QStringLiteral("run") },
        { "a crash", crashing, QStringLiteral("run") },
        { "a missing script", folder.path() + QStringLiteral("/Missing"), QStringLiteral("run") },
        { "a script that may not run", plain, QStringLiteral("run") },
        { "a script outside the scripts folder", outside, QStringLiteral("run") },
        { "a way out through ..", folder.path() + QStringLiteral("/../") + QFileInfo(outside).fileName(),
            QStringLiteral("run") },
        { "a link leading out of the folder", linked, QStringLiteral("run") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QVScriptCommunicator runner(c.path, c.handler);
        EXPECT_FALSE(runner.callScriptwithArguments().has_value());
    }
}

// The script would wait 600 seconds for its child, against a limit of 300 ms. Stopping only the
// shell would leave the sleep running, so both processes are checked. The marker is touched after
// the wait and would show that the script had carried on.
TEST(ScriptCommunicator, AHangingScriptIsStoppedAndAnswersNothing)
{
    ScriptFolder folder;
    const QString marker = folder.path() + QStringLiteral("/still-running");
    // The script starts a child of its own and waits for it; both ids are kept beside it.
    QVScriptCommunicator runner(folder.writeScript(QStringLiteral("Hanging"),
                                    QStringLiteral("cd \"$(dirname \"$0\")\"\necho $$ > pid\nsleep 600 &\n"
                                                   "echo $! > child\nwait\ntouch still-running")),
        QStringLiteral("run"));
    runner.setTimeoutMs(300);
    // A missing or empty file gives 0, so a value above 0 proves that the script got as far as
    // writing the id.
    const auto idIn = [&folder](const char* name) {
        return readTextFile(folder.path() + QLatin1Char('/') + QLatin1String(name)).trimmed().toLongLong();
    };

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(runner.callScriptwithArguments().has_value());
    // The bound lies far above 300 ms to allow for a slow machine, and far below the 600 seconds
    // of the sleep.
    EXPECT_LT(clock.elapsed(), 10000) << "the time-out ended the wait, not the script";
    ASSERT_GT(idIn("pid"), 0) << "the script ran";
    ASSERT_GT(idIn("child"), 0);
    EXPECT_TRUE(qvtest::processGone(idIn("pid"))) << "the script is stopped";
    EXPECT_TRUE(qvtest::processGone(idIn("child"))) << "and what it started with it";
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(ScriptCommunicator, AnEditedScriptTakesEffectOnTheNextCall)
{
    ScriptFolder folder;
    const QString path = folder.writeScript(QStringLiteral("Status"), QStringLiteral("echo first"));
    QVScriptCommunicator runner(path, QStringLiteral("get"));
    EXPECT_EQ(runner.callScriptwithArguments(), QStringLiteral("first"));
    // Replaces the text at the same path while the runner stays the same, so a runner that kept
    // the script's content would still answer "first".
    folder.writeScript(QStringLiteral("Status"), QStringLiteral("echo second"));
    EXPECT_EQ(runner.callScriptwithArguments(), QStringLiteral("second"));
}

TEST(ScriptCommunicator, IsValidOnlyWithBothPathAndHandler)
{
    QVScriptCommunicator runner;
    EXPECT_FALSE(runner.isInValidState());
    // A path without a handler is not enough. The test creates no script there, so validity is
    // about the two values being set and not about the file.
    runner.setscriptPath(QStringLiteral("/x/Script"));
    EXPECT_FALSE(runner.isInValidState());
    runner.setScriptPathAndMessageName(QStringLiteral("/x/Script"), QStringLiteral("doCopy"));
    EXPECT_TRUE(runner.isInValidState());
    EXPECT_EQ(runner.getMessageName(), QStringLiteral("doCopy"));
    EXPECT_EQ(runner.getscriptPath(), QStringLiteral("/x/Script"));
}

TEST(ScriptCommunicator, PassesItsEnvironmentToTheScript)
{
    ScriptFolder folder;
    QVScriptCommunicator runner(
        folder.writeScript(QStringLiteral("Env"), QStringLiteral("echo \"$QV_TEST_VALUE\"")), QStringLiteral("run"));
    // The value reaches the script as an environment variable; no arguments are passed, so the
    // output can only come from there.
    runner.setEnvironment({ { QStringLiteral("QV_TEST_VALUE"), QStringLiteral("from the caller") } });
    EXPECT_EQ(runner.callScriptwithArguments(), QStringLiteral("from the caller"));
}
