/*
 * Presents the tree of outline nodes to Qt views: a valid index carries a raw node pointer, and
 * the invalid index stands for the root, which has no row of its own. Changes to the tree work out
 * the final row first, announce it to Qt, and only then let the parent node alter its child list.
 * Rows are looked up in that list on every request, so no position is cached. Edited names are not
 * stored here but handed to the rename handler.
 */
#include "mainwindow/QVOutlineViewModel.h"

#include "core/QVAggregate.h"
#include "platform/Localization.h"

namespace {

// Tool tips of the group headers, by the header's name key.
QString headerToolTip(const QString& name)
{
    static const QList<std::pair<QString, QString>> tips {
        { QStringLiteral("Browse_Sites"), QStringLiteral("Browse_Sites_Tool_Tip") },
        { QStringLiteral("Collections"), QStringLiteral("Collection_Tool_Tip") },
        { QStringLiteral("MEDLEY"), QStringLiteral("Medly_Tool_Tip") },
        { QStringLiteral("Search_Results"), QStringLiteral("Search_Results_Tool_tip") },
    };
    // The name is compared with the localized text of each key, so a header gets its tip only when
    // it is named with exactly that text; otherwise its own name is the tip.
    for (const auto& [key, tip] : tips) {
        if (name == Localization::string(key))
            return Localization::string(tip);
    }
    return name;
}

} // namespace

QVOutlineViewModel::QVOutlineViewModel(QObject* parent)
    : QAbstractItemModel(parent)
    , mRoot(std::make_shared<QVOutlineViewNode>())
{
}

QVOutlineViewNode* QVOutlineViewModel::nodeForIndex(const QModelIndex& index)
{
    // The index holds a plain pointer and does not keep the node alive, so an index saved before a
    // removal must not be passed in afterwards.
    return index.isValid() ? static_cast<QVOutlineViewNode*>(index.internalPointer()) : nullptr;
}

QVOutlineViewNode* QVOutlineViewModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? nodeForIndex(index) : mRoot.get();
}

bool QVOutlineViewModel::isEditable(const QVOutlineViewNode* node)
{
    // The burn collection counts as deletable in canDeleteNode, so it has to be ruled out
    // separately here.
    return node != nullptr && node->canDeleteNode() && node->collectionType() != QVAggregate::kBurnAggregate;
}

QModelIndex QVOutlineViewModel::indexForNode(const QVOutlineViewNode* node, int column) const
{
    if (node == nullptr || node == mRoot.get() || node->parentNode() == nullptr)
        return {};
    const int row = node->parentNode()->getTheIndexOfObject(node);
    return row < 0 ? QModelIndex() : createIndex(row, column, const_cast<QVOutlineViewNode*>(node));
}

void QVOutlineViewModel::insertNode(QVOutlineViewNode* parent, const QVOutlineViewNode::Ptr& node, int index)
{
    const int count = parent->numberOfChildren();
    // Clamped by the same rule as the node's own insertion, so the announced row is where the
    // child really lands: with 3 children, -1 and 7 both become 3.
    const int row = index < 0 || index > count ? count : index;
    beginInsertRows(indexForNode(parent), row, row);
    parent->insertChildNode(node, row);
    endInsertRows();
}

void QVOutlineViewModel::removeNode(const QVOutlineViewNode* node)
{
    QVOutlineViewNode* parent = node != nullptr ? node->parentNode() : nullptr;
    if (parent == nullptr)
        return;
    const int row = parent->getTheIndexOfObject(node);
    beginRemoveRows(indexForNode(parent), row, row);
    // The child list may hold the last reference, so a caller that still needs the node must keep
    // its own Ptr.
    parent->removeChildNode(node);
    endRemoveRows();
}

void QVOutlineViewModel::reorderNode(const QVOutlineViewNode* node, int index)
{
    QVOutlineViewNode* parent = node != nullptr ? node->parentNode() : nullptr;
    if (parent == nullptr)
        return;
    const int from = parent->getTheIndexOfObject(node);
    const int last = parent->numberOfChildren() - 1;
    // The target is the final position, so the highest one is the count less one.
    const int to = index < 0 || index > last ? last : index;
    if (from == to)
        return;
    // Qt counts the destination before the row is taken out.
    const QModelIndex parentIndex = indexForNode(parent);
    // With 4 rows, moving row 1 to 3 announces destination 4, while moving row 3 to 1 announces 1.
    if (!beginMoveRows(parentIndex, from, from, parentIndex, to > from ? to + 1 : to))
        return;
    parent->reorderChildNode(node, to);
    endMoveRows();
}

void QVOutlineViewModel::nodeChanged(const QVOutlineViewNode* node)
{
    // The root and detached nodes have no index, so nothing is emitted for them.
    const QModelIndex first = indexForNode(node, kSiteColumn);
    if (first.isValid())
        Q_EMIT dataChanged(first, indexForNode(node, kProgressColumn));
}

QModelIndex QVOutlineViewModel::index(int row, int column, const QModelIndex& parent) const
{
    const QVOutlineViewNode* parentNode = nodeOf(parent);
    if (column < 0 || column >= kColumnCount || row < 0 || row >= parentNode->numberOfChildren())
        return {};
    return createIndex(row, column, parentNode->childAtIndex(row).get());
}

QModelIndex QVOutlineViewModel::parent(const QModelIndex& child) const
{
    const QVOutlineViewNode* node = nodeForIndex(child);
    // A group header's parent is the root, for which indexForNode gives the invalid index Qt
    // expects at the top level.
    return node != nullptr ? indexForNode(node->parentNode()) : QModelIndex();
}

int QVOutlineViewModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only the first column has children; hasChildren follows through this
    // count.
    if (parent.isValid() && parent.column() != kSiteColumn)
        return 0;
    return nodeOf(parent)->numberOfChildren();
}

int QVOutlineViewModel::columnCount(const QModelIndex&) const
{
    return kColumnCount;
}

bool QVOutlineViewModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant QVOutlineViewModel::data(const QModelIndex& index, int role) const
{
    const QVOutlineViewNode* node = nodeForIndex(index);
    if (node == nullptr)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == kSiteColumn)
            return node->nameOfNode();
        return index.column() == kProgressColumn ? QVariant(node->isBusyProcessing()) : QVariant();
    case Qt::ToolTipRole:
        return node->isGroupHeader() ? headerToolTip(node->nameOfNode()) : node->nameOfNode();
    case kNodeRole:
        // Stored as void*, so a reader must take it out as void* and cast it back.
        return QVariant::fromValue(static_cast<void*>(const_cast<QVOutlineViewNode*>(node)));
    default:
        return {};
    }
}

bool QVOutlineViewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    QVOutlineViewNode* node = nodeForIndex(index);
    if (node == nullptr || role != Qt::EditRole || index.column() != kSiteColumn || !mRenameHandler)
        return false;
    // Neither the node nor the view is updated here: the handler has to apply the name and
    // announce it through nodeChanged.
    mRenameHandler(node, value.toString());
    return true;
}

Qt::ItemFlags QVOutlineViewModel::flags(const QModelIndex& index) const
{
    const QVOutlineViewNode* node = nodeForIndex(index);
    if (node == nullptr)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (!node->isGroupHeader() && node->nameOfNode() != Localization::string(QStringLiteral("My_Projects")))
        flags |= Qt::ItemIsSelectable;
    if (index.column() == kSiteColumn && isEditable(node))
        flags |= Qt::ItemIsEditable;
    return flags;
}
