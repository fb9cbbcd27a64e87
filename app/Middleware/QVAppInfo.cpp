/*
 * Looks up one text entry in a property map taken over at construction.
 */
#include "app/Middleware/QVAppInfo.h"

#include <utility>

QVAppInfo::QVAppInfo(QVariantMap infoDictionary)
    : mInfoDictionary(std::move(infoDictionary))
{
}

QString QVAppInfo::appVersion() const
{
    return mInfoDictionary.value(QStringLiteral("CFBundleShortVersionString")).toString();
}
