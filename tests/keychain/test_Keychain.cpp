/*
 * Drives the static Keychain calls against backends held in memory, so no real password store is
 * involved. Each test first installs a backend, through a scope object or setBackendForTesting,
 * then saves, reads and removes by service and account. That backend is shared by the whole
 * process, which is why tests that install one by hand pass nullptr at the end. Success is an
 * empty string from saving and removing; a read gives an optional and may fill an error text. The
 * last two tests call from several threads, one of them while the backend is being swapped.
 */
#include "platform/Keychain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

const QString kService = QStringLiteral("Quorvel");

// Counts the calls that reach it, to show which ones the front door refuses by itself.
class CountingBackend final : public KeychainBackend {
public:
    // An empty string means success, so a call that got through would also fail the test's check
    // for an error text.
    QString setPassword(const QString&, const QString&, const QString&) override
    {
        ++calls;
        return {};
    }
    // Leaves the error text alone and gives a fixed password, so a read that got through would
    // fail the nullopt comparison.
    std::optional<QString> password(const QString&, const QString&, QString*) override
    {
        ++calls;
        return QStringLiteral("secret");
    }
    QString removePassword(const QString&, const QString&) override
    {
        ++calls;
        return {};
    }
    // Shared by all three overrides, so one check for zero covers saving, reading and removing.
    std::atomic<int> calls { 0 };
};

} // namespace

TEST(Keychain, StoresReadsReplacesAndRemovesByServiceAndAccount)
{
    Keychain::ScopedInMemoryBackend scope;
    InMemoryKeychainBackend& store = scope.backend();
    const QString account = QStringLiteral("Aggregate12");

    EXPECT_EQ(Keychain::setPassword(kService, account, QStringLiteral("first")), QString());
    // Saving again replaces the item: one item per account, holding the newest password.
    EXPECT_EQ(Keychain::setPassword(kService, account, QStringLiteral("second")), QString());
    EXPECT_EQ(store.itemCount(), 1);
    // Starts non-empty so that the check after the read proves a successful read clears old text.
    QString error = QStringLiteral("stale");
    EXPECT_EQ(Keychain::password(kService, account, &error), QStringLiteral("second"));
    EXPECT_TRUE(error.isEmpty());

    // Another service with the same account, and another account, are separate items.
    EXPECT_EQ(Keychain::setPassword(QStringLiteral("Other"), account, QStringLiteral("other")), QString());
    EXPECT_EQ(Keychain::password(kService, QStringLiteral("Aggregate13")), std::nullopt);
    // The two items are Quorvel/Aggregate12 and Other/Aggregate12; the read of Aggregate13 added
    // none.
    EXPECT_EQ(store.itemCount(), 2);

    EXPECT_EQ(Keychain::removePassword(kService, account), QString());
    EXPECT_FALSE(store.contains(kService, account));
    EXPECT_TRUE(store.contains(QStringLiteral("Other"), account));
    // A missing item is no failure: nullopt with an empty error, and removing it again succeeds.
    EXPECT_EQ(Keychain::password(kService, account, &error), std::nullopt);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(Keychain::removePassword(kService, account), QString());
}

TEST(Keychain, KeepsPasswordsExactly)
{
    Keychain::ScopedInMemoryBackend scope;
    // The four-byte UTF-8 sequence becomes a surrogate pair in a QString, and %1 would show if the
    // password were used as a format string.
    const QString passwords[] = {
        QString(), // an empty password is still a password
        QStringLiteral("  spaces kept  "),
        QString::fromUtf8("p\xc3\xa4sswort \xd0\xba\xd0\xbb\xd1\x8e\xd1\x87 \xf0\x9f\x94\x91"),
        QStringLiteral("quote\" back\\slash %1 %s"),
    };
    int index = 0;
    for (const QString& password : passwords) {
        // The increment happens here, so failure messages print one more than the account's
        // number: account0 is reported as 1.
        const QString account = QStringLiteral("account%1").arg(index++);
        ASSERT_EQ(Keychain::setPassword(kService, account, password), QString()) << index;
        const std::optional<QString> read = Keychain::password(kService, account);
        // Must come before the dereference below. For the empty password it also tells a stored
        // empty string from a missing item.
        ASSERT_TRUE(read.has_value()) << index;
        EXPECT_EQ(*read, password) << index;
    }
}

TEST(Keychain, RefusesEmptyNamesWithoutAskingTheStore)
{
    auto backend = std::make_shared<CountingBackend>();
    Keychain::setBackendForTesting(backend);
    const struct {
        QString service;
        QString account;
    } cases[] = {
        { QString(), QStringLiteral("Aggregate1") },
        { kService, QString() },
        { QString(), QString() },
    };
    for (const auto& names : cases) {
        EXPECT_FALSE(Keychain::setPassword(names.service, names.account, QStringLiteral("pw")).isEmpty());
        // Fresh in each round, so text from an earlier case cannot satisfy the check.
        QString error;
        EXPECT_EQ(Keychain::password(names.service, names.account, &error), std::nullopt);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(Keychain::removePassword(names.service, names.account).isEmpty());
    }
    // Three cases with three calls each make nine calls, and none may arrive. The test's own
    // shared_ptr keeps the counter readable here.
    EXPECT_EQ(backend->calls.load(), 0);
    Keychain::setBackendForTesting(nullptr);
}

