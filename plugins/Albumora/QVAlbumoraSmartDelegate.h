#pragma once

#include "plugins/Albumora/QVAlbumoraDelegate.h"

#include <QString>
#include <QVariantMap>

// Answers an Albumora search (request type 1, "SearchCriteria") or smart-folder query (type 2, "FilterRules",
// whose first rule must be a title rule): one page of the site's public photo search, fetched without
// credentials. The page's 1-based start index is 1 at the first queueing and moves on by the page size at every
// later one; it is written under "PageNumberKey". The answer offers a next page (bit 2) while the page's last
// index is below the site's total and below 1000, the deepest the site searches.
//
// Ends after its one answer or error: "No Results Found" for a page without entries (and for a query without a
// usable address), else the client library's error unchanged. Threads and cancellation as QVAlbumoraDelegate.
class QVAlbumoraSmartDelegate : public QVAlbumoraDelegate {
public:
    explicit QVAlbumoraSmartDelegate(QVAlbumora* principal);

    // The deepest result index the site answers.
    static constexpr int kMaximumSearchIndex = 1000;

protected:
    void photoSearchTicketFinishedWithEntries(const albumora::Ticket& ticket, const albumora::Feed& feed);
    void photoSearchTicketFailedWithError(const albumora::Ticket& ticket, const QVError& error);

    void takeRequestInfo(const QVRequestInfoPtr& requestInfo) override;
    void startExecution() override;
    // 1 when the request carries "SearchCriteria", else 2.
    int getDataRequestType() const override;
    int getDataPendingState() const override;
    // The site has applied the query: every item passes.
    bool isFilterRuleSatisfiedForItem(const QVariantMap& item) const;
    void requestProcessed();

    QString mSearchString;
    bool mHasSearchCriteria = false;
    QVariantMap mFilterRules;
    int mOffsetNumber = 1;
};
