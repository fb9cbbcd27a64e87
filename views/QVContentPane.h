#pragma once

#include "views/QVContentPaneState.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class QAbstractItemModel;
class QVAggregate;
class QVMediaItem;

// What the item views (grid, list, cover flow, their cells and menus) ask of the content pane that shows them.
// The views hold no items: they read them from the pane's model of the shown items (shownItems), whose rows every
// row or cell index stands for, and through which every change of an item reaches them; they read the pane's state
// as one value (state, announced by stateSignal) and otherwise only give it commands. Their selection is the
// selection model they share; their windows are their own or handed to them when they are set up.
//
// The main window's content-pane controller implements it; view tests use a fake. Main thread only.
class QVContentPane {
public:
    using ItemPtr = std::shared_ptr<QVMediaItem>;
    using AggregatePtr = std::shared_ptr<QVAggregate>;

    virtual ~QVContentPane() = default;

    // What an empty view says of the connection error: a site that could not be reached, or one that answered with
    // its own web page (so that the person does not look for fault in their network).
    static QString connectionErrorMessage(const QString& siteName, bool siteSentWebPage);

    // ---- the shown items and collection ----
    // The shown items as a model (a QVShownItemsModel or a proxy over one), one row each: the live filter's result
    // or the search page while one is active, else the shown collection in its own order. Brought in step with the
    // pane before it is returned: views keep the reference and ask again to catch up.
    virtual QAbstractItemModel& shownItems() = 0;
    // The same model as it stands, for lookups inside one command: a pane that keeps its model in step as things
    // change answers without catching up again (which costs a pass over the whole collection).
    virtual QAbstractItemModel& shownItemsAsTheyStand() { return shownItems(); }
    virtual AggregatePtr getAggregate() const = 0; // nullptr when nothing is shown
    // The aggregate-request dictionary of the selection ("aggr_type", "aggr_category", "aggr_key", "SiteId" ...).
    virtual QVariantMap aggregateInfo() const = 0;
    // The shown collection's state as it stands (what the empty views say, what the menus go by), answered afresh;
    // stateSignal() announces each change of it.
    virtual QVContentPaneState state() const = 0;
    QVContentPaneStateSignal& stateSignal() { return mStateSignal; }

    // ---- selection and keyboard ----
    // The views share their selection through one selection model; in the list-and-grid view a choice in the grid
    // also gives the list beside it the keyboard, showing the chosen rows.
    virtual void selectInListView() = 0;
    // The keyboard leaves the item views for the view it came from (Tab, the remote's Menu).
    virtual void changeResponder() = 0;

    // ---- status line and buttons ----
    virtual void showStatusWithTheString(const QString& selectionText) = 0;
    virtual void enableOrDisableButtons(bool enable) = 0;
    virtual void handleTheButtonsBasedOnSelectedItems() = 0;

    // ---- commands on items ----
    virtual void playMovie(const ItemPtr& item) = 0;
    virtual void playSelectedItemAtIndex(int row) = 0;
    virtual void playOrPreviewSelectedItem() = 0;
    virtual void showPreviewForItem(const ItemPtr& item) = 0;
    virtual void deleteSelectedItems() = 0;
    virtual void deleteItemsInSet(const QList<int>& indexes) = 0;
    virtual void removeItemInLiveSearchIsItFromListView(const ItemPtr& item, bool fromListView) = 0;

    // ---- the list view's delegate (columns by identifier, rows index the shown items) ----
    virtual void tableViewDidClickTableColumn(const QString& columnID) = 0; // sorting
    virtual void tableViewSelectionDidChange(const QList<int>& selectedRows) = 0;
    // The drag pasteboard array for these rows: [collection key, "0" or "1", item identifiers ...]; empty when
    // no identifier would be written (then no drag starts).
    virtual QStringList tableViewWriteRowsToPasteboard(const QList<int>& rows) = 0;
    virtual void selectColumn(int menuTag) = 0; // a header-menu item shows or hides a column

    // The rectangle of that size centred in the outer rectangle.
    static QRectF rectCenteredInRectWithSize(const QRectF& outer, const QSizeF& size)
    {
        return { QPointF(outer.x() + (outer.width() - size.width()) / 2.0,
                     outer.y() + (outer.height() - size.height()) / 2.0),
            size };
    }

private:
    QVContentPaneStateSignal mStateSignal;
};
