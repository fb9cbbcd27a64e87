#pragma once

#include <QString>
#include <QUrl>

namespace albumora {

// Feed addresses of the site. `feedBase` is the site's feed server, "scheme://host[:port][/prefix]" without a
// trailing "/". Every part that comes from outside (a user name, a search text) is encoded here, exactly once:
// the answers are complete, encoded addresses that callers must not escape again.
namespace Query {

// The feed of a user's albums: <feedBase>/feeds/users/<user>/albums. The user identifier is one path segment
// whatever it holds ("ann@example.org" -> "ann%40example.org"; "/", "?", "#" and ".." cannot change the path).
// Invalid when the base is not an http(s) address or the user identifier is empty or only dots.
QUrl albumListFeedUrl(const QString& feedBase, const QString& userId);

// A photo search page: <feedBase>/feeds/photos?q=<text>&count=<count>&start=<startIndex>. The text is the
// caller's folded search text ("+" between words); everything in it but "+" and unreserved characters is
// percent-encoded as UTF-8, so it stays one query value. The start index is 1-based.
QUrl photoSearchFeedUrl(const QString& feedBase, const QString& foldedText, int count, int startIndex);

} // namespace Query

} // namespace albumora
