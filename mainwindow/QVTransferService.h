#pragma once

#include <QList>
#include <QString>

#include <memory>

class QVMediaItem;

// What the main window asks of the transfer of downloaded items to the photo or music library programs.
// Main thread only.
class QVTransferService {
public:
    // Transfer types: the music library (videos) or the photo library (photos).
    static constexpr int kToMusicLibrary = 0;
    static constexpr int kToPhotoLibrary = 1;
    // Answers of verifyVersionOfApp.
    static constexpr int kAppUsable = 0;

    virtual ~QVTransferService() = default;
    // 0 when the program named (a localised name) is there and new enough, 1 when too old, 2 when missing.
    virtual int verifyVersionOfApp(const QString& applicationName) = 0;
    virtual void tranferMedias(
        const QList<std::shared_ptr<QVMediaItem>>& items, int transferType, const QString& collectionName)
        = 0;
};
