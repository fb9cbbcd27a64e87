#pragma once

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// Passwords kept for the user in the desktop's password store: generic items named by a service and an account,
// whose secret is the password's UTF-8 bytes. The real store is the Secret Service (libsecret, synchronous calls);
// there is deliberately no fallback to a file: without a reachable store every call fails with an error text.
// Unit tests swap in InMemoryKeychainBackend. All functions may be called from any thread; each call blocks until
// the store has answered, so do not call them while holding a lock another thread needs quickly.
// Passwords are never logged, and error texts never contain them.

class KeychainBackend {
public:
    virtual ~KeychainBackend();

    // Stores the password, replacing any item of the same service and account. Empty on success, else an error.
    virtual QString setPassword(const QString& service, const QString& account, const QString& password) = 0;
    // The stored password; nullopt when there is none (error left empty) or the store failed (error set).
    virtual std::optional<QString> password(const QString& service, const QString& account, QString* error) = 0;
    // Removes the item. Removing an item that does not exist succeeds. Empty on success, else an error.
    virtual QString removePassword(const QString& service, const QString& account) = 0;
};

// The Secret Service over libsecret: items in the default collection with the attributes "service" and "account",
// labelled "<service>: <account>".
class SecretServiceKeychainBackend final : public KeychainBackend {
public:
    QString setPassword(const QString& service, const QString& account, const QString& password) override;
    std::optional<QString> password(const QString& service, const QString& account, QString* error) override;
    QString removePassword(const QString& service, const QString& account) override;
};

// Keeps the items in memory, for tests. setFailure makes every call fail with the given text (as when no store is
// reachable) until it is cleared with an empty text.
class InMemoryKeychainBackend final : public KeychainBackend {
public:
    QString setPassword(const QString& service, const QString& account, const QString& password) override;
    std::optional<QString> password(const QString& service, const QString& account, QString* error) override;
    QString removePassword(const QString& service, const QString& account) override;

    void setFailure(const QString& error);
    int itemCount() const;
    bool contains(const QString& service, const QString& account) const;
    void clear();

private:
    mutable std::mutex mLock;
    std::map<std::pair<QString, QString>, QString> mItems; // (service, account) -> password
    QString mFailure;
};

namespace Keychain {

// Empty on success, else an error text (also when the service or account is empty).
QString setPassword(const QString& service, const QString& account, const QString& password);
// The stored password, or nullopt: no item (error, when given, set to empty) or a failure (error set to its text).
// A stored secret that is not valid UTF-8 is a failure, never a garbled password.
std::optional<QString> password(const QString& service, const QString& account, QString* error = nullptr);
// Empty on success (also when there was no such item), else an error text.
QString removePassword(const QString& service, const QString& account);

// Replaces the backend for every later call (calls already running finish on the old one); nullptr restores the
// Secret Service. Accepts a std::unique_ptr too.
void setBackendForTesting(std::shared_ptr<KeychainBackend> backend);

// Puts a fresh in-memory backend in place for its lifetime, then restores the Secret Service.
class ScopedInMemoryBackend {
public:
    ScopedInMemoryBackend();
    ~ScopedInMemoryBackend();
    ScopedInMemoryBackend(const ScopedInMemoryBackend&) = delete;
    ScopedInMemoryBackend& operator=(const ScopedInMemoryBackend&) = delete;

    InMemoryKeychainBackend& backend() const { return *mBackend; }

private:
    std::shared_ptr<InMemoryKeychainBackend> mBackend;
};

} // namespace Keychain
