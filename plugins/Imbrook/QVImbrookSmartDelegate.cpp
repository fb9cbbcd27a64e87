/*
 * Turns one request into a feed address and a per-item keep-or-drop answer. takeRequestInfo has to
 * run first, because the request type, the address and the filter all read the members it fills.
 * Those members then choose between the two address builders of the principal.
 */
#include "plugins/Imbrook/QVImbrookSmartDelegate.h"

#include "core/contract/QVPluginContract.h"
#include "plugins/Imbrook/QVImbrook.h"
#include "plugins/Imbrook/QVImbrookQuery.h"

int QVImbrookSmartDelegate::getDataRequestType() const
{
    return mHasSearchString ? QVContract::kRequestSearch : QVContract::kRequestSmartFolderQuery;
}

void QVImbrookSmartDelegate::takeRequestInfo(const QVRequestInfoPtr& requestInfo)
{
    // Presence decides, not content: an empty search string still counts as a search.
    mHasSearchString = requestInfo->contains(QVContract::kSearchCriteria);
    mSearchString = requestInfo->value(QVContract::kSearchCriteria).toString();
    mHasFilterRules = requestInfo->contains(QVContract::kFilterRules);
    mFilterRules = requestInfo->value(QVContract::kFilterRules).toMap();
}

QString QVImbrookSmartDelegate::getRequestURLString()
{
    QString address;
    if (!principal())
        return address;
    // A request with neither entry also takes the second branch, with an empty rule map.
    if (getDataRequestType() == QVContract::kRequestSearch)
        principal()->getSearchListURLStringSearchStringTotalItems(address, mSearchString, totalResults());
    else
        principal()->getSmartListURLStringFilterRulesTotalItems(address, mFilterRules, totalResults());
    return address;
}

bool QVImbrookSmartDelegate::isFilterRuleSatisfiedForItem(const QVariantMap& item) const
{
    if (!mHasFilterRules)
        return true; // a search keeps what the site found
    return QVImbrookQuery::isItemAcceptedByFilterRules(item, mFilterRules);
}
