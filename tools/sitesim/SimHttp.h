#pragma once

#include <QByteArray>
#include <QDateTime>

#include <optional>

namespace qvsim::http {

// "Tue, 05 Feb 2008 10:20:30 GMT", always in English and UTC.
QByteArray formatDate(const QDateTime& time);
// Reads the date form above (and the mail form with a numeric zone); invalid when neither fits.
QDateTime parseDate(const QByteArray& text);

struct ByteRange {
    qint64 first = 0;
    qint64 length = 0;
};

enum class RangeResult { None, Satisfiable, Unsatisfiable };

// One "bytes=" range against a resource of `total` bytes: "N-", "N-M", "-S". Syntax we do not serve
// (several ranges, other units, garbage) is None, so the whole resource is sent as the standard allows.
RangeResult parseRange(const QByteArray& header, qint64 total, ByteRange* range);

// Whether an If-None-Match list names this entity tag ("*" names any); weak comparison.
bool etagListMatches(const QByteArray& list, const QByteArray& etag);

} // namespace qvsim::http
