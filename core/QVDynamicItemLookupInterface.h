#pragma once

#include <QString>

#include <memory>

class QVMediaItem;

// The single-video lookup as the items it made see it: such an item carries the marker parent key
// kErrorHandlingMarker, and tells the lookup how its download ended. Every call comes on the main thread.
class QVDynamicItemLookupInterface {
public:
    virtual ~QVDynamicItemLookupInterface() = default;

    // Shows the download error of the item.
    virtual void errorOccuredInDynamicItem(const std::shared_ptr<QVMediaItem>& item) = 0;
    // Enables (true) or disables the lookup's menu entry.
    virtual void setDisplayItem(bool display) = 0;

    inline static const QString kErrorHandlingMarker = QStringLiteral("ThisIsForErrorHandling");

    // The program's lookup; nullptr until one is set, and then items call nothing. Safe on any thread.
    static std::shared_ptr<QVDynamicItemLookupInterface> lookup();
    static void setLookup(std::shared_ptr<QVDynamicItemLookupInterface> lookup);
};
