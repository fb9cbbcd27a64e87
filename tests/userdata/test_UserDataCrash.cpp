// A save killed at any moment loses no completed save: a writer process saves a changing library in a loop,
// alternating the two files, and is killed after a chosen save; the folder then loads the library of that save or
// a later one, whole. The states a kill can leave (a leftover temporary file, a missing or cut-short file) are
// built on purpose in test_UserDataFile; these few real kills show that the atomic path is really taken.

#include "tests/userdata/UserDataTestKit.h"

#include "core/QVSaveDataConversion.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace qvtest;

constexpr int kRounds = 6;
constexpr int kItems = 200;

// The highest N of the "saved N" lines in the text.
int lastSave(const QByteArray& output)
{
    int last = 0;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("saved "))
            last = std::max(last, line.mid(6).toInt());
    }
    return last;
}

TEST(UserDataCrashTest, AKilledWriterLosesNoCompletedSave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UserDefaults::standardUserDefaults().setStoragePathForTesting(dir.path() + QStringLiteral("/defaults.ini"));

    Snapshot expected;
    {
        const UserDataRegistry reference = makeUserDataRegistry(dir.path() + QStringLiteral("/reference"));
        buildPlainLibrary(*reference.registry, kItems);
        // The file lacks them; the load makes them the same way.
        reference.registry->install();
        reference.registry->createMissingPredefinedAggregates();
        expected = snapshot(*reference.registry);
        expected.erase("Aggregate2/name");
        reference.registry->waitForThumbnailPasses();
        reference.registry->uninstall();
    }

    int unreadable = 0;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        kQVUserDataFileUnreadableNotification, {}, [&unreadable](const QVNotification&) { ++unreadable; });
    // A fixed seed: a failure can be replayed.
    QRandomGenerator random(20260316);
    for (int round = 0; round < kRounds; ++round) {
        // A folder of its own: every round starts as a first run.
        const QString folder = dir.path() + QStringLiteral("/round%1").arg(round);
        const int killAfter = 2 + int(random.bounded(3)); // both files written at least once
        QProcess writer;
        writer.start(QStringLiteral(QUORVEL_CRASH_WRITER), { folder, QString::number(kItems) });
        ASSERT_TRUE(writer.waitForStarted()) << writer.errorString().toStdString();
        QByteArray output;
        while (lastSave(output) < killAfter) {
            ASSERT_TRUE(writer.waitForReadyRead(120000)) << "round " << round;
            output += writer.readAllStandardOutput();
        }
        writer.kill(); // in the middle of the next save, or between two
        ASSERT_TRUE(writer.waitForFinished(30000));
        output += writer.readAllStandardOutput();
        const int completed = lastSave(output);

        const UserDataRegistry loaded = makeUserDataRegistry(folder);
        loaded.registry->install();
        QVSaveDataConversion adapter;
        loaded.registry->deserializeWithObject(adapter);
        Snapshot actual = snapshot(*loaded.registry);
        const QString name = QString::fromStdString(actual["Aggregate2/name"]);
        actual.erase("Aggregate2/name");
        EXPECT_TRUE(name.startsWith(QStringLiteral("save "))) << name.toStdString();
        EXPECT_GE(QStringView(name).mid(5).toInt(), completed) << "round " << round << ": a completed save was lost";
        EXPECT_EQ(describeDifferences(expected, actual).substr(0, 2000), "") << "round " << round;
        EXPECT_EQ(unreadable, 0) << "round " << round;
        loaded.registry->waitForThumbnailPasses();
        loaded.registry->uninstall();
        // The load removed any temporary file the kill left.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            QStringList({ QStringLiteral(".~Save.xml"), QStringLiteral("Save.xml") }))
            << "round " << round;
        if (HasFailure())
            break;
    }
    NotificationCenter::defaultCenter().removeObserver(token);
    UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
}

} // namespace
