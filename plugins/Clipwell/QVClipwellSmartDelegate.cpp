/*
 * Turns a search or smart-folder request into a feed address built by the principal.
 * takeRequestInfo has to run first: it stores the text, the rules and the page that
 * handleSearchRequest reads. Whether the rules key is present, even with an empty map, decides
 * both the request type and which address builder is called.
 */
#include "plugins/Clipwell/QVClipwellSmartDelegate.h"

#include "core/contract/QVPluginContract.h"
#include "platform/TextValue.h"
#include "plugins/Clipwell/QVClipwell.h"

#include <algorithm>
#include <limits>

int QVClipwellSmartDelegate::getDataRequestType() const
{
    return mHasFilterRules ? QVContract::kRequestSmartFolderQuery : QVContract::kRequestSearch;
}

void QVClipwellSmartDelegate::takeRequestInfo(const QVRequestInfoPtr& requestInfo)
{
    mSearchString = requestInfo->value(QVContract::kSearchCriteria).toString();
    mHasFilterRules = requestInfo->contains(QVContract::kFilterRules);
    mFilterRules = requestInfo->value(QVContract::kFilterRules).toMap();

    const QVariant page = requestInfo->value(QVContract::kPageNumberKey);
    // A request without a page starts at 1, and a stored 1 becomes 2. The clamp stops one below
    // the largest int, so a stored 2147483647 is cut to 2147483646 and adding 1 cannot overflow.
    mPageNumber = page.isValid() ? int(std::clamp<long long>(TextValue::intValue(page), std::numeric_limits<int>::min(),
                                       std::numeric_limits<int>::max() - 1))
            + 1
                                 : kDefaultPageNumer;
    requestInfo->setValue(QVContract::kPageNumberKey, mPageNumber);
}

QString QVClipwellSmartDelegate::getRequestURLString()
{
    return handleSearchRequest();
}

QString QVClipwellSmartDelegate::handleSearchRequest()
{
    QString address;
    // Without a principal the address stays empty.
    if (!principal())
        return address;
    if (getDataRequestType() == QVContract::kRequestSmartFolderQuery)
        principal()->getSmartListURLStringFilterRulesTotalItemsPageNumber(
            address, mFilterRules, totalResults(), mPageNumber);
    else
        principal()->getSearchListURLStringSearchStringTotalItemsPageNumber(
            address, mSearchString, totalResults(), mPageNumber);
    return address;
}

void QVClipwellSmartDelegate::stopParsing()
{
    QVClipwellDelegate::stopParsing();
    mIsPending = 0;
}

bool QVClipwellSmartDelegate::isFilterRuleSatisfiedForItem(const QVariantMap& item) const
{
    Q_UNUSED(item);
    return true;
}
