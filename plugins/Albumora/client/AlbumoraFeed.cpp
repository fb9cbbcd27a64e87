/*
 * Turns the XML of one answer into a Feed in a single forward pass. fromXml walks the root's
 * children and hands each entry to readEntry, which hands a media group on to readMediaGroup. All
 * of them advance the same reader, so each branch must consume its child element up to the end tag
 * before the loop asks for the next one. The helpers do not check for errors: they stop early, and
 * fromXml discards the whole feed at the end.
 */
#include "plugins/Albumora/client/AlbumoraFeed.h"

#include <QXmlStreamReader>

namespace albumora {

namespace {

// Compares the namespace as well as the local name, so that a media title is not taken for the
// entry's own title.
bool is(const QXmlStreamReader& xml, const QString& ns, QLatin1String name)
{
    return xml.namespaceUri() == ns && xml.name() == name;
}

// A missing, non-numeric, zero or negative value gives 0: "640" is 640, while "-5" and "wide" are
// 0.
int dimension(const QXmlStreamAttributes& attributes, QLatin1String name)
{
    bool ok = false;
    const int value = attributes.value(name).toInt(&ok);
    return ok && value > 0 ? value : 0;
}

// Leaves the reader on the element's end tag, so callers must not skip the element afterwards.
// Text inside nested elements is left out.
QString text(QXmlStreamReader& xml)
{
    return xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
}

MediaGroup readMediaGroup(QXmlStreamReader& xml)
{
    MediaGroup group;
    while (xml.readNextStartElement()) {
        const QXmlStreamAttributes attributes = xml.attributes();
        if (is(xml, kMediaNamespace, QLatin1String("content"))) {
            group.contents.append(MediaContent { attributes.value(QLatin1String("url")).toString(),
                attributes.value(QLatin1String("type")).toString(), dimension(attributes, QLatin1String("width")),
                dimension(attributes, QLatin1String("height")) });
            xml.skipCurrentElement();
        } else if (is(xml, kMediaNamespace, QLatin1String("thumbnail"))) {
            group.thumbnails.append(MediaThumbnail { attributes.value(QLatin1String("url")).toString(),
                dimension(attributes, QLatin1String("width")), dimension(attributes, QLatin1String("height")) });
            xml.skipCurrentElement();
        } else if (is(xml, kMediaNamespace, QLatin1String("keywords"))) {
            // "sky, ,sea" gives "sky" and "sea".
            const QStringList words = text(xml).split(QLatin1Char(','));
            for (const QString& word : words) {
                const QString trimmed = word.trimmed();
                if (!trimmed.isEmpty())
                    group.keywords.append(trimmed);
            }
        } else if (is(xml, kMediaNamespace, QLatin1String("title"))) {
            group.title = text(xml);
        } else {
            // Without this skip, the loop would descend into the unknown element and take its
            // children for members of the group.
            xml.skipCurrentElement();
        }
    }
    return group;
}

Entry readEntry(QXmlStreamReader& xml)
{
    Entry entry;
    while (xml.readNextStartElement()) {
        if (is(xml, kFeedNamespace, QLatin1String("id"))) {
            entry.id = text(xml);
        } else if (is(xml, kFeedNamespace, QLatin1String("title"))) {
            entry.title = text(xml);
        } else if (is(xml, kFeedNamespace, QLatin1String("published"))) {
            entry.published = QDateTime::fromString(text(xml), Qt::ISODateWithMs);
        } else if (is(xml, kFeedNamespace, QLatin1String("summary"))) {
            // Assigned even when the element is empty, which is what sets an empty summary apart
            // from an absent one. Unlike the other texts it keeps its surrounding white space.
            entry.summary = xml.readElementText(QXmlStreamReader::SkipChildElements);
        } else if (is(xml, kFeedNamespace, QLatin1String("link"))) {
            const QXmlStreamAttributes attributes = xml.attributes();
            entry.links.append(Link { attributes.value(QLatin1String("rel")).toString(),
                attributes.value(QLatin1String("type")).toString(),
                attributes.value(QLatin1String("href")).toString() });
            xml.skipCurrentElement();
        } else if (is(xml, kMediaNamespace, QLatin1String("group"))) {
            entry.mediaGroup = readMediaGroup(xml);
        } else {
            xml.skipCurrentElement();
        }
    }
    return entry;
}

} // namespace

std::optional<Feed> Feed::fromXml(const QByteArray& body)
{
    QXmlStreamReader xml(body);
    Feed feed;
    bool rootSeen = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // A document type declaration stands before the root element, so such a body is refused
        // before any entry is read.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return std::nullopt;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (rootSeen || !is(xml, kFeedNamespace, QLatin1String("feed")))
            return std::nullopt;
        rootSeen = true;
        while (xml.readNextStartElement()) {
            if (is(xml, kFeedNamespace, QLatin1String("entry"))) {
                feed.mEntries.append(readEntry(xml));
            } else if (is(xml, kSearchNamespace, QLatin1String("totalResults"))) {
                bool ok = false;
                const int total = text(xml).toInt(&ok);
                // A total of 0 is kept as a real answer; text that is not a number, or a negative
                // one, counts as not given.
                feed.mTotalResults = ok && total >= 0 ? total : -1;
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    // A body cut off in the middle may already have filled some entries. The error check drops
    // them all, so callers get a complete feed or nothing.
    if (xml.hasError() || !rootSeen)
        return std::nullopt;
    return feed;
}

} // namespace albumora
