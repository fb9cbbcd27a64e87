#pragma once

#include "plugins/Vomaro/QVVomaroDelegate.h"

#include <QString>
#include <QVariantMap>

// Answers a Vomaro search (request type 1, "SearchCriteria") and a smart-folder query (type 2, "FilterRules").
// Pages by offset as the listing does. The site applies the smart folder's last title rule as the query; its
// rating rules are applied here on each item, combined by the folder's match choice ("FILTER_SELECTION_KEY":
// 1 any rule, otherwise all rules). An answer whose items all fail them reports "No Results Found".
class QVVomaroSmartDelegate : public QVVomaroDelegate {
public:
    using QVVomaroDelegate::QVVomaroDelegate;

    // A rating rule against an item (see QVVomaroRules::doesRatingSatisfiesRule).
    static bool doesRatingSatisfiesRule(const QVariantMap& rule, const QVariantMap& item);

protected:
    int getDataRequestType() const override;
    void takeRequestInfo(const QVRequestInfoPtr& requestInfo) override;
    QString getRequestURLString() override;
    void addObjectToList() override;

    // A search keeps every item; a smart folder the items its rules accept.
    bool isFilterRuleSatisfiedForItem(const QVariantMap& item) const;

private:
    QString handleSearchRequest();

    QString mSearchString;
    QVariantMap mFilterRules;
    bool mHasFilterRules = false;
};
