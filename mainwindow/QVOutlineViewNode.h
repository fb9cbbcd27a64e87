#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

// One row of the source list: a group header, a site, the "My_Projects" sub-group or a collection. A node owns
// its children and its info dictionary; the parent link is a plain back reference, valid while the parent
// lives. Lookups look at direct children only. Main thread only.
class QVOutlineViewNode {
public:
    using Ptr = std::shared_ptr<QVOutlineViewNode>;

    QVOutlineViewNode() = default;
    QVOutlineViewNode(const QVOutlineViewNode&) = delete;
    QVOutlineViewNode& operator=(const QVOutlineViewNode&) = delete;

    int newVideoCount() const { return mNewVideoCount; }
    void setNewVideoCount(int count) { mNewVideoCount = count; }
    int collectionType() const { return mCollectionType; }
    void setCollectionType(int type) { mCollectionType = type; }
    bool isNormalNode() const { return mIsNormalNode; }
    void setIsNormalNode(bool normal) { mIsNormalNode = normal; }
    bool isBusyProcessing() const { return mIsBusyPreocessing; }
    void setIsBusyProcessing(bool busy) { mIsBusyPreocessing = busy; }

    QString nameOfNode() const { return mNameOfNode; }
    // A nil or empty name is stored as "Untitled".
    void setNameOfNode(const QString& name);
    // The root alone has no name; its children are the group headers.
    void setNoName() { mNameOfNode.clear(); }

    // Stores a copy and takes the shown name from its "aggr_name".
    void setNodeDictionary(const QVariantMap& info);
    const QVariantMap& infoDictionary() const { return mNodeDictionary; }
    bool hasInfoDictionary() const { return mHasDictionary; }
    // state true sets the value for the key; false removes the key.
    void updateNodeDict(const QString& key, const QVariant& value, bool state);
    // Only the info's "aggr_name"; the shown name stays.
    void setAggName(const QString& name);

    QString nodeIcon() const { return mIconOfNode; } // an image name of the image store; empty for none
    void setNodeIcon(const QString& imageName) { mIconOfNode = imageName; }

    QVOutlineViewNode* parentNode() const { return mParentNode; }

    void addTheNodeAsChild(const Ptr& node);
    // An index beyond the end appends.
    void insertChildNode(const Ptr& node, int index);
    void removeChildNode(const QVOutlineViewNode* node);
    // Takes the node out and puts it in again at the index (counted without it; beyond the end appends).
    void reorderChildNode(const QVOutlineViewNode* node, int index);

    const QList<Ptr>& childNodes() const { return mChidNodes; }
    int numberOfChildren() const { return static_cast<int>(mChidNodes.size()); }
    Ptr childAtIndex(int index) const;
    bool isParentNode() const { return !mChidNodes.isEmpty(); }
    // -1 when the node is not a child of this one.
    int getTheIndexOfObject(const QVOutlineViewNode* node) const;

    // Not "My_Projects", and a saved search, smart folder, slideshow, user collection or burn collection.
    bool canDeleteNode() const;
    // A child of the root: one of the four group headers.
    bool isGroupHeader() const;

    Ptr getNodeOfType(int type) const; // the first child of that kind
    Ptr getNodeWithName(const QString& name) const; // the first child with that shown name
    Ptr getNodeWithKey(const QString& key) const; // the last child whose info "aggr_key" is the key
    Ptr getSiteNodeWithKey(const QString& siteId) const; // the last child whose info "SiteId" is the identifier
    QList<Ptr> getAllOutlineNodesOfCollection(int type) const;
    QList<Ptr> getOutlineViewNodesWithCollectionTypeOfSubType(int type, int category) const;
    // Children of that kind whose "aggr_category" is the category, or which have children.
    int getTheCollectionCountOftypeDataType(int type, int category) const;
    // Where a new collection of the type and category goes in the collections group.
    int getTheFreeIndexFortypeDataType(int type, int category) const;

    // The node's "aggr_category" (0 when absent).
    int category() const;
    QString aggregateKey() const;

private:
    int mNewVideoCount = 0;
    int mCollectionType = 0;
    bool mIsNormalNode = false;
    bool mIsBusyPreocessing = false;
    QString mNameOfNode;
    QString mIconOfNode;
    QList<Ptr> mChidNodes;
    QVariantMap mNodeDictionary;
    bool mHasDictionary = false;
    QVOutlineViewNode* mParentNode = nullptr;
};
