#pragma once

#include "plugins/Albumora/client/AlbumoraEntry.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace albumora {

// The site's feed namespaces: one for the feed and its entries, one for a photo's files (its media group), one
// for a search's total.
inline const QString kFeedNamespace = QStringLiteral("urn:sim:albumora");
inline const QString kMediaNamespace = QStringLiteral("urn:sim:media");
inline const QString kSearchNamespace = QStringLiteral("urn:sim:search");

// One answer of the site: an album list, an album's photos or a search page.
class Feed {
public:
    // The entries in document order; an empty list when the feed has none.
    const QList<Entry>& entries() const { return mEntries; }
    // <os:totalResults> of a search; -1 when the feed does not give it.
    int totalResults() const { return mTotalResults; }

    // Reads a feed of the site. Nothing when the body is not one: not well-formed, another root element, or a document
    // type declaration (a feed never needs one, and it is where entity tricks live).
    static std::optional<Feed> fromXml(const QByteArray& body);

private:
    QList<Entry> mEntries;
    int mTotalResults = -1;
};

} // namespace albumora
