// The program's end with its work in flight: registry_teardown_program (a test program whose one test leaves
// collections, downloads and thumbnail fetches running) is run several times, and every run must end cleanly.
// Under the sanitizers a destructor that reaches a singleton already gone, or a worker that outlives the
// application object, ends the run with a report and a failing status.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

constexpr int kRuns = 4;
constexpr int kRunTimeoutMs = 240 * 1000;

TEST(RegistryTeardown, AProgramEndingWithWorkInFlightEndsCleanlyEveryTime)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/registry_teardown_program");
    for (int run = 1; run <= kRuns; ++run) {
        SCOPED_TRACE(run);
        QProcess process;
        process.setProgram(program);
        process.start();
        ASSERT_TRUE(process.waitForStarted()) << program.toStdString();
        ASSERT_TRUE(process.waitForFinished(kRunTimeoutMs)) << "the program did not end";
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString() << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("Sanitizer"))) << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("runtime error"))) << err.toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
    }
}

} // namespace
