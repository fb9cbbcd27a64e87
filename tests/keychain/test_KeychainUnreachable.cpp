#include "platform/Keychain.h"

#include "keychain/FileScan.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdlib>

// With no session bus to reach, every call fails with a readable error, and the password is not kept anywhere
// else instead (no file fallback).
TEST(KeychainUnreachable, FailsClearlyAndWritesNothing)
{
    // Set before anything in this process touches the bus, so GLib's connection uses it.
    const QString socket = QDir::home().filePath(QStringLiteral("no-bus-here"));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=%1").arg(socket).toUtf8().constData(), 1);

    const QString service = QStringLiteral("Quorvel");
    const QString account = QStringLiteral("Aggregate7");
    const QString password = QStringLiteral("never-on-disk-5f3a91");

    const QString stored = Keychain::setPassword(service, account, password);
    EXPECT_TRUE(stored.contains(QStringLiteral("Secret Service"))) << stored.toStdString();
    EXPECT_FALSE(stored.contains(password));

    QString error;
    EXPECT_EQ(Keychain::password(service, account, &error), std::nullopt);
    EXPECT_TRUE(error.contains(QStringLiteral("Secret Service"))) << error.toStdString();

    const QString removed = Keychain::removePassword(service, account);
    EXPECT_TRUE(removed.contains(QStringLiteral("Secret Service"))) << removed.toStdString();

    EXPECT_FALSE(keychaintest::someFileHolds(QDir::homePath(), password.toUtf8()));
}
