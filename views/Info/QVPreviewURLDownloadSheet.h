#pragma once

#include "core/QVDynamicItemGenerator.h"
#include "platform/NotificationCenter.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The sheet that downloads one video from a link the user pasted: the link is checked against the support list
// as it is typed (Download is enabled only for an accepted link while the network is reachable, and the sheet says
// why while it is not), the video's
// identifier is cut out of it, and the single-video lookup fetches and downloads the video. A video the library
// already holds downloaded or downloading is refused with an alert. Main thread only.
class QVPreviewURLDownloadSheet : public QObject {
    Q_OBJECT

public:
    using ItemFinder = QVDynamicItemGenerator::ItemFinder;
    inline static const QString kVideoFeedPath = QStringLiteral("/feeds/api/videos/");

    // lookup: the single-video lookup (its site is the one whose links are accepted); finder: the library's
    // item with an identifier and item type, or nullptr.
    QVPreviewURLDownloadSheet(
        std::shared_ptr<QVDynamicItemGenerator> lookup, ItemFinder finder, QObject* parent = nullptr);
    ~QVPreviewURLDownloadSheet() override;
    QVPreviewURLDownloadSheet(const QVPreviewURLDownloadSheet&) = delete;
    QVPreviewURLDownloadSheet& operator=(const QVPreviewURLDownloadSheet&) = delete;

    // The support list read on every use; the one in the built-in plug-ins folder unless set.
    void setSupportListPath(const QString& path) { mSupportListPath = path; }

    // downloadMediaItemFromPreviewURL: opens the sheet on the window, empty, with Download disabled.
    void downloadMediaItemFromPreviewURL(QWidget* mainWindow);
    void previewURLDownloadAction();
    void previewURLCancelAction();
    // The link field changed: Download follows the link's validity (and the network).
    void controlTextDidChange();
    // The network became reachable (true) or not, while the sheet is open.
    void validatePreviewURLDownload(bool reachable);
    // Why the link cannot be downloaded now; empty when it can (or nothing was typed yet and the network is there).
    QString refusalReason(const QString& link) const;

    bool isPreviewURLValid(const QString& link) const;
    QString getVeltrioIDfromPreviewURL(const QString& link) const;
    // The identifier of the library's item for a video: its address in the site's video feed.
    QString feedItemKey(const QString& videoID) const;

    // Whether the menu command may run: the main window is key, the network reachable, no link download under way
    // and the sheet not already open.
    bool validateMenuItem(bool mainWindowIsKey, bool networkReachable) const;

    bool isSheetOpen() const;
    QDialog* sheet() const { return mPreviewURLDownloadWindow; }
    QLineEdit* linkField() const { return mPreviewURLField; }
    QPushButton* downloadButton() const { return mPreviewURLDownloadButton; }
    QPushButton* cancelButton() const { return mCancelButton; }
    QLabel* reasonLabel() const { return mReasonLabel; }

private:
    void buildSheet(QWidget* mainWindow);
    void closeSheet();
    void refuse(const QString& titleKey, const QString& messageKey);
    void showInvalidLink(const QString& link);
    void showReason(const QString& reason);

    std::shared_ptr<QVDynamicItemGenerator> mLookup;
    ItemFinder mItemFinder;
    QString mSupportListPath;
    QPointer<QWidget> mMainWindow;
    QPointer<QDialog> mPreviewURLDownloadWindow;
    QLineEdit* mPreviewURLField = nullptr;
    QPushButton* mPreviewURLDownloadButton = nullptr;
    QPushButton* mCancelButton = nullptr;
    QLabel* mReasonLabel = nullptr;
    NotificationCenter::Token mNetworkObserver = 0;
    bool mNetworkReachable = true;
};
