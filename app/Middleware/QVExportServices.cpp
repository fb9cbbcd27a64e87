/*
 * Plugs the disc burner and the library transfer into the main window through two adapter classes
 * that mainly forward calls. The constructor makes the adapters on first use and hands them as
 * pointers to the burn strip, the item commands and the source-list commands. From then on control
 * runs from those parts through an adapter to the shared burner or transferer. Transferring a
 * whole collection takes one step more: a handler set here first picks the items that have been
 * downloaded.
 */
#include "app/Middleware/QVExportServices.h"

#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"
#include "export/QVTranferFiles.h"
#include "mainwindow/QVBurnController.h"
#include "mainwindow/QVBurnService.h"
#include "mainwindow/QVBurnStrip.h"
#include "mainwindow/QVContentItemCommands.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVMainWindow.h"
#include "mainwindow/QVOutlineCommands.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVTransferService.h"
#include "platform/Localization.h"

#include <QDir>
#include <QFileInfo>

class QVExportServices::BurnService : public QVBurnService {
public:
    explicit BurnService(QVBurnController& controller)
        : mController(controller)
    {
    }
    bool getBurning() const override { return mController.getBurning(); }
    void putSheetForBurnCollectionCancel() override { mController.putSheetForBurnCollectionCancel(); }
    void setToBurnitem(int count) override { mController.setToBurnitem(count); }
    void setCancelButton(QAbstractButton* button) override { mController.setCancelButton(button); }
    void setBurnButton(QAbstractButton* button) override { mController.setBurnButton(button); }
    void setStatusField(QLabel* field) override { mController.setStatusField(field); }
    void checkForNoItemAndnotAvailable(const Items& items) override
    {
        mController.checkForNoItemAndnotAvailable(items);
    }
    void burnCDForItems(const Items& items) override { mController.burnCDForItems(items); }
    void ejectCD() override { mController.ejectCD(); }
    // Derived from the device's validity rather than forwarded: an invalid device means no drive.
    bool hasDrive() const override { return mController.device().isValid(); }
    QString getBurningStatus() const override { return mController.getBurningStatus(); }
    void cancelBurn() override { mController.cancelBurn(); }

private:
    QVBurnController& mController;
};

class QVExportServices::TransferService : public QVTransferService {
public:
    explicit TransferService(QVTranferFiles& transferer)
        : mTransferer(transferer)
    {
    }
    // The library programs are folders here: usable when the library folder is there or can be made (a missing
    // Videos or Pictures folder is made with it at the first copy).
    int verifyVersionOfApp(const QString& applicationName) override
    {
        // The name is compared in its localized form, so the caller must pass the localized one
        // too; a name that does not match is taken to mean the video library.
        const bool photos = applicationName == Localization::string(QStringLiteral("iPhoto"));
        const QString folder = photos ? QVTranferFiles::photoLibraryFolder() : QVTranferFiles::videoLibraryFolder();
        if (folder.isEmpty())
            return kNotFound;
        // Climbs from the library folder to its nearest existing ancestor, since the missing
        // folders would be made there. With only /data present for /data/Videos/Library, it tests
        // Library and Videos, then stops at /data. Cleaning the path drops a trailing slash, which
        // would make the first step up stay at the same folder.
        QFileInfo existing(QDir::cleanPath(folder));
        while (!existing.exists() && !existing.isRoot() && existing.absolutePath() != existing.absoluteFilePath())
            existing = QFileInfo(existing.absolutePath());
        // A plain file in the way stops the climb too, as it exists, and isDir() then turns it
        // down.
        return existing.isDir() && existing.isWritable() ? kAppUsable : kNotFound;
    }
    void tranferMedias(
        const QList<std::shared_ptr<QVMediaItem>>& items, int transferType, const QString& collectionName) override
    {
        mTransferer.tranferMedias(items, transferType, collectionName);
    }

private:
    // Stands for both an empty folder path and a place that cannot be written, so callers cannot
    // tell the two apart.
    static constexpr int kNotFound = 2;
    QVTranferFiles& mTransferer;
};

QVExportServices::QVExportServices(QVMainWindow& window, std::function<void()> leaveFullScreen)
    : QObject(&window)
{
    // Both wrap the program's one burner and one transferer, which live as long as the program; like them they
    // are never destroyed, so no static destructor meets them.
    static BurnService* const burnService = new BurnService(*QVBurnController::sharedBurnController());
    static TransferService* const transferService = new TransferService(*QVTranferFiles::transferer());
    mBurnService = burnService;
    mTransferService = transferService;
    QVTranferFiles::transferer()->setWindow(&window);
    QVContentPaneController* pane = window.contentPaneController();
    pane->burnStrip().setBurnService(mBurnService);
    pane->itemCommands().setTransferService(mTransferService);
    pane->setLeaveFullScreenHook(std::move(leaveFullScreen));
    QVOutlineCommands* commands = window.outlineViewController()->commands();
    commands->setBurnService(mBurnService);
    // Copied to a local so that the handler captures the adapter's pointer and not this object,
    // which goes with the window.
    TransferService* transfer = mTransferService;
    commands->setTransferHandler([transfer](const std::shared_ptr<QVAggregate>& collection) {
        if (!collection)
            return;
        // Null entries and items in other states are left out: a collection of five with two
        // downloaded and one viewed sends three. If none is left, the transferer is not called.
        QList<std::shared_ptr<QVMediaItem>> downloaded;
        for (const std::shared_ptr<QVMediaItem>& item : collection->items()) {
            if (item && (item->state() == QVMediaItem::kDownloaded || item->state() == QVMediaItem::kViewed))
                downloaded.append(item);
        }
        if (!downloaded.isEmpty())
            transfer->tranferMedias(downloaded,
                QVContentItemCommands::transferTypeForCategory(collection->aggregateCategoryType()),
                collection->aggregateName());
    });
}

QVExportServices::~QVExportServices() = default;
