#include "platform/Keychain.h"

#include "keychain/FileScan.h"

#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <libsecret/secret.h>

#include <cstdlib>

// One run against a real Secret Service: gnome-keyring's daemon on a private session bus of this test, with a
// fresh login keyring in the test's private home. A private bus keeps the test away from a developer's own
// keyring and from whatever other tests do on a shared bus.

namespace {

const char kSecretsName[] = "org.freedesktop.secrets";
const char kConnectionName[] = "keychain-test-watcher";

// The same schema the keychain writes with; reading through it checks the attributes the items really carry.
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

struct Attributes {
    QByteArray service;
    QByteArray account;
    GHashTable* table;
    Attributes(const QString& serviceName, const QString& accountName)
        : service(serviceName.toUtf8())
        , account(accountName.toUtf8())
        , table(g_hash_table_new(g_str_hash, g_str_equal))
    {
        g_hash_table_insert(table, const_cast<char*>("service"), service.data());
        g_hash_table_insert(table, const_cast<char*>("account"), account.data());
    }
    ~Attributes() { g_hash_table_unref(table); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
};

// The stored secret's bytes as the store hands them out, or nullopt when there is no item.
std::optional<QByteArray> storedBytes(const QString& service, const QString& account)
{
    Attributes attributes(service, account);
    GError* error = nullptr;
    SecretValue* value = secret_password_lookupv_binary_sync(passwordSchema(), attributes.table, nullptr, &error);
    if (error) {
        ADD_FAILURE() << "lookup failed: " << error->message;
        g_error_free(error);
        return std::nullopt;
    }
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar* data = secret_value_get(value, &length);
    QByteArray bytes(data, static_cast<qsizetype>(length));
    secret_value_unref(value);
    return bytes;
}

// How many items carry these attributes, and the label of the first.
int itemCount(const QString& service, const QString& account, QString* label = nullptr)
{
    Attributes attributes(service, account);
    GError* error = nullptr;
    GList* items
        = secret_service_search_sync(nullptr, passwordSchema(), attributes.table, SECRET_SEARCH_ALL, nullptr, &error);
    if (error) {
        ADD_FAILURE() << "search failed: " << error->message;
        g_error_free(error);
        return -1;
    }
    const int count = static_cast<int>(g_list_length(items));
    if (label && items) {
        gchar* text = secret_item_get_label(SECRET_ITEM(items->data));
        *label = QString::fromUtf8(text);
        g_free(text);
    }
    g_list_free_full(items, g_object_unref);
    return count;
}

void storeRawBytes(const QString& service, const QString& account, const QByteArray& bytes)
{
    Attributes attributes(service, account);
    SecretValue* value = secret_value_new(bytes.constData(), bytes.size(), "text/plain");
    GError* error = nullptr;
    secret_password_storev_binary_sync(
        passwordSchema(), attributes.table, SECRET_COLLECTION_DEFAULT, "raw", value, nullptr, &error);
    secret_value_unref(value);
    if (error) {
        ADD_FAILURE() << "raw store failed: " << error->message;
        g_error_free(error);
    }
}

// A private session bus with gnome-keyring's Secret Service on it, for the life of the object.
class PrivateSecretService {
public:
    ~PrivateSecretService() { stop(); }

