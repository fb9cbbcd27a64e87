#pragma once

#include "core/QVAggregateCreationResponse.h"
#include "core/QVSearchResultHelper.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>

class QVAggregate;
class QVAggregateController;
class QVCustomAggregate;

// A search request's collection to search inside (a search not of a site).
inline const QString kSearchKey = QStringLiteral("search_key");

// A site search, from the text typed to the collection kept: it asks the registry for a new search collection of
// the selected site (or inside the selected collection), hears the answer, keeps the site's one unsaved search
// and tells the source list about it, saves it as a collection of its own (Save Search) or gives it up. It also
// keeps the pages of every search collection the content pane shows: how many items each page brought and which
// one is shown, so the pane shows the active page's range of the collection. The toolbar hands it text and the
// source list's selection; the pane follows its signals and asks it for pages. Main thread only.
class QVSiteSearch : public QObject, public QVAggregateCreationResponse {
    Q_OBJECT

public:
    // The results a site search asks for.
    static constexpr int kSearchResultCount = 100;
    using Range = QVSearchResultHelper::Range;

    explicit QVSiteSearch(QObject* parent = nullptr);

    // `held` becomes `search` for a follower: the one before stops reaching the follower, and ends when the
    // follower made it. False (and nothing changes) for the same search or none.
    static bool handOver(QPointer<QVSiteSearch>& held, QVSiteSearch* search, QObject* follower);

    // The registry searches are asked of; by default the program's.
    void setRegistry(std::shared_ptr<QVAggregateController> registry) { mRegistry = std::move(registry); }

    // ---- the unsaved search ----
    // The source list's new selection: a site that shows its unsaved search holds it again, and it may be saved.
    void selectionChanged(const QVariantMap& selection);
    // A site, or a site's search that is not saved: text searches the site instead of filtering.
    bool isSiteSearchSelection(const QVariantMap& selection) const;
    // Asks for a search of the text in the selection (a site's search, or one inside the selected collection);
    // empty text gives up the unsaved search instead.
    void search(const QString& text);
    // The registry's answer: the new search collection, again with every later batch of results.
    void aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate) override;
    // The unsaved search becomes a collection of the search results; false when there is none.
    bool save();
    // The unsaved search is deleted and the site's listing comes back; without one the selection is shown again.
    void giveUp();
    const std::shared_ptr<QVAggregate>& searchAggregate() const { return mSearchAggregate; }
    // Save Search may be used.
    bool isSaveable() const { return mSaveable; }

    // ---- the pages of a shown search ----
    // New items of the search join its pages; the range of the collection the active page shows ({0, 0} while
    // the page has no items).
    Range takePage(const std::shared_ptr<QVCustomAggregate>& search);
    // The active page's range as it stands, recording nothing.
    Range pageRange(const std::shared_ptr<QVCustomAggregate>& search)
    {
        return mPages.getTheItemsRangeForAggregate(search);
    }
    enum class PageTurn { kNone, kShown, kFetching };
    // Previous or Next: kShown when the page was fetched before (take it), kFetching when the site was asked for
    // it (it comes as the search's next delivery), kNone when there is no such page or the last request still
    // finishes.
    PageTurn turnPage(const std::shared_ptr<QVCustomAggregate>& search, bool next);
    // For the search last given to takePage or turnPage.
    bool hasPreviousPage() const { return mPages.isPreviousPageAvailable(); }
    bool hasNextPage() const { return mPages.isNextPageAvailable(); }
    // The pages of this search are forgotten.
    void forgetPages(const std::shared_ptr<QVCustomAggregate>& search);

Q_SIGNALS:
    // A search was asked for: its results are on their way, nothing of the old ones is shown.
    void searchStarted();
    // The search collection answered with results (again with every later batch).
    void searchAnswered(const std::shared_ptr<QVAggregate>& search);
    // The search shown is let go (saved or given up).
    void searchDropped();
    // Giving up without a search: this collection (the selection's own) is shown again.
    void collectionShownAgain(const std::shared_ptr<QVAggregate>& aggregate);
    // The unsaved search was saved.
    void saved();
    void saveableChanged(bool saveable);

private:
    std::shared_ptr<QVAggregateController> registry() const;
    bool isSiteSelected() const;
    void setSaveable(bool saveable);
    void postNotificationForSearch(bool update);

    std::shared_ptr<QVAggregateController> mRegistry;
    QVariantMap mSelection; // the source list's last selection
    std::shared_ptr<QVAggregate> mSearchAggregate; // the selected site's unsaved search
    bool mSaveable = false;
    QVSearchResultHelper mPages; // the pages of the searches shown
};
