/*
 * Keeps one entry of the source list with its children, which it owns through shared pointers,
 * while each child points back to its parent with a raw pointer. The lookups search direct
 * children only, by type, name or dictionary entry. It also works out where a new collection
 * belongs among its siblings by counting those already there. No view is told of changes made
 * here, so a tree on display is altered through the model.
 */
#include "mainwindow/QVOutlineViewNode.h"

#include "core/QVAggregate.h"
#include "core/contract/QVPluginContract.h"
#include "platform/Localization.h"
#include "platform/TextValue.h"

#include <algorithm>

namespace {

const QString kUntitled = QStringLiteral("Untitled");

// An index equal to the count is valid and appends, as does one out of range.
int clampedIndex(int index, int count)
{
    return index < 0 || index > count ? count : index;
}

} // namespace

void QVOutlineViewNode::setNameOfNode(const QString& name)
{
    mNameOfNode = name.isEmpty() ? kUntitled : name;
}

void QVOutlineViewNode::setNodeDictionary(const QVariantMap& info)
{
    mNodeDictionary = info;
    mHasDictionary = true;
    // A dictionary without a name makes the node show the untitled text, while the dictionary
    // itself stays as given.
    setNameOfNode(info.value(kAggrName).toString());
}

void QVOutlineViewNode::updateNodeDict(const QString& key, const QVariant& value, bool state)
{
    // The flag chooses between setting and removing. The shown name does not follow a change of
    // the name entry, and removing the last entry leaves the node marked as having a dictionary.
    if (state) {
        mNodeDictionary.insert(key, value);
        mHasDictionary = true;
    } else {
        mNodeDictionary.remove(key);
    }
}

void QVOutlineViewNode::setAggName(const QString& name)
{
    updateNodeDict(kAggrName, name, true);
}

void QVOutlineViewNode::addTheNodeAsChild(const Ptr& node)
{
    insertChildNode(node, numberOfChildren());
}

void QVOutlineViewNode::insertChildNode(const Ptr& node, int index)
{
    // The node is not taken out of an earlier parent's list, so remove it there before inserting
    // it here.
    node->mParentNode = this;
    mChidNodes.insert(clampedIndex(index, numberOfChildren()), node);
}

void QVOutlineViewNode::removeChildNode(const QVOutlineViewNode* node)
{
    const int index = getTheIndexOfObject(node);
    if (index < 0)
        return;
    // Others may still hold the node, so its back pointer is cleared to keep it from referring to
    // a parent it has left.
    mChidNodes[index]->mParentNode = nullptr;
    mChidNodes.removeAt(index);
}

void QVOutlineViewNode::reorderChildNode(const QVOutlineViewNode* node, int index)
{
    const int from = getTheIndexOfObject(node);
    if (from < 0)
        return;
    const Ptr kept = mChidNodes.takeAt(from); // keeps it alive in between
    // The count is already one lower here, so the index is the final position: moving A to 2 in A,
    // B, C gives B, C, A.
    mChidNodes.insert(clampedIndex(index, numberOfChildren()), kept);
}

QVOutlineViewNode::Ptr QVOutlineViewNode::childAtIndex(int index) const
{
    return index >= 0 && index < numberOfChildren() ? mChidNodes.at(index) : nullptr;
}

int QVOutlineViewNode::getTheIndexOfObject(const QVOutlineViewNode* node) const
{
    for (int i = 0; i < numberOfChildren(); ++i) {
        if (mChidNodes.at(i).get() == node)
            return i;
    }
    return -1;
}

bool QVOutlineViewNode::canDeleteNode() const
{
    // Tested before the type, so this row cannot be deleted whatever its type is.
    if (mNameOfNode == Localization::string(QStringLiteral("My_Projects")))
        return false;
    switch (mCollectionType) {
    case QVAggregate::kSiteSearchAggregate:
    case QVAggregate::kSmartAggregate:
    case QVAggregate::kSlideShowAggregate:
    case QVAggregate::kUserAggregate:
    case QVAggregate::kBurnAggregate:
        return true;
    default:
        return false;
    }
}

bool QVOutlineViewNode::isGroupHeader() const
{
    // Only children of the root qualify; the root and detached nodes have no parent and give
    // false.
    return mParentNode != nullptr && mParentNode->mParentNode == nullptr;
}

