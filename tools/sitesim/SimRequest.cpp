#include "tools/sitesim/SimRequest.h"

namespace qvsim {

QByteArray Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool Request::hasHeader(const QByteArray& name) const
{
    for (const auto& item : headers) {
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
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
