#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace albumora {

// One <link> of an entry, in document order.
struct Link {
    QString rel;
    QString type;
    QString href;
};

// One <media:content>: a file of the photo.
struct MediaContent {
    QString url;
    QString mimeType;
    int width = 0; // 0 when the feed gives none
    int height = 0;
};

// One <media:thumbnail>, in document order (the site lists the smallest first).
struct MediaThumbnail {
    QString url;
    int width = 0;
    int height = 0;
};

// The <media:group> of a photo entry.
struct MediaGroup {
    QList<MediaContent> contents;
    QStringList keywords; // <media:keywords>, split at "," and trimmed, empty ones dropped
    QString title; // <media:title>
    QList<MediaThumbnail> thumbnails;
};

// One <entry> of a feed. An album list holds album entries (whose photo feed is photoFeedUrl()); a photo feed
// or a search holds photo entries (published date, links, summary, media group). Both are the same element,
// so one type serves both roles.
class Entry {
public:
    QString id;
    QString title;
    QList<Link> links;
    QDateTime published; // invalid when the entry has none or it does not parse
    std::optional<QString> summary; // absent and empty are told apart
    MediaGroup mediaGroup;

    // Album role: the address of the album's photo feed, the href of the link whose rel is "feed"; empty when
    // there is none.
    QString photoFeedUrl() const;

    // Photo role: the publication date as "yyyy-MM-dd HH:mm:ss +0000" (UTC); empty when there is none.
    QString publishedText() const;
};

} // namespace albumora
