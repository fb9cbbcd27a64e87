/*
 * Makes real files for burn tests, since what fits on a disc depends on file sizes, and media
 * items whose ID is the file name.
 */
#include "export/BurnTestKit.h"

#include <QFile>

std::shared_ptr<QVMediaItem> ItemFiles::itemWithFile(const QString& name, std::uint64_t size)
{
    const QString filePath = mDir.filePath(name);
    QFile file(filePath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QByteArray chunk(64 * 1024, '\0');
        for (qsizetype i = 0; i < chunk.size(); ++i)
            chunk[i] = static_cast<char>('a' + i % 26);
        std::uint64_t left = size;
        // Whole 64 KiB chunks go out first and then the rest, so a size of 100000 is written as
        // 65536 and 34464 bytes. Size 0 skips the loop and leaves an empty file.
        while (left > 0) {
            const auto n = static_cast<qsizetype>(std::min<std::uint64_t>(left, chunk.size()));
            file.write(chunk.constData(), n);
            left -= static_cast<std::uint64_t>(n);
        }
    }
    auto item = std::make_shared<QVMediaItem>();
    item->setItemID(name);
    item->setTitle(name);
    item->setFilePath(filePath);
    item->setState(QVMediaItem::kDownloaded);
    return item;
}

std::shared_ptr<QVMediaItem> ItemFiles::itemWithoutFile(const QString& name)
{
    auto item = std::make_shared<QVMediaItem>();
    item->setItemID(name);
    item->setFilePath(mDir.filePath(name));
    return item;
}
