#pragma once

#include "plugins/Imbrook/QVImbrookDelegate.h"

#include <QString>
#include <QVariantMap>

// Answers an Imbrook search (request type 1, "SearchCriteria") and a smart-folder query (type 2,
// "FilterRules"). The site searches by the folder's last title rule; the folder's other rules are checked here,
// on each item of the feed (QVImbrookQuery::isItemAcceptedByFilterRules).
class QVImbrookSmartDelegate : public QVImbrookDelegate {
public:
    using QVImbrookDelegate::QVImbrookDelegate;

protected:
    int getDataRequestType() const override;
    void takeRequestInfo(const QVRequestInfoPtr& requestInfo) override;
    QString getRequestURLString() override;
    bool isFilterRuleSatisfiedForItem(const QVariantMap& item) const override;

private:
    QString mSearchString;
    bool mHasSearchString = false;
    QVariantMap mFilterRules;
    bool mHasFilterRules = false;
};
