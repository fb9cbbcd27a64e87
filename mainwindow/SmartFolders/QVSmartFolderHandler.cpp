/*
 * A menu command or an observed notification first records its job in shared members (mEdited,
 * mCurrentMediaType, mSites, the rules and, for an existing folder, mAggregate), then opens an
 * editor sheet. The sheet's callback leads to didEndEditor or didEndEditorForFav, which read those
 * members to tell creating from editing, so they have to be set before the sheet opens. A new
 * smart folder takes one more step: the registry hands it to aggregateDidCreate, which stores and
 * announces it. Announcements go through postWithAggregate and carry whatever mAggregate holds at
 * that moment.
 */
#include "mainwindow/SmartFolders/QVSmartFolderHandler.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVFavoriteAggregate.h"
#include "core/QVScheduleDownloadDirector.h"
#include "core/contract/QVPluginContract.h"
#include "core/contract/QVSmartFolderRules.h"
#include "mainwindow/SmartFolders/QVFavoriteFolderEditor.h"
#include "mainwindow/SmartFolders/QVSmartFolderEditor.h"
#include "platform/NotificationCenter.h"

#include <QWidget>

namespace C = QVContract;
namespace R = QVSmartFolderRules;

QVSmartFolderHandler::QVSmartFolderHandler(
    QWidget* appWindow, std::shared_ptr<QVAggregateController> registry, Options options, QObject* parent)
    : QObject(parent)
    , mAppWindow(appWindow)
    , mRegistry(std::move(registry))
    , mOptions(std::move(options))
{
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    // The stored callback captures this and the member pointer by value, because it outlives this
    // constructor; the returned token is kept so that the destructor can remove the observer.
    const auto observe = [&](const QString& name, void (QVSmartFolderHandler::*handler)(const QVNotification&)) {
        mObserverTokens.append(centre.addObserver(
            name, QVariant(), [this, handler](const QVNotification& notification) { (this->*handler)(notification); },
            this));
    };
    observe(kQVSmartFolderWillEditNotification, &QVSmartFolderHandler::editSmartAggregateOfInfo);
    observe(kQVFavouriteIsScheduledNotification, &QVSmartFolderHandler::scheduleFavorite);
    observe(kQVFavouriteWillEditNotification, &QVSmartFolderHandler::editFavoriteFolder);
}

QVSmartFolderHandler::~QVSmartFolderHandler()
{
    // as_const keeps the range loop from detaching the list, which would copy it if it were
    // shared.
    for (const std::uint64_t token : std::as_const(mObserverTokens))
        NotificationCenter::defaultCenter().removeObserver(token);
}

void QVSmartFolderHandler::createSmartFolder(int tag)
{
    // A shortcut fires without the menu's check.
    if (!validateMenuItem(tag))
        return;
    // With mEdited false, didEndEditor asks for a new folder even if mAggregate still holds one
    // from an earlier edit.
    mEdited = false;
    // Only the two known tags get past validateMenuItem, so whatever is not the photo tag here is
    // the video tag.
    mCurrentMediaType = tag == kPhotoSmartFolderTag ? QVAggregate::kPhotoCategory : QVAggregate::kVideoCategory;
    sitesForMediaType(mCurrentMediaType);
    mRules.clear();
    openSmartFolderEditor(std::nullopt);
}

bool QVSmartFolderHandler::validateMenuItem(int tag) const
{
    // mAppWindow is a QPointer and reads null once the window is destroyed, so a late call is
    // refused rather than reaching a dead widget.
    if (!mAppWindow || !mAppWindow->isActiveWindow() || !mRegistry)
        return false;
    if (tag == kPhotoSmartFolderTag)
        return mRegistry->shouldCreateSmartCollectionForMediaOfType(QVAggregate::kPhotoCategory);
    if (tag == kVideoSmartFolderTag)
        return mRegistry->shouldCreateSmartCollectionForMediaOfType(QVAggregate::kVideoCategory);
    // An unknown tag counts as disabled, which also makes createSmartFolder ignore it.
    return false;
}

