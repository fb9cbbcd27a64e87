/*
 * Runs one search at a time through the aggregate registry and holds its result until it is saved,
 * given up or replaced. The last selection steers everything: it decides what kind of request goes
 * out, whether an answer still belongs here and whether the source list is told. Requests name
 * this object as delegate, so results come back through aggregateDidCreate, once for each batch.
 * The paging methods at the end are separate from that state and work on the search passed to
 * them.
 */
#include "mainwindow/QVSiteSearch.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVCustomAggregate.h"
#include "core/QVScheduleDownloadDirector.h"
#include "core/QVSiteAggregateInterface.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVSearchNotifications.h"
#include "mainwindow/SmartFolders/QVSmartFolderHandler.h"
#include "platform/NotificationCenter.h"

namespace C = QVContract;

QVSiteSearch::QVSiteSearch(QObject* parent)
    : QObject(parent)
{
}

bool QVSiteSearch::handOver(QPointer<QVSiteSearch>& held, QVSiteSearch* search, QObject* follower)
{
    // Checked first because handing over the same search would otherwise disconnect it and perhaps
    // delete it.
    if (held == search || search == nullptr)
        return false;
    if (held) {
        // This cuts the connections from the old search to this follower alone; other receivers
        // keep theirs.
        disconnect(held, nullptr, follower, nullptr);
        // The Qt parent stands for ownership: a search parented elsewhere is left alive.
        if (held->parent() == follower)
            delete held;
    }
    held = search;
    return true;
}

std::shared_ptr<QVAggregateController> QVSiteSearch::registry() const
{
    return mRegistry ? mRegistry : QVAggregateController::sharedAggregateController();
}

// ---- the unsaved search ----

bool QVSiteSearch::isSiteSearchSelection(const QVariantMap& selection) const
{
    const int type = selection.value(kAggrType).toInt();
    if (type == QVAggregate::kSiteListingAggregate)
        return true;
    if (type != QVAggregate::kSiteSearchAggregate)
        return false;
    const std::shared_ptr<QVAggregateController> held = registry();
    const auto* search = held ? dynamic_cast<const QVSiteAggregateInterface*>(
                             held->aggregateForKey(selection.value(kAggrKey).toString()).get())
                              : nullptr;
    // A search the registry does not hold counts as unsaved, so its text goes to the site.
    return search == nullptr || !search->isSearchAggregateSaved();
}

bool QVSiteSearch::isSiteSelected() const
{
    return mSelection.contains(kAggrType) && mSelection.value(kAggrType).toInt() == QVAggregate::kSiteListingAggregate;
}

void QVSiteSearch::selectionChanged(const QVariantMap& selection)
{
    mSelection = selection;
    // The flag's value decides whether saving is allowed, while its presence alone decides the
    // lookup below: present but false holds the search with saving off.
    setSaveable(selection.value(kSearchAggIsPresent, false).toBool());
    const std::shared_ptr<QVAggregateController> held = registry();
    mSearchAggregate = held && selection.contains(kSearchAggIsPresent)
        ? held->aggregateForKey(selection.value(kAggrKey).toString())
        : nullptr;
}

void QVSiteSearch::search(const QString& text)
{
    if (text.isEmpty()) {
        giveUp();
        return;
    }
    const std::shared_ptr<QVAggregateController> held = registry();
    if (!held)
        return;
    // Saving is turned off and the start is signalled before the request, so followers have
    // dropped the old results even if an answer arrives during the call.
    setSaveable(false);
    Q_EMIT searchStarted();
    auto request = std::make_shared<QVariantMap>();
    request->insert(kSearchTerm, text);
    request->insert(kAggrName, text);
    request->insert(C::kResultCountKey, kSearchResultCount);
    // A selection with a site identifier leads to a site search; without one, the selection's own
    // key names the collection to search inside.
    if (mSelection.contains(C::kSiteId)) {
        request->insert(C::kSiteId, mSelection.value(C::kSiteId));
        request->insert(kAggrType, QVAggregate::kSiteSearchAggregate);
    } else {
        request->insert(kSearchKey, mSelection.value(kAggrKey));
        request->insert(kAggrType, QVAggregate::kSearchInAggregate);
    }
    request->insert(kAggrCategory, mSelection.value(kAggrCategory));
    request->insert(kAggrDelegate, QVAggregateController::requestDelegate(this));
    held->requestForAggregateOfType(request);
}

void QVSiteSearch::aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate)
{
    if (!aggregate)
        return;
    // A late answer for a site no longer selected belongs to that site, not to the one selected now.
    if (isSiteSelected() && aggregate->siteKey() != mSelection.value(C::kSiteId).toString())
        return;
    mSearchAggregate = aggregate;
    Q_EMIT searchAnswered(aggregate);
    if (isSiteSelected())
        postNotificationForSearch(true);
    // An answer without items leaves saving off, and a later batch that brings some turns it on. A
    // search inside a collection is never saveable.
    setSaveable(isSiteSelected() && aggregate->count() > 0);
}

