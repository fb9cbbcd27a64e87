#include "app/Middleware/QVSmartFolderServices.h"

#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"
#include "core/QVSmartAggregate.h"
#include "export/QVTranferFiles.h"
#include "mainwindow/QVContentItemCommands.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVMainWindow.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "slideshow/QVSlideshowHandler.h"

namespace {

// So many titles are named in the message; the rest are counted.
constexpr int kNamedTitles = 10;

QWidget* shownWindow(QVMainWindow* window)
{
    return window && window->isVisible() ? window : nullptr;
}

void tell(QVMainWindow* window, const QString& titleKey, const QString& message)
{
    Alert alert = Alert::fromKeys(titleKey, QString(), { QStringLiteral("OK") });
    alert.key = titleKey;
    alert.message = message;
    // On the window even while it is hidden: the alert then comes over the window when the window comes.
    AlertPresenter::shared().showAlert(alert, window, {});
}

} // namespace

class QVSmartFolderServices::FollowUps : public QVSmartAggregate::FollowUps {
public:
    explicit FollowUps(QVMainWindow& window)
        : mWindow(&window)
    {
    }

    void messageFromSmartFolder(const QList<QVMediaItemPtr>& items) override
    {
        if (mWindow)
            mWindow->contentPaneController()->itemCommands().slideshowEditor().messageFromSmartFolder(items);
    }

    void tranferMediasOfTypeFromCollection(
        const QList<QVMediaItemPtr>& items, int type, const QString& collectionName) override
    {
        QVTranferFiles* transferer = QVTranferFiles::transferer();
        transferer->setWindow(shownWindow(mWindow));
        // One transfer runs at a time: the folder's files are not lost, but the person must know they did not go.
        if (!transferer->tranferMedias(items, type, collectionName))
            tell(mWindow, QStringLiteral("Smart_Folder_Transfer_Busy_Title"),
                Localization::string(QStringLiteral("Smart_Folder_Transfer_Busy_Msg")).arg(collectionName));
    }

private:
    QPointer<QVMainWindow> mWindow;
};

QVSmartFolderServices::QVSmartFolderServices(QVMainWindow& window)
    : QObject(&window)
    , mWindow(&window)
    , mFollowUps(std::make_shared<FollowUps>(window))
{
    QVSmartAggregate::setFollowUps(mFollowUps);
    NotificationCenter::defaultCenter().addObserver(
        kQVSmartFolderDownloadCompletedNotification, {},
        [this](const QVNotification& notification) { runCompleted(notification); }, this);
}

QVSmartFolderServices::~QVSmartFolderServices()
{
    if (QVSmartAggregate::followUps() == mFollowUps)
        QVSmartAggregate::setFollowUps(nullptr);
}

void QVSmartFolderServices::runCompleted(const QVNotification& notification)
{
    const auto folder = notification.object.value<std::shared_ptr<QVAggregate>>();
    if (!folder)
        return;
    // A download that failed leaves its item not downloaded; the run still ends, so this is where it shows.
    QStringList missed;
    for (const QVMediaItemPtr& item : folder->items()) {
        if (item && item->state() == QVMediaItem::kNotDownloaded)
            missed.append(item->title().isEmpty() ? item->itemID() : item->title());
    }
    if (missed.isEmpty())
        return;
    const qsizetype count = missed.size();
    QString names = missed.mid(0, kNamedTitles).join(QStringLiteral("\n"));
    if (count > kNamedTitles)
        names += QStringLiteral("\n")
            + Localization::string(QStringLiteral("Smart_Folder_More_Items_Msg")).arg(count - kNamedTitles);
    tell(mWindow, QStringLiteral("Smart_Folder_Items_Not_Downloaded_Title"),
        Localization::string(QStringLiteral("Smart_Folder_Items_Not_Downloaded_Msg"))
            .arg(folder->aggregateName(), QString::number(count), names));
}
