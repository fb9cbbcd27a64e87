#pragma once

#include "core/QVAggregateCreationResponse.h"

#include <QDateTime>
#include <QLatin1String>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class AlertPresenter;
class QVAggregate;
class QVAggregateController;
class QVFavoriteFolderEditor;
class QVSmartFolderEditor;
class QWidget;
struct QVNotification;

// Observed, posted by the source list's commands: userInfo {"aggr_key", "aggr_category"} for the smart folder,
// {"aggr_key"} for the favourites folder.
inline constexpr QLatin1String kQVSmartFolderWillEditNotification { "QVSmartFolderWillEditNotification" };
inline constexpr QLatin1String kQVFavouriteIsScheduledNotification { "QVFavouriteIsScheduledNotification" };
inline constexpr QLatin1String kQVFavouriteWillEditNotification { "QVFavouriteFolderWillEditNotification" };
// Posted with the handler as object and userInfo {"Aggregate": the new smart folder}, after its schedule
// notification; the source list shows the folder.
inline constexpr QLatin1String kQVAggregateDidCreatedNotification { "QVAggregateDidCreatedNotification" };

// Turns the wish to make or edit a smart folder, or to schedule the favourites, into an editor sheet on the main
// window, and the sheet's result into the collection model: a new smart folder asked of the registry, an existing
// one's rules replaced, or the favourites' actions stored. It then announces the schedule (created or edited)
// so that the scheduled-download director rebuilds the folder's entry. Main thread.
class QVSmartFolderHandler : public QObject, public QVAggregateCreationResponse {
    Q_OBJECT
public:
    struct Options {
        // How the editors show their refusals; default the program's shared presenter.
        std::shared_ptr<AlertPresenter> alertPresenter;
        // The current time; default the system clock.
        std::function<QDateTime()> clock;
    };

    // The items of the New Smart Folder menu carry these tags.
    static constexpr int kPhotoSmartFolderTag = 1;
    static constexpr int kVideoSmartFolderTag = 2;
    // Results asked per page of a smart folder's query.
    static constexpr int kResultCount = 100;

    QVSmartFolderHandler(QWidget* appWindow, std::shared_ptr<QVAggregateController> registry, Options options = {},
        QObject* parent = nullptr);
    ~QVSmartFolderHandler() override;

    // New Smart Folder: a photo folder for tag 1, a video folder for tag 2, on the ticked sites of that kind.
    void createSmartFolder(int tag);
    // The New Smart Folder items are enabled only while the main window is the active one and some ticked site
    // of the kind offers the title criterion.
    bool validateMenuItem(int tag) const;

    void editSmartAggregateOfInfo(const QVNotification& notification);
    void scheduleFavorite(const QVNotification& notification);
    void editFavoriteFolder(const QVNotification& notification);
    // Opens the smart-folder editor on the current rules and sites.
    void editSmartFolder();

    void didEndEditor(QVSmartFolderEditor* editor, int returnCode, const std::optional<QVariantMap>& rules);
    void didEndEditorForFav(QVFavoriteFolderEditor* editor, int returnCode, const std::optional<QVariantMap>& rules);
    void aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate) override;

    // Every "Download Later" time loses its seconds. One that would then lie before the moment the editor
    // closed moves on to the next whole minute instead: a schedule never starts before the user asked.
    static void dropSecondsOfDownloadTimes(QVariantMap& rules, const QDateTime& closed);

    void setRules(const QVariantMap& rules) { mRules = rules; }
    void setFavRules(const QVariantMap& rules) { mFavRule = rules; }
    void setAggregate(std::shared_ptr<QVAggregate> aggregate) { mAggregate = std::move(aggregate); }
    QVariantMap rules() const { return mRules; }
    QVariantMap favRules() const { return mFavRule; }
    std::shared_ptr<QVAggregate> aggregate() const { return mAggregate; }
    QVariantList sites() const { return mSites; }
    int currentMediaType() const { return mCurrentMediaType; }
    bool isEdited() const { return mEdited; }

private:
    void sitesForMediaType(int mediaType);
    std::shared_ptr<QVAggregate> aggregateNamedIn(const QVNotification& notification) const;
    void openSmartFolderEditor(const std::optional<QVariantMap>& rules);
    void openFavoriteEditor(const std::optional<QVariantMap>& rules);
    void postWithAggregate(const QString& name);
    QDateTime now() const;

    QVariantList mSites;
    QVariantMap mRules;
    QVariantMap mFavRule;
    int mCurrentMediaType = 0;
    bool mEdited = false;
    std::shared_ptr<QVAggregate> mAggregate;
    QString mAnnouncedKey; // the folder made here whose creation was last announced
    QPointer<QWidget> mAppWindow;

    std::shared_ptr<QVAggregateController> mRegistry;
    Options mOptions;
    QList<std::uint64_t> mObserverTokens;
};