void QVSiteSearch::postNotificationForSearch(bool update)
{
    // The key is read from the held search, so callers must post before they reset
    // mSearchAggregate.
    if (!isSiteSelected() || !mSearchAggregate)
        return;
    NotificationCenter::defaultCenter().post(kSaveSearchAggUpdateNotification, QVariant::fromValue<QObject*>(this),
        { { C::kSiteId, mSelection.value(C::kSiteId) }, { kAggrKey, mSearchAggregate->aggregateKey() },
            { kSearchUpdate, update } });
}

void QVSiteSearch::giveUp()
{
    const std::shared_ptr<QVAggregateController> held = registry();
    // The order matters here: the fetching is stopped, followers let go of the search, and then
    // the registry deletes it. The shared pointer held here keeps the object alive past that, so
    // its key can still be read for the notification.
    if (isSiteSelected() && mSearchAggregate) {
        if (auto* site = dynamic_cast<QVSiteAggregateInterface*>(mSearchAggregate.get()))
            site->cancelDataRequest();
        if (auto* search = dynamic_cast<QVCustomAggregate*>(mSearchAggregate.get()))
            search->searchOperationEnded();
        Q_EMIT searchDropped();
        if (held)
            held->deleteAggregateForKey(mSearchAggregate->aggregateKey());
        postNotificationForSearch(false);
        mSearchAggregate.reset();
    } else if (held) {
        // With no site search to drop, the pending request is reset and the selection's own
        // collection is handed back for showing.
        held->resetTheRequestDict();
        Q_EMIT collectionShownAgain(held->aggregateForKey(mSelection.value(kAggrKey).toString()));
    }
    setSaveable(false);
}

bool QVSiteSearch::save()
{
    // The cast gives null both when nothing is held and when the result is of another kind; either
    // way nothing has been changed yet.
    const auto search = std::dynamic_pointer_cast<QVCustomAggregate>(mSearchAggregate);
    if (!search)
        return false;
    if (const std::shared_ptr<QVAggregateController> held = registry())
        held->incrementAutoSaveCount();
    // Saved, the search fetches no more pages.
    search->setSearchAggregateIsSaved(true);
    search->cancelDataRequest();
    search->searchOperationEnded();
    Q_EMIT searchDropped();
    // Posted while mSearchAggregate is still set, as the notification takes its key from there.
    // The local pointer then keeps the search alive for the announcement below.
    postNotificationForSearch(false);
    mSearchAggregate.reset();
    // The search is wrapped as a pointer to the base class because a QVariant keeps the exact type
    // it was given, and a reader has to ask for that same type.
    NotificationCenter::defaultCenter().post(QString(kQVAggregateDidCreatedNotification),
        QVariant::fromValue<QObject*>(this),
        { { kScheduleAggregate, QVariant::fromValue(std::static_pointer_cast<QVAggregate>(search)) } });
    Q_EMIT saved();
    setSaveable(false);
    return true;
}

void QVSiteSearch::setSaveable(bool saveable)
{
    mSaveable = saveable;
    Q_EMIT saveableChanged(saveable);
}

// ---- the pages of a shown search ----

QVSiteSearch::Range QVSiteSearch::takePage(const std::shared_ptr<QVCustomAggregate>& search)
{
    // New items join the page history; the page is the range they and the pages before leave it.
    mPages.getListInfoFromAggregate(search);
    return mPages.getTheItemsRangeForAggregate(search);
}

// The page helper's other calls take no search and act on the one last passed to it, so the range
// is asked for first just to select this search.
QVSiteSearch::PageTurn QVSiteSearch::turnPage(const std::shared_ptr<QVCustomAggregate>& search, bool next)
{
    mPages.getTheItemsRangeForAggregate(search); // the search in hand
    if (!next) {
        if (!mPages.isPreviousPageAvailable())
            return PageTurn::kNone;
        mPages.decrementPageNumber();
        return PageTurn::kShown;
    }
    if (!mPages.isNextPageAvailable())
        return PageTurn::kNone;
    // The page is advanced before the check because the helper answers for the page that is now
    // active. If the site then refuses the request, the step is taken back and the user stays
    // where they were.
    mPages.incrementPageNumber();
    if (!mPages.isResultAvailableWithAggregate())
        return PageTurn::kShown;
    // Never fetched: the site is asked, and its answer comes back as the search's next delivery.
    if (!search->getNextSearchResults()) {
        mPages.decrementPageNumber(); // the last request still finishing; the user may ask again
        return PageTurn::kNone;
    }
    return PageTurn::kFetching;
}

void QVSiteSearch::forgetPages(const std::shared_ptr<QVCustomAggregate>& search)
{
    // The cancel call names no search, so without this line it would act on whichever search was
    // used last.
    mPages.getTheItemsRangeForAggregate(search); // the search in hand
    mPages.searchCancelledForAggregate();
}