void QVSmartFolderHandler::editSmartAggregateOfInfo(const QVNotification& notification)
{
    const std::shared_ptr<QVAggregate> folder = aggregateNamedIn(notification);
    if (!folder)
        return;
    mEdited = true;
    mAggregate = folder;
    // The stored attributes come first and the folder's own values are inserted over them, so on a
    // shared key the folder's current value wins. The name goes in under both name keys;
    // didEndEditor later reads it back from kSmartFolderName.
    QVariantMap rules = folder->aggregateAttributes();
    rules.insert(kAggrName, folder->aggregateName());
    rules.insert(kAggrType, folder->aggregateType());
    rules.insert(kAggrCategory, folder->aggregateCategoryType());
    rules.insert(C::kSiteId, folder->siteKey());
    rules.insert(R::kSmartFolderName, folder->aggregateName());
    mRules = rules;
    // The kind is taken from the notification, not from the folder; without that entry toInt gives
    // 0. It selects the sites offered and goes into the edit request as the category.
    mCurrentMediaType = notification.userInfo.value(kAggrCategory).toInt();
    sitesForMediaType(mCurrentMediaType);
    editSmartFolder();
}

void QVSmartFolderHandler::editSmartFolder()
{
    openSmartFolderEditor(mRules);
}

void QVSmartFolderHandler::scheduleFavorite(const QVNotification& notification)
{
    const std::shared_ptr<QVAggregate> favorites = aggregateNamedIn(notification);
    if (!favorites)
        return;
    // For the favourites, mEdited only decides which notification didEndEditorForFav posts: here
    // the created one, after editFavoriteFolder the edited one.
    mEdited = false;
    mAggregate = favorites;
    openFavoriteEditor(std::nullopt);
}

void QVSmartFolderHandler::editFavoriteFolder(const QVNotification& notification)
{
    const std::shared_ptr<QVAggregate> favorites = aggregateNamedIn(notification);
    if (!favorites)
        return;
    mEdited = true;
    mAggregate = favorites;
    mFavRule = favorites->aggregateAttributes();
    openFavoriteEditor(mFavRule);
}

void QVSmartFolderHandler::didEndEditor(QVSmartFolderEditor*, int returnCode, const std::optional<QVariantMap>& rules)
{
    // Any code but 1, or a missing result, ends the job with mRules and the registry untouched.
    if (returnCode != 1 || !rules || !mRegistry)
        return;
    QVariantMap edited = *rules;
    dropSecondsOfDownloadTimes(edited, now());
    mRules = edited;

    // The request starts as a copy of the whole edited dictionary, and the inserts below replace
    // entries of the same key. Type and category come from this handler, while name and site are
    // carried over from the editor's keys to the ones used for the request.
    auto request = std::make_shared<QVariantMap>(edited);
    request->insert(kAggrType, QVAggregate::kSmartAggregate);
    request->insert(kAggrName, edited.value(R::kSmartFolderName));
    request->insert(kAggrCategory, mCurrentMediaType);
    request->insert(C::kSiteId, edited.value(R::kSiteKey));
    request->insert(kAggrDelegate, QVAggregateController::requestDelegate(this));
    request->insert(C::kResultCountKey, kResultCount);

    // An edit sends the existing folder's key along, and its announcement is posted here because
    // mAggregate already is that folder. A creation has no folder to announce yet.
    if (mEdited && mAggregate) {
        request->insert(kAggrKey, mAggregate->aggregateKey());
        mRegistry->aggregateIsEditedWithInfo(*request);
        postWithAggregate(kQVScheduleDidEditNotification);
        return;
    }
    // The registry answers through aggregateDidCreate before this returns; the announcements go out there.
    mRegistry->requestForAggregateOfType(request);
}

void QVSmartFolderHandler::didEndEditorForFav(
    QVFavoriteFolderEditor*, int returnCode, const std::optional<QVariantMap>& rules)
{
    // The cast gives null both for no aggregate and for one of another class, so favourites
    // attributes are only ever stored on a favourites aggregate.
    auto* const favorites = dynamic_cast<QVFavoriteAggregate*>(mAggregate.get());
    if (returnCode != 1 || !rules || !favorites)
        return;
    QVariantMap edited = *rules;
    dropSecondsOfDownloadTimes(edited, now());
    mFavRule = edited;
    favorites->setFavouriteAttribute(edited);
    postWithAggregate(mEdited ? kQVScheduleDidEditNotification : kQVScheduleDidCreateNotification);
}

