#pragma once

#include "mainwindow/QVOutlineViewNode.h"

#include <QAbstractItemModel>

#include <functional>

// The source list's node tree as a Qt model: column "site" (the name) and column "progress" (the busy mark).
// The tree changes only through this model, row by row, so the view keeps its selection and its expanded
// rows across every change; nothing here resets the model. Group headers and "My_Projects" cannot be
// selected; a row can be edited when its collection can be deleted and is not the burn collection. Main thread.
class QVOutlineViewModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column { kSiteColumn = 0, kProgressColumn = 1, kColumnCount = 2 };
    static constexpr int kNodeRole = Qt::UserRole + 1;

    // Called with the node and the edited text when an in-place edit ends.
    using RenameHandler = std::function<void(QVOutlineViewNode*, const QString&)>;

    explicit QVOutlineViewModel(QObject* parent = nullptr);

    QVOutlineViewNode::Ptr root() const { return mRoot; }
    void setRenameHandler(RenameHandler handler) { mRenameHandler = std::move(handler); }

    QModelIndex indexForNode(const QVOutlineViewNode* node, int column = kSiteColumn) const;
    static QVOutlineViewNode* nodeForIndex(const QModelIndex& index);
    // Whether the user may edit this node's name in place.
    static bool isEditable(const QVOutlineViewNode* node);

    // The tree's changes. An index beyond the end appends; reorder counts the index without the node.
    void insertNode(QVOutlineViewNode* parent, const QVOutlineViewNode::Ptr& node, int index);
    void removeNode(const QVOutlineViewNode* node);
    void reorderNode(const QVOutlineViewNode* node, int index);
    // The node's name, icon, badge or busy mark changed: its row is drawn again.
    void nodeChanged(const QVOutlineViewNode* node);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QVOutlineViewNode* nodeOf(const QModelIndex& index) const;

    QVOutlineViewNode::Ptr mRoot;
    RenameHandler mRenameHandler;
};
