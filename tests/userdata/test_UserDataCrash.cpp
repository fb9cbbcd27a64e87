// A save killed at any moment leaves a file that loads whole: the writer process saves in a loop, alternating
// the two files, and is killed at random moments; after every kill the folder loads the full library.

#include "tests/userdata/UserDataTestKit.h"

#include "core/QVSaveDataConversion.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using namespace qvtest;

constexpr int kRounds = 30;
constexpr int kItems = 1000;

TEST(UserDataCrashTest, EveryKillLeavesAFileThatLoadsWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/User Data");
    UserDefaults::standardUserDefaults().setStoragePathForTesting(dir.path() + QStringLiteral("/defaults.ini"));

    Snapshot expected;
    {
        const UserDataRegistry reference = makeUserDataRegistry(dir.path() + QStringLiteral("/reference"));
        buildPlainLibrary(*reference.registry, kItems);
        // The file lacks them; the load makes them the same way.
        reference.registry->install();
        reference.registry->createMissingPredefinedAggregates();
        expected = snapshot(*reference.registry);
        reference.registry->waitForThumbnailPasses();
        reference.registry->uninstall();
    }

    int unreadable = 0;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        kQVUserDataFileUnreadableNotification, {}, [&unreadable](const QVNotification&) { ++unreadable; });
    // A fixed seed: a failure can be replayed.
    QRandomGenerator random(20260316);
    for (int round = 0; round < kRounds; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(QUORVEL_CRASH_WRITER), { folder, QString::number(kItems) });
        ASSERT_TRUE(writer.waitForStarted()) << writer.errorString().toStdString();
        ASSERT_TRUE(writer.waitForReadyRead(120000)) << "round " << round;
        ASSERT_EQ(writer.readAll().trimmed(), QByteArray("saved"));
        QThread::usleep(random.bounded(400000)); // somewhere in the next few saves
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(30000));

        const UserDataRegistry loaded = makeUserDataRegistry(folder);
        loaded.registry->install();
        QVSaveDataConversion adapter;
        loaded.registry->deserializeWithObject(adapter);
        EXPECT_FALSE(loaded.store->loadedFilePath().isEmpty()) << "round " << round;
        EXPECT_EQ(describeDifferences(expected, snapshot(*loaded.registry)).substr(0, 2000), "") << "round " << round;
        EXPECT_EQ(unreadable, 0) << "round " << round;
        loaded.registry->waitForThumbnailPasses();
        loaded.registry->uninstall();
        if (HasFailure())
            break;
    }
    NotificationCenter::defaultCenter().removeObserver(token);
    // Killed saves leave no half-written temporary files behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
        QStringList({ QStringLiteral(".~Save.xml"), QStringLiteral("Save.xml") }));
    UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
}

} // namespace
