#include "platform/Keychain.h"

#include <QByteArray>
#include <QStringDecoder>

// libsecret pulls in GLib; Qt's keywords are off project-wide, so the two mix without clashes.
#include <libsecret/secret.h>

#include <cstring>

namespace {

// Our own schema, so that our items are found by exactly these two attributes and nothing else.
const SecretSchema* passwordSchema()
{
    static const SecretSchema schema = {
        "org.quorvel.Password",
        SECRET_SCHEMA_NONE,
        {
            { "service", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

// Overwrites a buffer that held a secret before it is released.
void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        std::memset(bytes.data(), 0, static_cast<size_t>(bytes.size()));
    bytes.clear();
}

QString checkNames(const QString& service, const QString& account)
{
    if (service.isEmpty())
        return QStringLiteral("The keychain needs a service name.");
    if (account.isEmpty())
        return QStringLiteral("The keychain needs an account name.");
    return {};
}

// Decodes a stored secret; nullopt when its bytes are not UTF-8 (they are then not a password we wrote).
std::optional<QString> decodePassword(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// --- GLib ownership helpers -------------------------------------------------------------------------------------

struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder()
    {
        if (error)
            g_error_free(error);
    }
    // The store's message, prefixed with what we tried to do. Never includes the password.
    QString text(const char* what) const
    {
        const QString detail
            = error && error->message ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
        return QStringLiteral("%1: %2").arg(QLatin1String(what), detail);
    }
};

struct AttributesHolder {
    GHashTable* table = nullptr;
    QByteArray service;
    QByteArray account;
    AttributesHolder(const QString& serviceName, const QString& accountName)
        : service(serviceName.toUtf8())
        , account(accountName.toUtf8())
    {
        // The table borrows the byte arrays' data; both live as long as the table.
        table = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(table, const_cast<char*>("service"), service.data());
        g_hash_table_insert(table, const_cast<char*>("account"), account.data());
    }
    ~AttributesHolder() { g_hash_table_unref(table); }
    AttributesHolder(const AttributesHolder&) = delete;
    AttributesHolder& operator=(const AttributesHolder&) = delete;
};

struct ValueHolder {
    SecretValue* value = nullptr;
    ~ValueHolder()
    {
        if (value)
            secret_value_unref(value);
    }
};

struct ServiceHolder {
    SecretService* service = nullptr;
    ~ServiceHolder()
    {
        if (service)
            g_object_unref(service);
    }
};

const char kNoStore[] = "The Secret Service (the desktop's password store) cannot be reached";

// The shared connection to the Secret Service. We talk to the service itself rather than through libsecret's
// backend choice so that a password can never end up in a local file.
bool connectService(ServiceHolder& holder, QString* error)
{
    ErrorHolder failure;
    holder.service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &failure.error);
    if (!holder.service) {
        *error = failure.text(kNoStore);
        return false;
    }
    return true;
}

// Serialises our calls into libsecret: each synchronous call runs its own main loop, and one at a time keeps
// the shared service object out of concurrent session set-up.
std::mutex& secretServiceLock()
{
    static std::mutex lock;
    return lock;
}

// --- the process-wide backend -----------------------------------------------------------------------------------

std::mutex gBackendLock;
std::shared_ptr<KeychainBackend> gBackend; // guarded by gBackendLock; null until first use

std::shared_ptr<KeychainBackend> currentBackend()
{
    std::lock_guard guard(gBackendLock);
    if (!gBackend)
        gBackend = std::make_shared<SecretServiceKeychainBackend>();
    return gBackend;
}

} // namespace

KeychainBackend::~KeychainBackend() = default;

// --- SecretServiceKeychainBackend -------------------------------------------------------------------------------

QString SecretServiceKeychainBackend::setPassword(
    const QString& service, const QString& account, const QString& password)
{
    std::lock_guard guard(secretServiceLock());
    QString error;
    ServiceHolder store;
    if (!connectService(store, &error))
        return error;

    AttributesHolder attributes(service, account);
    QByteArray secret = password.toUtf8();
    ValueHolder value;
    // The exact UTF-8 bytes, without a terminator.
    value.value = secret_value_new(secret.constData(), secret.size(), "text/plain");
    wipe(secret);
    const QByteArray label = QStringLiteral("%1: %2").arg(service, account).toUtf8();

    ErrorHolder failure;
    // Replaces an existing item with the same attributes, so an account never has two.
    const gboolean stored = secret_service_store_sync(store.service, passwordSchema(), attributes.table,
        SECRET_COLLECTION_DEFAULT, label.constData(), value.value, nullptr, &failure.error);
    if (!stored)
        return failure.text("The password could not be stored in the Secret Service");
    return {};
}

std::optional<QString> SecretServiceKeychainBackend::password(
    const QString& service, const QString& account, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    error->clear();
    std::lock_guard guard(secretServiceLock());
    ServiceHolder store;
    if (!connectService(store, error))
        return std::nullopt;

    AttributesHolder attributes(service, account);
    ErrorHolder failure;
    ValueHolder value;
    value.value
        = secret_service_lookup_sync(store.service, passwordSchema(), attributes.table, nullptr, &failure.error);
    if (failure.error) {
        *error = failure.text("The password could not be read from the Secret Service");
        return std::nullopt;
    }
    if (!value.value)
        return std::nullopt; // no such item

    gsize length = 0;
    const gchar* data = secret_value_get(value.value, &length);
    QByteArray bytes(data, static_cast<qsizetype>(length));
    std::optional<QString> text = decodePassword(bytes);
    wipe(bytes);
    if (!text)
        *error = QStringLiteral("The stored password is not valid UTF-8 text.");
    return text;
}

QString SecretServiceKeychainBackend::removePassword(const QString& service, const QString& account)
{
    std::lock_guard guard(secretServiceLock());
    QString error;
    ServiceHolder store;
    if (!connectService(store, &error))
        return error;

    AttributesHolder attributes(service, account);
    ErrorHolder failure;
    // False without an error only means there was nothing to remove.
    secret_service_clear_sync(store.service, passwordSchema(), attributes.table, nullptr, &failure.error);
    if (failure.error)
        return failure.text("The password could not be removed from the Secret Service");
    return {};
}

// --- InMemoryKeychainBackend ------------------------------------------------------------------------------------

QString InMemoryKeychainBackend::setPassword(const QString& service, const QString& account, const QString& password)
{
    std::lock_guard guard(mLock);
    if (!mFailure.isEmpty())
        return mFailure;
    mItems[{ service, account }] = password;
    return {};
}

std::optional<QString> InMemoryKeychainBackend::password(const QString& service, const QString& account, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    error->clear();
    std::lock_guard guard(mLock);
    if (!mFailure.isEmpty()) {
        *error = mFailure;
        return std::nullopt;
    }
    const auto found = mItems.find({ service, account });
    if (found == mItems.end())
        return std::nullopt;
    return found->second;
}

QString InMemoryKeychainBackend::removePassword(const QString& service, const QString& account)
{
    std::lock_guard guard(mLock);
    if (!mFailure.isEmpty())
        return mFailure;
    mItems.erase({ service, account });
    return {};
}

void InMemoryKeychainBackend::setFailure(const QString& error)
{
    std::lock_guard guard(mLock);
    mFailure = error;
}

int InMemoryKeychainBackend::itemCount() const
{
    std::lock_guard guard(mLock);
    return static_cast<int>(mItems.size());
}

bool InMemoryKeychainBackend::contains(const QString& service, const QString& account) const
{
    std::lock_guard guard(mLock);
    return mItems.count({ service, account }) != 0;
}

void InMemoryKeychainBackend::clear()
{
    std::lock_guard guard(mLock);
    mItems.clear();
}

// --- Keychain ---------------------------------------------------------------------------------------------------

namespace Keychain {

QString setPassword(const QString& service, const QString& account, const QString& password)
{
    if (QString invalid = checkNames(service, account); !invalid.isEmpty())
        return invalid;
    return currentBackend()->setPassword(service, account, password);
}

std::optional<QString> password(const QString& service, const QString& account, QString* error)
{
    QString failure;
    std::optional<QString> found;
    failure = checkNames(service, account);
    if (failure.isEmpty())
        found = currentBackend()->password(service, account, &failure);
    if (error)
        *error = failure;
    return failure.isEmpty() ? found : std::nullopt;
}

QString removePassword(const QString& service, const QString& account)
{
    if (QString invalid = checkNames(service, account); !invalid.isEmpty())
        return invalid;
    return currentBackend()->removePassword(service, account);
}

void setBackendForTesting(std::shared_ptr<KeychainBackend> backend)
{
    std::lock_guard guard(gBackendLock);
    gBackend = std::move(backend); // null: the Secret Service is made again on next use
}

ScopedInMemoryBackend::ScopedInMemoryBackend()
    : mBackend(std::make_shared<InMemoryKeychainBackend>())
{
    setBackendForTesting(mBackend);
}

ScopedInMemoryBackend::~ScopedInMemoryBackend()
{
    setBackendForTesting(nullptr);
}

} // namespace Keychain
