#pragma once

#include <QString>
#include <QVariantMap>

// The version of another application the item commands hand files to, read from its information list, and
// whether that version is new enough.
class QVAppInfo {
public:
    explicit QVAppInfo(QVariantMap infoDictionary);

    // The list's "CFBundleShortVersionString" as text; empty without one.
    QString appVersion() const;

    enum VersionCheck { kNewEnough = 0, kTooOld = 1, kNotFound = 2 };
    // The version check of the named application, given its version (empty: not installed): the first
    // `parts` components (padded with "0") joined without separator, read as a number by its leading digits,
    // compared with the application's minimum. Unknown names have no minimum.
    static VersionCheck verifyVersion(const QString& name, const QString& version, bool installed);

private:
    QVariantMap mInfoDictionary;
};
