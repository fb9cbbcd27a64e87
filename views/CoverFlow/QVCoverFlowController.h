#pragma once

#include "views/CoverFlow/QVImageFlowProtocols.h"
#include "views/QVContentPane.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QAbstractItemView;
class QAbstractItemModel;
class QItemSelectionModel;
class QStackedWidget;
class QVIKFlowView;
class QVMessageView;
class QVThumbnailImageReceiver;

// The cover flow of the list-plus-cover-flow view: it shows the pane's shown items as covers above the list, or a
// message in their place while the shown collection is empty, and keeps the flow and the list on the same item.
// The list leads: its selection moves the flow; a click, key or wheel in the flow moves the list's selection
// to the cover the flow comes to rest on. A double click plays a downloaded item or previews a video that is not
// downloaded; a cover can be dragged to the source list. The list is any item view whose rows are the shown
// items. Main thread.
class QVCoverFlowController : public QObject, public QVImageFlowDataSource, public QVImageFlowDelegate {
    Q_OBJECT

public:
    using ItemPtr = QVContentPane::ItemPtr;
    using AggregatePtr = QVContentPane::AggregatePtr;

    // Pages of the carrier view.
    enum CarrierPage : int { kMessagePage = 0, kFlowPage = 1 };
    inline static const QString kLoading = QStringLiteral("Loading...");
    inline static const QString kSearching = QStringLiteral("Searching...");

    // The carrier view is made as a child of parent; whoever places view() owns it and the controller with it.
    explicit QVCoverFlowController(QVContentPane& pane, QWidget* parent = nullptr);
    ~QVCoverFlowController() override;

    // What an empty collection shows in the flow's place: the text and whether it is shown as text (else the
    // loading picture). Nothing when the flow itself is shown (items, or a collection that shows no message).
    struct Message {
        QString text;
        bool displayMsg = true;
        bool operator==(const Message&) const = default;
    };
    static std::optional<Message> messageForCollection(QVContentPane& pane, const AggregatePtr& aggregate);

    // The view the pane places: the message or the flow with the collection's name under it.
    QWidget* view() const;
    QVIKFlowView* getCoverFlowView() const { return mImageFlowView; }
    QVMessageView* messageView() const { return mMessageDisplay; }
    QVMessageView* nameView() const { return mCollectionNameDisplayView; }
    int currentPage() const;
    // The list under the flow; its rows are the pane's shown items.
    void setListView(QAbstractItemView* list);
    QAbstractItemView* getListView() const;
    bool isAllowShowing() const { return true; }

    // Shows the collection: the message its state calls for, or its covers.
    void setAggregate(const AggregatePtr& aggregate);
    void refreshTheTitleTo(const QString& title);
    void setClickedMe(bool clicked) { mClickedMe = clicked; }
    bool clickedMe() const { return mClickedMe; }
    // The list's selection changed: the flow moves to its first row, without echoing back.
    void changeSelectionForSet(const QList<int>& indexes);
    // A double-clicked item: played when downloaded and its file is there, previewed when it is a video that is
    // not downloaded and the network is present.
    void select(const ItemPtr& item);
    void setNewTitle(const ItemPtr& item);
    void didReceiveThumbnailImageForItem(const ItemPtr& item);
    // Reloads the covers and moves the flow to the list's selection.
    void refreshCoverFlowView();
    void setScrollerPosForCoverFlowView(int index);
    int getScrollerPosForCoverFlowView() const;
    void setNetWorkStatusToNotPresent() { mbNetworkPresent = false; }
    bool isNetworkPresent() const { return mbNetworkPresent; }

    // ---- the flow's data source and delegate ----
    int numberOfItemsInImageFlow(QVImageFlowView& flow) override;
    std::unique_ptr<QVImageBrowserItem> imageFlowItemAtIndex(QVImageFlowView& flow, int index) override;
    void imageFlowWillStabilize(QVImageFlowView& flow) override;
    void imageFlowCellWasDoubleClickedAtIndex(QVImageFlowView& flow, int index) override;
    bool imageFlowWriteItemsAtIndexesToPasteboard(
        QVImageFlowView& flow, const QList<int>& indexes, QMimeData& pasteboard) override;

private:
    class ThumbnailReceiver;
    void watchListSelection();
    // The rows the flow draws, and their changes it redraws.
    void followRows(QAbstractItemModel* rows);
    QList<int> listSelectedRows() const;

    QVContentPane& mContentHandler;
    QPointer<QAbstractItemModel> mRows; // the pane's shown items, read row by row
    QVIKFlowView* mImageFlowView = nullptr;
    QStackedWidget* mCoverFlowCarrierView = nullptr;
    QVMessageView* mMessageDisplay = nullptr;
    QVMessageView* mCollectionNameDisplayView = nullptr;
    QPointer<QAbstractItemView> mListView;
    QPointer<QItemSelectionModel> mWatchedSelection;
    std::shared_ptr<ThumbnailReceiver> mThumbnailReceiver;
    bool mClickedMe = false;
    bool mbNetworkPresent = true;
    std::uint64_t mNetworkObserver = 0;
};
