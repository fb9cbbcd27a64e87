/*
 * Runs searches and smart-folder queries on top of the listing delegate. takeRequestInfo notes
 * whether the request has filter rules, and that one flag then picks the request type, the address
 * and whether items are filtered. It has to run before the address is built or an item is closed.
 */
#include "plugins/Vomaro/QVVomaroSmartDelegate.h"

#include "core/contract/QVPluginContract.h"
#include "plugins/Vomaro/QVVomaro.h"
#include "plugins/Vomaro/QVVomaroRules.h"

bool QVVomaroSmartDelegate::doesRatingSatisfiesRule(const QVariantMap& rule, const QVariantMap& item)
{
    return QVVomaroRules::doesRatingSatisfiesRule(rule, item);
}

int QVVomaroSmartDelegate::getDataRequestType() const
{
    return mHasFilterRules ? QVContract::kRequestSmartFolderQuery : QVContract::kRequestSearch;
}

void QVVomaroSmartDelegate::takeRequestInfo(const QVRequestInfoPtr& requestInfo)
{
    QVVomaroDelegate::takeRequestInfo(requestInfo);
    mSearchString = requestInfo->value(QVContract::kSearchCriteria).toString();
    // The key's presence decides, not its content: an empty rules dictionary still makes this a
    // smart-folder query.
    mHasFilterRules = requestInfo->contains(QVContract::kFilterRules);
    mFilterRules = requestInfo->value(QVContract::kFilterRules).toMap();
}

QString QVVomaroSmartDelegate::getRequestURLString()
{
    return handleSearchRequest();
}

QString QVVomaroSmartDelegate::handleSearchRequest()
{
    QString address;
    // Without a principal the address stays empty.
    if (!principal())
        return address;
    if (getDataRequestType() == QVContract::kRequestSmartFolderQuery)
        principal()->getSmartListURLStringFilterRulesTotalItemsPageNumber(
            address, mFilterRules, totalResults(), mOffsetNumber);
    else
        principal()->getSearchListURLStringSearchStringTotalItemsPageNumber(
            address, mSearchString, totalResults(), mOffsetNumber);
    return address;
}

bool QVVomaroSmartDelegate::isFilterRuleSatisfiedForItem(const QVariantMap& item) const
{
    if (!mHasFilterRules)
        return true;
    return QVVomaroRules::isFilterRuleSatisfiedForItem(mFilterRules, item);
}

void QVVomaroSmartDelegate::addObjectToList()
{
    // An item the rules refuse is not closed at all, so an answer of refused items has no list.
    if (mVideoInfo && !isFilterRuleSatisfiedForItem(*mVideoInfo)) {
        mVideoInfo.reset();
        return;
    }
    // The rules have seen the item as the site sent it; the base adds a default title only now.
    QVVomaroDelegate::addObjectToList();
}
