#pragma once

#include "plugins/Clipwell/QVClipwellDelegate.h"

#include <QString>
#include <QVariantMap>

// Answers a Clipwell search (request type 1, "SearchCriteria") and a smart-folder query (type 2, "FilterRules").
// It pages through "PageNumberKey": 1 at the first queueing, one more at every later queueing of the same
// request, written back into the request's dictionary.
class QVClipwellSmartDelegate : public QVClipwellDelegate {
public:
    using QVClipwellDelegate::QVClipwellDelegate;

protected:
    int getDataRequestType() const override;
    void takeRequestInfo(const QVRequestInfoPtr& requestInfo) override;
    QString getRequestURLString() override;
    void stopParsing() override;
    bool isFilterRuleSatisfiedForItem(const QVariantMap& item) const override;

private:
    QString handleSearchRequest();

    static constexpr int kDefaultPageNumer = 1;

    QString mSearchString;
    QVariantMap mFilterRules;
    bool mHasFilterRules = false;
};
