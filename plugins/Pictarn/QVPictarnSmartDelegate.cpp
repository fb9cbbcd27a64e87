/*
 * Swaps the site listing's address for a search or smart-folder address and leaves the feed
 * parsing to the base class. takeRequestInfo has to come before the type and address getters,
 * which read what it stores.
 */
#include "plugins/Pictarn/QVPictarnSmartDelegate.h"

#include "core/contract/QVPluginContract.h"
#include "plugins/Pictarn/QVPictarn.h"

int QVPictarnSmartDelegate::getDataRequestType() const
{
    return mHasSearchString ? QVContract::kRequestSearch : QVContract::kRequestSmartFolderQuery;
}

void QVPictarnSmartDelegate::takeRequestInfo(const QVRequestInfoPtr& requestInfo)
{
    mFilterRules = requestInfo->value(QVContract::kFilterRules).toMap();
    // A search entry wins over filter rules when a request carries both, even if its text is
    // empty.
    mHasSearchString = requestInfo->contains(QVContract::kSearchCriteria);
    mSearchString = requestInfo->value(QVContract::kSearchCriteria).toString();
}

QString QVPictarnSmartDelegate::getRequestURLString()
{
    QString address;
    if (!principal())
        return address;
    if (getDataRequestType() == QVContract::kRequestSearch)
        principal()->getSearchListURLStringSearchString(address, mSearchString);
    else
        principal()->getSmartListURLStringFilterRules(address, mFilterRules);
    // Still empty when the folder's first rule is not a title rule, because the builder then
    // leaves it untouched.
    return address;
}

bool QVPictarnSmartDelegate::isFilterRuleSatisfiedForItem(const QVariantMap& item) const
{
    Q_UNUSED(item);
    return true;
}
