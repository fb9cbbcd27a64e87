#include "app/Middleware/QVAppInfo.h"

#include "platform/Localization.h"
#include "platform/TextValue.h"

#include <QStringList>

#include <algorithm>

QVAppInfo::QVAppInfo(QVariantMap infoDictionary)
    : mInfoDictionary(std::move(infoDictionary))
{
}

QString QVAppInfo::appVersion() const
{
    return mInfoDictionary.value(QStringLiteral("CFBundleShortVersionString")).toString();
}

QVAppInfo::VersionCheck QVAppInfo::verifyVersion(const QString& name, const QString& version, bool installed)
{
    if (name.isEmpty() || !installed)
        return kNotFound;
    int parts = 0;
    long long threshold = 0;
    if (name == Localization::string(QStringLiteral("iPhoto"))) {
        parts = 3;
        threshold = 601;
    } else if (name == Localization::string(QStringLiteral("iTunes"))
        || name == Localization::string(QStringLiteral("QuickTime Player"))) {
        parts = 2;
        threshold = 72;
    }
    QStringList components = version.split(QLatin1Char('.'));
    while (components.size() < parts)
        components.append(QStringLiteral("0"));
    const QString joined = components.mid(0, std::max(parts, 1)).join(QString());
    return TextValue::intValue(joined) < threshold ? kTooOld : kNewEnough;
}
