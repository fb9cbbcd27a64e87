#pragma once

#include "plugins/Pictarn/QVPictarnDelegate.h"

#include <QString>
#include <QVariantMap>

// Answers a Pictarn search (request type 1, "SearchCriteria") and a smart-folder query (type 2,
// "FilterRules"). A smart folder searches the site by its first rule when that is a title rule; no other rule
// is applied, here or on the site.
class QVPictarnSmartDelegate : public QVPictarnDelegate {
public:
    using QVPictarnDelegate::QVPictarnDelegate;

protected:
    int getDataRequestType() const override;
    void takeRequestInfo(const QVRequestInfoPtr& requestInfo) override;
    QString getRequestURLString() override;
    bool isFilterRuleSatisfiedForItem(const QVariantMap& item) const override;

private:
    QVariantMap mFilterRules;
    QString mSearchString;
    bool mHasSearchString = false;
};
