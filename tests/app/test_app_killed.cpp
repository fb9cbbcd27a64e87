// A crash loses seconds, not a session: the program's controller, in a process of its own, makes a new photo
// collection and downloads a photo against the site simulator, and is killed (SIGKILL) moments later; the next
// start finds both, with the photo's file known, and no partial download of the killed run left behind.

#include "support/ProgramWorld.h"
#include "support/TestUtil.h"

#include "core/contract/QVPluginContract.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace std::chrono_literals;
using qvtest::waitUntil;

class ProgramKilled : public qvtest::ProgramWorldTest {
protected:
    // The text after "killed-session <what> " in the spy log's lines, in order.
    static QStringList noted(const QString& what)
    {
        const QString prefix = QStringLiteral("killed-session ") + what + QLatin1Char(' ');
        QStringList values;
        for (const QString& line : sRun->spy()) {
            if (line.startsWith(prefix))
                values.append(line.mid(prefix.size()));
        }
        return values;
    }

    static QByteArray dataFiles() { return sRun->savedLibrary(); }
};

TEST_F(ProgramKilled, AKillMomentsAfterANewCollectionAndADownloadLosesNeither)
{
    // The first start, where the person gives the agreement.
    QProcess* first = sRun->start({}, QString(), simulatorSettings());
    ASSERT_TRUE(sRun->waitForSpy(QStringLiteral("start-up done")));
    ASSERT_TRUE(sRun->terminate(first));

    sRun->clearSpy();
    QProcess* session = sRun->startProgram(
        QStringLiteral(QUORVEL_KILLED_SESSION), { QStringLiteral("work") }, QString(), simulatorSettings());
    ASSERT_TRUE(waitUntil(
        [] {
            return sRun->spy().contains(QStringLiteral("killed-session ready"))
                || !noted(QStringLiteral("failed")).isEmpty();
        },
        300s))
        << sRun->spy().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(noted(QStringLiteral("failed")), QStringList());
    const QString collection = noted(QStringLiteral("collection")).value(0);
    const QString photo = noted(QStringLiteral("photo")).value(0);
    const QString file = noted(QStringLiteral("file")).value(0);
    ASSERT_FALSE(collection.isEmpty());
    ASSERT_FALSE(photo.isEmpty());
    ASSERT_TRUE(QFileInfo(file).isFile()) << file.toStdString();

    // The crash comes within seconds, before changes could settle: the data written by then is all there is.
    waitUntil([&] { return dataFiles().contains(photo.toUtf8()) && dataFiles().contains(collection.toUtf8()); }, 2s);
    ::kill(pid_t(session->processId()), SIGKILL);
    ASSERT_TRUE(sRun->waitForExit(session));

    // A partial download a killed run could have left.
    const QString folder = QFileInfo(file).absolutePath();
    const QString partial
        = folder + QStringLiteral("/.Harbour.jpg") + QVContract::kPartialDownloadInfix + QStringLiteral("k1LLed");
    QFile leftover(partial);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("half a photo");
    leftover.close();
    const QStringList filesBefore = QDir(folder).entryList(QDir::Files);

    sRun->clearSpy();
    QProcess* again = sRun->startProgram(
        QStringLiteral(QUORVEL_KILLED_SESSION), { QStringLiteral("list") }, QString(), simulatorSettings());
    ASSERT_TRUE(sRun->waitForSpy(QStringLiteral("killed-session listed")))
        << sRun->spy().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(sRun->waitForExit(again));
    EXPECT_TRUE(noted(QStringLiteral("collection")).contains(collection)) << "the new collection was lost";
    EXPECT_TRUE(noted(QStringLiteral("photo")).contains(photo)) << "the downloaded photo was lost";
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_FALSE(QFileInfo::exists(partial)) << "the killed run's partial download is still there";
    EXPECT_TRUE(sRun->spy().contains(QStringLiteral("partial-downloads removed=1")));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), filesBefore);
}

} // namespace
