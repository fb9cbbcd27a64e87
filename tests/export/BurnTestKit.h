#pragma once

#include "core/QVMediaItem.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

// Item files of chosen sizes in a private folder, and items that point at them.
class ItemFiles {
public:
    // An item whose file holds `size` bytes (a recognisable pattern).
    std::shared_ptr<QVMediaItem> itemWithFile(const QString& name, std::uint64_t size);
    // An item whose file does not exist.
    std::shared_ptr<QVMediaItem> itemWithoutFile(const QString& name);
    QString path() const { return mDir.path(); }

private:
    QTemporaryDir mDir;
};
