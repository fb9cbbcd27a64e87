#pragma once

#include "core/QVAggregate.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

class QVSaveDataConversion;

// Saved-file names of a slideshow's own part.
inline const QString kSlideShowNode = QStringLiteral("SlideShow_Node");
inline const QString kSlideShowTransition = QStringLiteral("SlideShow_Transition");
inline const QString kSlideShowTimeDelay = QStringLiteral("SlideShow_Time_Delay");
inline const QString kMediaItemOrderForSlideshow = QStringLiteral("Media_Item_Order_For_Slideshow");
// Files of this version and older (or without a version) keep the per-item values in three runs of elements.
inline const QString kLastOldSlideShowLayoutVersion = QStringLiteral("0.1.38 (Beta)");

// The collection behind a slideshow (type 3, photos): for every item the transition into it and how long it
// stays on screen, kept as a per-item attribute map {"Item_Transition": int, "Item_TimeDelay": seconds} under
// the item's identifier, and for the whole show the music file under "SlideShow_Audio_File_Path" (the null
// marker when there is none). Main thread, like its editor; the base class's lock guards the maps.
class QVSlideShowAggregate : public QVAggregate {
public:
    static constexpr int kDefaultTransition = 1;
    static constexpr double kDefaultTimeDelay = 1.0;
    // The transitions the player knows, and the delays its editor offers.
    static constexpr int kMinTransition = 0;
    static constexpr int kMaxTransition = 4;
    static constexpr double kMinTimeDelay = 1.0;
    static constexpr double kMaxTimeDelay = 60.0;

    QVSlideShowAggregate();
    ~QVSlideShowAggregate() override;

    // The base's setInfo (the "item_list" items, each with the collection as parent), then transition 1 and
    // delay 1 for every one of them; then the registry registers the collection. The request's music path is
    // not taken: the editor sets it later.
    void initWithInfo(const QVariantMap& info) override;

    // The music file; empty when none. Setting an empty path stores the null marker.
    QString audioFilePath() const;
    void setAudioFilePath(const QString& path);
    // The marker stored for "no music" (a null QVariant of type std::nullptr_t).
    static QVariant nullMarker();

    // The item's values; the defaults for an item without per-item attributes.
    int transitionOfItemWithKey(const QString& itemID) const;
    double timeDelayOfItemWithKey(const QString& itemID) const;
    // Stores {"Item_Transition", "Item_TimeDelay"} under the identifier, both brought into range.
    void setTransitionAndDelayOfItemWithKey(int transition, double delay, const QString& itemID);

    static int clampedTransition(int transition);
    static double clampedTimeDelay(double delay); // not-a-number gives the default

    // ---- the slideshow's own part of the saved collection ----
    // Writes the "SlideShow_Node" child of the current "Aggregate_Node": the music path (empty for none), then
    // one "SlideShow_Transition" child per item in collection order.
    void serializeSlideShowNodeWithObject(QVSaveDataConversion& adapter) const;
    // Reads it back with the cursor on the "SlideShow_Node". itemCount is the collection element's
    // "Aggregate_Items_Count"; version is the file's version (empty when it carries none), which selects the
    // layout. Values out of range are brought into range; items the file gives no values get the defaults.
    void deserializeSlideShowNodeWithObject(QVSaveDataConversion& adapter, int itemCount, const QString& version);
    // One run of the old layout: count times the next element's attribute, as a string for the order, an int
    // for the transitions and a float for the delays.
    static void readDataFromXMLFileWithObjectIntoArrayWithCountForKey(
        QVSaveDataConversion& adapter, QVariantList& array, int count, const QString& key);

private:
    void giveDefaultsToItemsWithoutValues();
};
