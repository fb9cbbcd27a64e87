#pragma once

// Why the shown collection may show no items: one state at a time. When two reasons meet, the one the views put
// first stays (no results over a connection error over a refused account over a smart folder that found nothing
// over a search still running); starting a search or showing another collection begins anew. Main thread.
class QVContentEmptyState {
public:
    // In the order of their weight: a later one is not replaced by an earlier one.
    enum Kind : int { kNone, kSearching, kNoSmartFolderResults, kInvalidUser, kConnectionError, kNoResults };

    Kind kind() const { return mKind; }
    bool is(Kind kind) const { return mKind == kind; }

    // Another collection is shown, or the state is dropped.
    void reset() { mKind = kNone; }
    // A site search (or its next page) is being fetched: what stood before is over.
    void searchStarted() { mKind = kSearching; }
    // A search delivered its results: its searching or empty answers end; a site failure stays until a
    // collection is shown anew.
    void searchAnswered();
    // The site failed, found nothing, refused the account, or the shown smart folder's run found nothing. A connection
    // error may be the site's own web page where its listing belongs; the last such report that stands tells.
    void report(Kind kind, bool siteSentWebPage = false);
    // The connection error that stands is the site's web page: the site was reached.
    bool isSiteWebPage() const { return mKind == kConnectionError && mSiteSentWebPage; }
    // The site's failure or empty answer stops any waiting for it.
    bool blocksLoading() const { return mKind == kConnectionError || mKind == kNoResults || mKind == kInvalidUser; }

private:
    Kind mKind = kNone;
    bool mSiteSentWebPage = false; // meaningful only while mKind is kConnectionError
};
