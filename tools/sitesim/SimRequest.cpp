/*
 * Searches the header and query lists from the front, so a duplicate further back is not seen.
 * Header names match in any case, query keys only exactly. The value lookups answer the same for
 * an empty value and an absent one; a caller that must tell them apart asks containsHeader,
 * hasHeader or hasQueryItem.
 */
#include "tools/sitesim/SimRequest.h"

namespace qvsim {

QByteArray headerValue(const HeaderList& headers, const QByteArray& name)
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool containsHeader(const HeaderList& headers, const QByteArray& name)
{
    for (const auto& item : headers) {
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray Request::header(const QByteArray& name) const
{
    return headerValue(headers, name);
}

bool Request::hasHeader(const QByteArray& name) const
{
    return containsHeader(headers, name);
}

QString Request::queryValue(const QString& key) const
{
    for (const auto& [k, value] : query) {
        if (k == key)
            return value;
    }
    return {};
}

bool Request::hasQueryItem(const QString& key) const
{
    for (const auto& item : query) {
        if (item.first == key)
            return true;
    }
    return false;
}

} // namespace qvsim