    // Empty when the service answers, else why it could not be started.
    QString start()
    {
        const QString busProgram = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        const QString keyringProgram = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (busProgram.isEmpty())
            return QStringLiteral("the dbus-daemon program is not installed (package dbus)");
        if (keyringProgram.isEmpty())
            return QStringLiteral("the gnome-keyring-daemon program is not installed (package gnome-keyring)");

        mBus.start(busProgram,
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
        if (!mBus.waitForStarted(10000))
            return QStringLiteral("dbus-daemon did not start: %1").arg(mBus.errorString());
        if (!qvtest::waitUntil([this] { return mBus.canReadLine(); }, std::chrono::seconds(10)))
            return QStringLiteral("dbus-daemon printed no bus address");
        mAddress = QString::fromUtf8(mBus.readLine().trimmed());
        // Before the first bus use in this process, so GLib's shared connection (libsecret's) goes here.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", mAddress.toUtf8().constData(), 1);
        mWatcher = QDBusConnection::connectToBus(mAddress, QString::fromLatin1(kConnectionName));
        if (!mWatcher.isConnected())
            return QStringLiteral("cannot connect to the private bus %1").arg(mAddress);

        // --unlock reads the login keyring's password from standard input and creates that keyring, which then
        // is the default collection; without it, storing would need an interactive prompt.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), mAddress);
        mKeyring.setProcessEnvironment(environment);
        mKeyring.start(keyringProgram,
            { QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets") });
        if (!mKeyring.waitForStarted(10000))
            return QStringLiteral("gnome-keyring-daemon did not start: %1").arg(mKeyring.errorString());
        mKeyring.write("\n");
        mKeyring.closeWriteChannel();

        const bool ready = qvtest::waitUntil([this] { return hasDefaultCollection(); }, std::chrono::seconds(20));
        if (!ready) {
            const QString output = QString::fromUtf8(mKeyring.readAllStandardError()).trimmed();
            return QStringLiteral("gnome-keyring-daemon offered no unlocked default collection (%1)")
                .arg(output.isEmpty() ? QStringLiteral("no output") : output);
        }
        return {};
    }

    void stop()
    {
        // libsecret's shared connection would otherwise end this process when the bus goes away.
        if (!mAddress.isEmpty()) {
            secret_service_disconnect();
            if (GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
                g_dbus_connection_set_exit_on_close(connection, FALSE);
                g_object_unref(connection);
            }
            QDBusConnection::disconnectFromBus(QString::fromLatin1(kConnectionName));
            mAddress.clear();
        }
        end(mKeyring);
        end(mBus);
    }

private:
    bool hasDefaultCollection()
    {
        if (mKeyring.state() == QProcess::NotRunning)
            return false;
        if (!mWatcher.interface()->isServiceRegistered(QString::fromLatin1(kSecretsName)))
            return false;
        QDBusInterface service(QString::fromLatin1(kSecretsName), QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.Secret.Service"), mWatcher);
        const QDBusReply<QDBusObjectPath> alias = service.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
        return alias.isValid() && alias.value().path() != QStringLiteral("/");
    }

    static void end(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QProcess mBus;
    QProcess mKeyring;
    QString mAddress;
    QDBusConnection mWatcher { QString() };
};

} // namespace

TEST(KeychainSecretService, StoresReadsReplacesAndRemovesInTheRealStore)
{
    PrivateSecretService store;
    const QString reason = store.start();
    if (!reason.isEmpty())
        GTEST_SKIP() << "No Secret Service could be started for this test: " << reason.toStdString();

    const QString service = QStringLiteral("Quorvel");
    const QString account = QStringLiteral("Aggregate%1").arg(QCoreApplication::applicationPid());

    // The stored secret is exactly the password's UTF-8 bytes, whatever the text.
    const QString passwords[] = {
        QStringLiteral("plain-0c4e7d"),
        QStringLiteral("  spaces kept  "),
        QString::fromUtf8("p\xc3\xa4sswort \xd0\xba\xd0\xbb\xd1\x8e\xd1\x87 \xf0\x9f\x94\x91"),
        QString(),
    };
    for (const QString& password : passwords) {
        SCOPED_TRACE(password.toStdString());
        ASSERT_EQ(Keychain::setPassword(service, account, password), QString());
        EXPECT_EQ(storedBytes(service, account), password.toUtf8());
        QString error;
        const std::optional<QString> read = Keychain::password(service, account, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, password);
    }

    // Saving again replaced the item each time: still one, labelled with its service and account.
    QString label;
    EXPECT_EQ(itemCount(service, account, &label), 1);
    EXPECT_EQ(label, QStringLiteral("Quorvel: %1").arg(account));
    // Another account of the same service is untouched by this one's changes.
    const QString other = account + QStringLiteral("b");
    ASSERT_EQ(Keychain::setPassword(service, other, QStringLiteral("other-81d2")), QString());

    // Kept in the keyring, encrypted: the password's bytes are in no file of the home folder.
    const QString marker = QStringLiteral("marker-9b17e2c4");
    ASSERT_EQ(Keychain::setPassword(service, account, marker), QString());
    EXPECT_FALSE(keychaintest::someFileHolds(QDir::homePath(), marker.toUtf8()));

    // Removing leaves nothing to read; removing again still succeeds.
    EXPECT_EQ(Keychain::removePassword(service, account), QString());
    EXPECT_EQ(itemCount(service, account), 0);
    QString error = QStringLiteral("stale");
    EXPECT_EQ(Keychain::password(service, account, &error), std::nullopt);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(Keychain::removePassword(service, account), QString());
    EXPECT_EQ(Keychain::password(service, other), QStringLiteral("other-81d2"));

    // A secret that is not UTF-8 (not written by us) is reported, not turned into a garbled password.
    storeRawBytes(service, account, QByteArray("\xff\xfe\x80", 3));
    EXPECT_EQ(Keychain::password(service, account, &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());

    EXPECT_EQ(Keychain::removePassword(service, account), QString());
    EXPECT_EQ(Keychain::removePassword(service, other), QString());
}
