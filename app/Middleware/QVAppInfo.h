#pragma once

#include <QString>
#include <QVariantMap>

// The version of another application the item commands hand files to, read from its information list.
class QVAppInfo {
public:
    explicit QVAppInfo(QVariantMap infoDictionary);

    // The list's "CFBundleShortVersionString" as text; empty without one.
    QString appVersion() const;

private:
    QVariantMap mInfoDictionary;
};
