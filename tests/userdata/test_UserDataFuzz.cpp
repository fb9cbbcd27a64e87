// A short, seeded fuzz run of the whole loader: damaged versions of a real file (bytes changed, cut, repeated or
// removed) load without harm, and whatever was loaded saves, loads and saves again to the same bytes.

#include "tests/userdata/UserDataTestKit.h"

#include "core/QVSaveDataConversion.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace qvtest;

constexpr int kRuns = 120;

// A file that cannot be opened and an empty file both come back as an empty array, so the test
// asserts that the seed is not empty.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT_TRUE returns from the enclosing function on failure, which is why this helper has to
    // return void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Takes the bytes by value, so the seed stays intact for the next run. Adding, dropping or
// reordering a draw changes the inputs of later runs too.
QByteArray mutate(QByteArray bytes, QRandomGenerator& random)
{
    const int edits = 1 + int(random.bounded(4));
    // A cut at 0 or a removal can leave nothing, and the next edit would then have no valid
    // position to pick.
    for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
        const qsizetype at = qsizetype(random.bounded(quint32(bytes.size())));
        // Draws 1 to 40 bytes but stops at the end: with 100 bytes, at 95 and a draw of 30, the
        // length is 5.
        const qsizetype length = std::min<qsizetype>(1 + random.bounded(40), bytes.size() - at);
        switch (random.bounded(5)) {
        case 0:
            bytes[at] = char(random.bounded(256));
            break;
        case 1:
            bytes.truncate(at);
            break;
        case 2:
            bytes.insert(at, bytes.mid(at, length)); // a piece repeated
            break;
        case 3:
            bytes.remove(at, length);
            break;
        default:
            // The string holds 18 characters, so the index runs from 0 to 17 and never reaches its
            // closing null.
            bytes[at] = "<>\"=/ &0123456789-"[random.bounded(18)];
            break;
        }
    }
    return bytes;
}

TEST(UserDataFuzzTest, DamagedFilesLoadAndWhatLoadedSavesAndLoadsTheSame)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UserDefaults::standardUserDefaults().setStoragePathForTesting(dir.path() + QStringLiteral("/defaults.ini"));
    Keychain::ScopedInMemoryBackend keychain;
    QByteArray seed;
    {
        const QString folder = dir.path() + QStringLiteral("/seed");
        const UserDataRegistry made = makeUserDataRegistry(folder);
        made.registry->install();
        buildPlainLibrary(*made.registry, 6);
        const auto video = makeFullItem(QStringLiteral("v-1"), QVMediaItem::kVideoItem, QVMediaItem::kViewed);
        addCollection(*made.registry, QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory,
            QStringLiteral("Aggregate4"), QStringLiteral("All Videos"), { video });
        QVSaveDataConversion adapter;
        ASSERT_EQ(made.registry->serializeWithObjectToTemp(adapter, false), 0);
        made.registry->waitForThumbnailPasses();
        made.registry->uninstall();
        seed = readAll(folder + QStringLiteral("/Save.xml"));
        ASSERT_FALSE(seed.isEmpty());
    }
    // A fixed seed: a failure can be replayed.
    QRandomGenerator random(20261216);
    for (int run = 0; run < kRuns; ++run) {
        const QString folder = dir.path() + QStringLiteral("/run%1").arg(run);
        QDir().mkpath(folder);
        // Damage starts from the seed each time and does not pile up, but the generator carries
        // on, so replaying run 57 means going through runs 0 to 56 first.
        const QByteArray input = mutate(seed, random);
        writeAll(folder + QStringLiteral("/Save.xml"), input);
        const QByteArray first = loadAndSave(folder, false);
        ASSERT_FALSE(first.isEmpty()) << "run " << run;
        const QByteArray second = loadAndSave(folder, true);
        // The first save is the reference, not the input, because damage may have cost some of the
        // data.
        EXPECT_EQ(withoutSaveCounter(second), withoutSaveCounter(first)) << "run " << run << ", input:\n"
                                                                         << input.toStdString();
        // Leaves the loop instead of the test, so the storage path below is still reset.
        if (HasFailure())
            break;
        QDir(folder).removeRecursively();
    }
    UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
}

} // namespace
