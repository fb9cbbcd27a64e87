#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <mutex>

class QSettings;

// The application's preferences over QSettings, with a registered-defaults layer underneath:
// value() answers a volatile value, else the stored value, else the registered default, else an invalid QVariant.
// Safe to use from any thread. Stored in INI format; values keep their types (texts, numbers, booleans, dates,
// data, nested maps and lists) across a save and a load.
class UserDefaults {
public:
    static UserDefaults& standardUserDefaults();

    void registerDefaults(const QVariantMap& defaults);
    // Values for this run only (the program's command line or environment): they come before the stored values
    // and are never written.
    void setVolatileValues(const QVariantMap& values);
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const; // stored or registered
    void setValue(const QString& key, const QVariant& value);
    void removeValue(const QString& key);
    void synchronize();

    // Typed helpers (the registered default or the given fallback when missing).
    QString stringValue(const QString& key, const QString& fallback = {}) const;
    long long integerValue(const QString& key, long long fallback = 0) const;
    double doubleValue(const QString& key, double fallback = 0.0) const;
    bool boolValue(const QString& key, bool fallback = false) const;

    // The settings file.
    QString storagePath() const;

    // Tests point the store at their own file; an empty path goes back to the user's settings file.
    void setStoragePathForTesting(const QString& iniPath);

private:
    UserDefaults();
    ~UserDefaults();
    QString settingsPathLocked() const; // call with mLock held
    QSettings& readerLocked() const; // call with mLock held
    mutable std::mutex mLock; // guards everything below
    QVariantMap mRegistered;
    QVariantMap mVolatile;
    QString mPath; // the settings file (INI format)
    // Reads go through one QSettings kept for the file (making one costs more than the read); it takes in
    // what others wrote to the file before every read. Writes make their own.
    mutable std::unique_ptr<QSettings> mReader;
    mutable QString mReaderPath;
};
