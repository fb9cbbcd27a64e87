#pragma once

#include <QString>

// The rules for a pasted video link, read from the support list "PluginSupport/QVVeltrioURLStrip.plist" on every
// use: which links are accepted ("ItemValidateKey": the link contains one of them), where the video's identifier
// begins ("siteId") and what is cut away around it ("ItemArrayKey").
//
// A pasted link is outside input that ends up in a request to the site, so beyond the list's rules a link must be
// a web address (http or https) of the lookup's own site, of bounded length, and the identifier cut out of it may
// hold only the characters identifiers are made of.
class QVVeltrioURLStrip {
public:
    inline static const QString kValidateKey = QStringLiteral("ItemValidateKey");
    inline static const QString kSiteIdKey = QStringLiteral("siteId");
    inline static const QString kCutKey = QStringLiteral("ItemArrayKey");
    static constexpr int kMaxLinkLength = 2048;
    static constexpr int kMaxVideoIDLength = 128;

    // The list shipped with the program, in the built-in plug-ins folder.
    static QString defaultPath();

    // siteHost: the host of the site whose videos are looked up ("www.veltrio.com"); its subdomains count too.
    QVVeltrioURLStrip(QString path, const QString& siteHost);

    // isPreviewURLValid: whether the link may be submitted.
    bool isPreviewURLValid(const QString& link) const;
    // getVeltrioIDfromPreviewURL: the video's identifier, trimmed; empty when the link holds no marker or what
    // is left is not an identifier.
    QString getVeltrioIDfromPreviewURL(const QString& link) const;

    static bool isVideoID(const QString& text);
    // A site's host without its "www." ("www.veltrio.com" is "veltrio.com"), lower case.
    static QString siteDomain(const QString& siteHost);

private:
    bool isOnSite(const QString& link) const;

    const QString mPath;
    const QString mSiteDomain; // the site's host without "www."
};