TEST(Keychain, ReportsAStoreFailureAndKeepsNothingBehind)
{
    Keychain::ScopedInMemoryBackend scope;
    InMemoryKeychainBackend& store = scope.backend();
    const QString account = QStringLiteral("Aggregate3");
    ASSERT_EQ(Keychain::setPassword(kService, account, QStringLiteral("kept")), QString());

    // Compared whole below, so the store's text has to come through the keychain unchanged.
    const QString failure = QStringLiteral("The Secret Service cannot be reached");
    store.setFailure(failure);
    EXPECT_EQ(Keychain::setPassword(kService, account, QStringLiteral("new")), failure);
    QString error;
    EXPECT_EQ(Keychain::password(kService, account, &error), std::nullopt);
    EXPECT_EQ(error, failure);
    EXPECT_EQ(Keychain::password(kService, account), std::nullopt); // no error pointer: still safe
    EXPECT_EQ(Keychain::removePassword(kService, account), failure);

    // Once the store answers again, the item is as it was before the failed calls.
    store.setFailure(QString());
    EXPECT_EQ(Keychain::password(kService, account), QStringLiteral("kept"));
}

TEST(Keychain, SwappingTheBackendRedirectsLaterCalls)
{
    auto first = std::make_shared<InMemoryKeychainBackend>();
    auto second = std::make_shared<InMemoryKeychainBackend>();
    Keychain::setBackendForTesting(first);
    ASSERT_EQ(Keychain::setPassword(kService, QStringLiteral("a"), QStringLiteral("1")), QString());
    Keychain::setBackendForTesting(second);
    // The item exists only in the first backend, so nullopt shows that this read went to the
    // second.
    EXPECT_EQ(Keychain::password(kService, QStringLiteral("a")), std::nullopt);
    EXPECT_EQ(first->itemCount(), 1);
    // A unique_ptr is accepted too; the keychain then owns it.
    Keychain::setBackendForTesting(std::make_unique<InMemoryKeychainBackend>());
    EXPECT_EQ(Keychain::password(kService, QStringLiteral("a")), std::nullopt);
    Keychain::setBackendForTesting(nullptr);
}

TEST(Keychain, ConcurrentCallsStayConsistent)
{
    Keychain::ScopedInMemoryBackend scope;
    // Each thread has its own account, so it must read back its own last save whatever the others
    // do: 6 x 300 = 1800 save and read pairs.
    constexpr int kThreads = 6;
    constexpr int kRounds = 300;
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The loop variable changes, so t is copied; the counter is shared by reference and
        // outlives the threads because they are joined below.
        threads.emplace_back([t, &wrong] {
            const QString account = QStringLiteral("Aggregate%1").arg(t);
            for (int round = 0; round < kRounds; ++round) {
                const QString password = QStringLiteral("pw-%1-%2").arg(t).arg(round);
                // A failed save skips the read and counts once. A missing item compares unequal to
                // the password, so it counts too.
                if (!Keychain::setPassword(kService, account, password).isEmpty()
                    || Keychain::password(kService, account) != password)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // The 300 saves of a thread replace one item, leaving one for each of the six accounts.
    EXPECT_EQ(scope.backend().itemCount(), kThreads);
}

TEST(Keychain, CallsInFlightSurviveABackendSwap)
{
    // Held here so both can be counted at the end. A save and its removal may land on different
    // backends, so items can remain: at most four accounts on two backends, hence 8.
    auto first = std::make_shared<InMemoryKeychainBackend>();
    auto second = std::make_shared<InMemoryKeychainBackend>();
    Keychain::setBackendForTesting(first);
    std::atomic<bool> stop { false };
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([t, &stop] {
            const QString account = QStringLiteral("Aggregate%1").arg(t);
            while (!stop) {
                // Results are ignored because a swap between two calls can make the read miss.
                Keychain::setPassword(kService, account, QStringLiteral("pw"));
                Keychain::password(kService, account);
                Keychain::removePassword(kService, account);
            }
        });
    }
    // Each swap drops the keychain's reference; a call that already holds the old backend must finish on it.
    for (int round = 0; round < 200; ++round) {
        // Only the keychain is given this backend, so the next swap leaves a call in flight as its
        // last possible owner.
        Keychain::setBackendForTesting(std::make_shared<InMemoryKeychainBackend>());
        Keychain::setBackendForTesting(round % 2 ? first : second);
    }
    // Must precede the joins, since the callers loop until they see it.
    stop = true;
    for (std::thread& caller : callers)
        caller.join();
    Keychain::setBackendForTesting(nullptr);
    // Every caller ended with a removal, on whichever backend it held; nothing beyond those accounts was written.
    EXPECT_LE(first->itemCount() + second->itemCount(), 8);
}
