#pragma once

#include <QString>
#include <QVariantMap>

// The view state kept per collection key: the view type to show it in, the first visible row of the list and
// item of the grid, the cover flow's position and the list's sort. Loaded from and saved to the user defaults
// under kSelectionMaintainDictionary. An entry holds only the keys that were saved; the readers give the
// defaults for the others. Main thread.
class QVViewStateDictionary {
public:
    inline static const QString kSelectionMaintainDictionary = QStringLiteral("SelectionMaintainDictionary");
    inline static const QString kSelectedViewTag = QStringLiteral("SelectedViewTag");
    inline static const QString kListVerticalValue = QStringLiteral("ListVerticalValue");
    inline static const QString kThumbnailVerticalValue = QStringLiteral("ThumbnailVerticalValue");
    inline static const QString kCoverFlowHorizontalValue = QStringLiteral("CoverFlowHorizontalValue");
    inline static const QString kSortIdentifier = QStringLiteral("Sort Identifier");
    inline static const QString kSortOrder = QStringLiteral("Sort Order");
    inline static const QString kDefaultSortIdentifier = QStringLiteral("Name");
    // The list pane's height in the two split views, shared by all collections.
    inline static const QString kMainWindowSplitViewPosition = QStringLiteral("MainWindowSplitViewPosition");
    inline static const QString kCoverFlowSplitViewPosition = QStringLiteral("CoverFlowSplitViewPosition");

    // From the user defaults; false (and nothing loaded) when they hold no dictionary.
    bool loadFromUserDefaults();
    void saveToUserDefaults() const;

    const QVariantMap& entries() const { return mEntries; }
    void setEntries(const QVariantMap& entries) { mEntries = entries; }
    bool contains(const QString& key) const { return mEntries.contains(key); }
    QVariantMap entry(const QString& key) const { return mEntries.value(key).toMap(); }
    void setEntry(const QString& key, const QVariantMap& entry) { mEntries.insert(key, entry); }

    // The view type to show the collection in; 0 (the list) when its entry has none.
    int viewTypeForKey(const QString& key) const;
    QString sortIdentifierForKey(const QString& key) const;
    // The stored flag (named for what it means: YES sorts ascending); YES when missing.
    bool sortAscendingForKey(const QString& key) const;
    // A saved first-visible index, made to fit the shown items: 0 with no items, the last index when it lies
    // beyond them, 0 when negative.
    int positionForKey(const QString& key, const QString& positionKey, int itemCount) const;
    static int clampedPosition(long long stored, int itemCount);

private:
    QVariantMap mEntries;
};
