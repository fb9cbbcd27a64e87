#pragma once

#include "export/QVBurnBackend.h"
#include "export/QVBurnNotifications.h"
#include "export/QVFileInfo.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class QAbstractButton;
class QLabel;
class QVMediaItem;
struct QVNotification;

// Writes the files of the burn collection to a blank rewritable disc. It follows the drive's state, keeps one
// status line in the burn strip, enables the strip's Burn button only when the disc is ready and the files fit,
// writes every existing item file into one folder at the root of a data disc, names the file being written,
// and announces the start (kBurningDidStart) and the end (kBurningDidEnd) of a burn. The content pane binds
// the strip's controls, burns, cancels and ejects; the registry tells it when items leave the burn collection.
// Main thread only.
class QVBurnController : public QObject {
    Q_OBJECT

public:
    using ItemPtr = std::shared_ptr<QVMediaItem>;

    // The shared controller, made on first use over the program's drives; it lives as long as the program.
    static QVBurnController* sharedBurnController();

    // A controller over the given drives and burner (tests pass a fake or an image file).
    explicit QVBurnController(std::unique_ptr<QVBurnBackend> backend, QObject* parent = nullptr);
    ~QVBurnController() override;

    // ---- the burn strip ----
    void setToBurnitem(int count);
    void setCancelButton(QAbstractButton* button);
    // Also enables the button exactly when a blank rewritable disc is ready. When a burn ends the button is
    // retitled "OK_Button_Title" and its "tag" property set to 1: the strip then closes with it.
    void setBurnButton(QAbstractButton* button);
    void setStatusField(QLabel* field);
    // No items: the strip is disabled ("NoData"); none whose file exists: "NotAvilable"; else that mark goes.
    void checkForNoItemAndnotAvailable(const QList<ItemPtr>& items);
    // Sizes the existing files and burns them when the disc is ready and they fit.
    void burnCDForItems(const QList<ItemPtr>& items);
    bool getBurning() const { return mBurning; }
    QString burnStatus() const { return mBurnStatus; }
    // The question the strip's cancel button asks: "StopBurn" while burning, else "CancelBurn" (localised).
    QString getBurningStatus() const;
    // Drops the list of files to burn; a running burn is stopped and ends as failed ("cancelled").
    void cancelBurn();
    void ejectCD();
    void putSheetForBurnCollectionCancel();
    bool validateMenuItem() const;
    void disableBurnCollection();
    void setNotAvailable();
    void validateCancelButton();
    void burningCarried();
    void removeDRDeviceStatusChangedNotification();

    // ---- state, for the strip and for tests ----
    bool isReadyToBurn() const { return mReadyToburning; }
    bool isSizeExceeded() const { return mSizExceed; }
    bool isZeroByte() const { return mZeroByte; }
    std::uint64_t burnSize() const { return mBurnSize; }
    std::uint64_t discFreeBytes() const { return mCDSize; }
    QVBurnDevice device() const { return mDeviceBurn; }
    QList<QVFileInfo> fileInfoList() const { return mFileInfoArray; }
    // The drives and the burner behind the controller (a machine without a drive can be given an image file).
    QVBurnBackend* backend() const { return mBackend.get(); }

Q_SIGNALS:
    // The status line's text changed (also sent before a status field is bound).
    void statusTextChanged(const QString& text);

public:
    // The error text a stopped burn ends with.
    inline static const QString kCancelledError = kBurnCancelledError;

private:
    void devieCouldBeTarget(const QVBurnDevice& device);
    void deviceStateChanged(const QVBurnDevice& device, const QVBurnMediaStatus& status);
    void doBurn();
    void burnNotification(const QVBurnProgress& progress);
    void percentToByte(double percent, QVBurnProgress::State state);
    void completedBurn(const QString& errorText);
    void emptyBurnCollection(const QVNotification& notification);
    // Shows the localised text of key in the status line and keeps it as the last status.
    void showStatus(const QString& key);
    void showText(const QString& text);
    void setBurnButtonEnabled(bool enabled);

    std::unique_ptr<QVBurnBackend> mBackend;
    bool mReadyToburning = false;
    bool mBurning = false;
    bool mMenuItem = false;
    bool mBurnCollection = false; // the drive's status changes are followed
    bool mSizExceed = false;
    bool mZeroByte = false;
    QString mBurnStatus;
    QVBurnDevice mDeviceBurn;
    QList<QVFileInfo> mFileInfoArray;
    std::uint64_t mBurnSize = 0;
    std::uint64_t mTotalBurnt = 0;
    std::uint64_t mCDSize = 0;
    int mBurnItems = 0;
    QPointer<QLabel> mStatusField;
    QPointer<QAbstractButton> mCancelButton;
    QPointer<QAbstractButton> mBurnBttn;
};
