#pragma once

#include "plugins/Albumora/client/AlbumoraEntry.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace albumora {

// The site's feed namespaces: Atom for the feed and its entries, Media RSS for a photo's files, OpenSearch for
// a search's total.
inline const QString kAtomNamespace = QStringLiteral("http://www.w3.org/2005/Atom");
inline const QString kMediaNamespace = QStringLiteral("http://search.yahoo.com/mrss/");
inline const QString kOpenSearchNamespace = QStringLiteral("http://a9.com/-/spec/opensearch/1.1/");

// One answer of the site: an album list, an album's photos or a search page.
class Feed {
public:
    // The entries in document order; an empty list when the feed has none.
    const QList<Entry>& entries() const { return mEntries; }
    // <os:totalResults> of a search; -1 when the feed does not give it.
    int totalResults() const { return mTotalResults; }

    // Reads an Atom feed. Nothing when the body is not one: not well-formed, another root element, or a document
    // type declaration (a feed never needs one, and it is where entity tricks live).
    static std::optional<Feed> fromXml(const QByteArray& body);

private:
    QList<Entry> mEntries;
    int mTotalResults = -1;
};

} // namespace albumora