void QVSmartFolderHandler::aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate)
{
    // The registry answers again with every batch of a run's results while this request stays pending. The folder
    // is announced once: announced again, it went back on the schedule for now, so that each run that ended before
    // its batch's answer came started the next run, over and over.
    if (!aggregate || aggregate->aggregateKey() == mAnnouncedKey)
        return;
    // The key is recorded before the posts, so a further answer for the same folder that arrives
    // while observers run is dropped above.
    mAnnouncedKey = aggregate->aggregateKey();
    mAggregate = aggregate;
    postWithAggregate(kQVScheduleDidCreateNotification);
    postWithAggregate(kQVAggregateDidCreatedNotification);
}

void QVSmartFolderHandler::dropSecondsOfDownloadTimes(QVariantMap& rules, const QDateTime& closed)
{
    // toList and toMap return copies. Each changed action is therefore written back into the list,
    // and the list into rules at the end.
    QVariantList actions = rules.value(R::kActions).toList();
    for (QVariant& value : actions) {
        QVariantMap action = value.toMap();
        if (action.value(R::kActionKey).toInt() != R::kActionDownloadLater)
            continue;
        const QDateTime time = action.value(R::kDownloadTime).toDateTime();
        // An action without a valid time keeps its entry as it is.
        if (!time.isValid())
            continue;
        // Closed at 10:15:40, a time of 10:15:50 is cut to 10:15:00, which is already past, so it
        // becomes 10:16:00. A time of 10:16:20 becomes 10:16:00 and stays. The comparison is
        // strict: closed at exactly 10:15:00, 10:15:00 stays too.
        QDateTime whole = R::normalizedDownloadTime(time);
        if (closed.isValid() && whole < closed)
            whole = R::normalizedDownloadTime(closed).addSecs(60);
        action.insert(R::kDownloadTime, whole);
        value = action;
    }
    // Rules that came without an actions entry do not gain an empty one.
    if (rules.contains(R::kActions))
        rules.insert(R::kActions, actions);
}

std::shared_ptr<QVAggregate> QVSmartFolderHandler::aggregateNamedIn(const QVNotification& notification) const
{
    // The source list names folders it shows; one deleted meanwhile opens nothing.
    return mRegistry ? mRegistry->aggregateForKey(notification.userInfo.value(kAggrKey).toString()) : nullptr;
}

void QVSmartFolderHandler::sitesForMediaType(int mediaType)
{
    // Filling a fresh list means that without a registry mSites ends up empty instead of keeping
    // the sites of the previous kind.
    QVariantList sites;
    if (mRegistry)
        mRegistry->getInfoOfSitesForType(sites, mediaType);
    mSites = sites;
}

void QVSmartFolderHandler::openSmartFolderEditor(const std::optional<QVariantMap>& rules)
{
    QVSmartFolderEditor* const editor = QVSmartFolderEditor::editor(mAppWindow);
    editor->setAlertPresenter(mOptions.alertPresenter);
    editor->setClock(mOptions.clock);
    // The sheet may finish after this handler is gone; the QPointer is then null and the result is
    // dropped.
    editor->editWithRules(rules, mSites,
        [self = QPointer<QVSmartFolderHandler>(this)](
            QVSmartFolderEditor* sheet, int code, const std::optional<QVariantMap>& result) {
            if (self)
                self->didEndEditor(sheet, code, result);
        });
}

void QVSmartFolderHandler::openFavoriteEditor(const std::optional<QVariantMap>& rules)
{
    QVFavoriteFolderEditor* const editor = QVFavoriteFolderEditor::editor(mAppWindow);
    editor->setAlertPresenter(mOptions.alertPresenter);
    editor->setClock(mOptions.clock);
    editor->editWithRules(rules,
        [self = QPointer<QVSmartFolderHandler>(this)](
            QVFavoriteFolderEditor* sheet, int code, const std::optional<QVariantMap>& result) {
            if (self)
                self->didEndEditorForFav(sheet, code, result);
        });
}

void QVSmartFolderHandler::postWithAggregate(const QString& name)
{
    // The aggregate travels as a shared pointer, so it stays alive for as long as an observer
    // keeps the payload. mAggregate must be set before this is called.
    NotificationCenter::defaultCenter().post(
        name, QVariant::fromValue<QObject*>(this), { { kScheduleAggregate, QVariant::fromValue(mAggregate) } });
}

QDateTime QVSmartFolderHandler::now() const
{
    // The injected clock lets the rounding of download times run against a fixed moment.
    return mOptions.clock ? mOptions.clock() : QDateTime::currentDateTime();
}
