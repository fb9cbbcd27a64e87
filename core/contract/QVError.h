#pragma once

#include <QString>
#include <QVariantMap>

// An error crossing between plug-ins and the application: a domain, a code and a localized description.
// Callers decide what to do by comparing localizedDescription() with the contract's texts.
class QVError {
public:
    QVError() = default;
    QVError(QString domain, int code, QString description, QVariantMap userInfo = {})
        : mDomain(std::move(domain))
        , mCode(code)
        , mDescription(std::move(description))
        , mUserInfo(std::move(userInfo))
    {
    }

    // An error a plug-in makes itself: code -1, the same fixed text as domain and description.
    static QVError pluginError(const QString& text) { return QVError(text, -1, text); }

    const QString& domain() const { return mDomain; }
    int code() const { return mCode; }
    const QString& localizedDescription() const { return mDescription; }
    const QVariantMap& userInfo() const { return mUserInfo; }

    bool isNull() const { return mDomain.isEmpty() && mDescription.isEmpty() && mCode == 0; }
    bool hasDescription(const QString& text) const { return mDescription == text; }

    friend bool operator==(const QVError& a, const QVError& b)
    {
        return a.mDomain == b.mDomain && a.mCode == b.mCode && a.mDescription == b.mDescription;
    }

private:
    QString mDomain;
    int mCode = 0;
    QString mDescription;
    QVariantMap mUserInfo;
};