QVOutlineViewNode::Ptr QVOutlineViewNode::getNodeOfType(int type) const
{
    const auto found = std::find_if(
        mChidNodes.cbegin(), mChidNodes.cend(), [type](const Ptr& node) { return node->collectionType() == type; });
    return found != mChidNodes.cend() ? *found : nullptr;
}

QVOutlineViewNode::Ptr QVOutlineViewNode::getNodeWithName(const QString& name) const
{
    const auto found = std::find_if(
        mChidNodes.cbegin(), mChidNodes.cend(), [&name](const Ptr& node) { return node->nameOfNode() == name; });
    return found != mChidNodes.cend() ? *found : nullptr;
}

QVOutlineViewNode::Ptr QVOutlineViewNode::getNodeWithKey(const QString& key) const
{
    // Searched from the end, so the last child wins when several share a key, unlike the lookups
    // by type and name, which return the first.
    const auto found = std::find_if(mChidNodes.crbegin(), mChidNodes.crend(),
        [&key](const Ptr& node) { return node->infoDictionary().value(kAggrKey).toString() == key; });
    return found != mChidNodes.crend() ? *found : nullptr;
}

QVOutlineViewNode::Ptr QVOutlineViewNode::getSiteNodeWithKey(const QString& siteId) const
{
    const auto found = std::find_if(mChidNodes.crbegin(), mChidNodes.crend(),
        [&siteId](const Ptr& node) { return node->infoDictionary().value(QVContract::kSiteId).toString() == siteId; });
    return found != mChidNodes.crend() ? *found : nullptr;
}

QList<QVOutlineViewNode::Ptr> QVOutlineViewNode::getAllOutlineNodesOfCollection(int type) const
{
    QList<Ptr> nodes;
    for (const Ptr& node : mChidNodes) {
        if (node->collectionType() == type)
            nodes.append(node);
    }
    return nodes;
}

QList<QVOutlineViewNode::Ptr> QVOutlineViewNode::getOutlineViewNodesWithCollectionTypeOfSubType(
    int type, int category) const
{
    QList<Ptr> nodes;
    for (const Ptr& node : mChidNodes) {
        if (node->collectionType() == type && node->category() == category)
            nodes.append(node);
    }
    return nodes;
}

int QVOutlineViewNode::getTheCollectionCountOftypeDataType(int type, int category) const
{
    return static_cast<int>(std::count_if(mChidNodes.cbegin(), mChidNodes.cend(), [type, category](const Ptr& node) {
        // A parent node of the type is counted whatever category is asked for.
        return node->collectionType() == type && (node->category() == category || node->isParentNode());
    }));
}

int QVOutlineViewNode::getTheFreeIndexFortypeDataType(int type, int category) const
{
    const auto n = [this](int k, int c) { return getTheCollectionCountOftypeDataType(k, c); };
    // Added as a fixed offset; the children are not checked for these two rows.
    constexpr int kDefaultLibraries = 2;
    switch (type) {
    case QVAggregate::kSiteListingAggregate:
        return n(0, category);
    case QVAggregate::kSiteSearchAggregate:
        return numberOfChildren();
    case QVAggregate::kSmartAggregate: {
        // With one plain row of type 3 and category 1, two of type 4 and category 0, and one of
        // type 4 and category 1, this is 2 + 1 + 2 + 1 = 6. Three rows counted by n(2, 0) would
        // then move a video or photo folder to 9.
        const int index = kDefaultLibraries + n(3, 1) + n(4, 0) + n(4, 1);
        return category == QVAggregate::kVideoCategory || category == QVAggregate::kPhotoCategory ? index + n(2, 0)
                                                                                                  : index;
    }
    case QVAggregate::kSlideShowAggregate:
        return kDefaultLibraries + n(3, 1);
    case QVAggregate::kUserAggregate:
        return kDefaultLibraries + n(3, 1) + n(4, 0) + n(4, 1);
    case QVAggregate::kDefaultAggregate:
        return n(5, category);
    case QVAggregate::kBurnAggregate:
        // Places the row before the present last child: with 5 children it gives 4. With none it
        // gives -1, which insertion turns into an append.
        return numberOfChildren() - 1;
    default:
        return 0;
    }
}

int QVOutlineViewNode::category() const
{
    return TextValue::intValue(mNodeDictionary.value(kAggrCategory));
}

QString QVOutlineViewNode::aggregateKey() const
{
    return mNodeDictionary.value(kAggrKey).toString();
}
