/*
 * Keeps a transition and a delay for every item of a slideshow, plus one music path, as attributes
 * of the base collection, and moves them to and from the saved file. Values are written through
 * one setter that brings both into range. Loading picks one of two layouts by the file's version
 * and ends by giving defaults to items left without values. The collection must hold its items
 * before loading starts, because the values are matched to its key order.
 */
#include "core/QVSlideShowAggregate.h"

#include "core/QVMediaItem.h"
#include "core/QVSaveDataConversion.h"
#include "core/QVXmlWriter.h"
#include "platform/VersionCompare.h"

#include <QSet>

#include <algorithm>
#include <cmath>

QVSlideShowAggregate::QVSlideShowAggregate() = default;

QVSlideShowAggregate::~QVSlideShowAggregate() = default;

void QVSlideShowAggregate::initWithInfo(const QVariantMap& info)
{
    setInfo(info);
    const QList<QVMediaItemPtr> newItems = itemsFromVariant(info.value(kAggrItemList));
    const QString key = aggregateKey();
    for (const QVMediaItemPtr& item : newItems) {
        addItem(item);
        item->addParentAggregateWithKey(key);
        setTransitionAndDelayOfItemWithKey(kDefaultTransition, kDefaultTimeDelay, item->itemID());
    }
    // Registered last, so the registry receives a collection whose items already have their
    // values.
    registerWithRegistry();
}

QVariant QVSlideShowAggregate::nullMarker()
{
    // This is a valid QVariant of type nullptr_t, so a stored "no music" differs from an attribute
    // that was never set.
    return QVariant::fromValue(nullptr);
}

QString QVSlideShowAggregate::audioFilePath() const
{
    const QVariant path = aggregateAttributeForKey(kSlideShowAudioFilePath);
    // The marker and a missing attribute both fail this type test and read as no music.
    if (path.typeId() != QMetaType::QString)
        return {};
    return path.toString();
}

void QVSlideShowAggregate::setAudioFilePath(const QString& path)
{
    addAggregateAttributeForKey(path.isEmpty() ? nullMarker() : QVariant(path), kSlideShowAudioFilePath);
}

int QVSlideShowAggregate::clampedTransition(int transition)
{
    return std::clamp(transition, kMinTransition, kMaxTransition);
}

double QVSlideShowAggregate::clampedTimeDelay(double delay)
{
    // Comparisons with NaN are false, so std::clamp would hand it back unchanged. Infinity needs
    // no such test: it clamps to 60.
    if (std::isnan(delay))
        return kDefaultTimeDelay;
    return std::clamp(delay, kMinTimeDelay, kMaxTimeDelay);
}

int QVSlideShowAggregate::transitionOfItemWithKey(const QString& itemID) const
{
    const QVariant value = attributesOfItemWithKey(itemID).value(kItemTransition);
    // A missing value would convert to 0, which is a real transition, so validity is tested to get
    // the default of 1.
    return value.isValid() ? value.toInt() : kDefaultTransition;
}

double QVSlideShowAggregate::timeDelayOfItemWithKey(const QString& itemID) const
{
    const QVariant value = attributesOfItemWithKey(itemID).value(kItemTimeDelay);
    return value.isValid() ? value.toDouble() : kDefaultTimeDelay;
}

void QVSlideShowAggregate::setTransitionAndDelayOfItemWithKey(int transition, double delay, const QString& itemID)
{
    if (itemID.isEmpty())
        return;
    // Both values are stored together, which lets giveDefaultsToItemsWithoutValues look only for
    // an empty map.
    setAttributesOfItemWithKey(
        { { kItemTransition, clampedTransition(transition) }, { kItemTimeDelay, clampedTimeDelay(delay) } }, itemID);
}

void QVSlideShowAggregate::giveDefaultsToItemsWithoutValues()
{
    const QStringList order = keyArray();
    for (const QString& itemID : order) {
        if (attributesOfItemWithKey(itemID).isEmpty())
            setTransitionAndDelayOfItemWithKey(kDefaultTransition, kDefaultTimeDelay, itemID);
    }
}

// ---- saving ----

void QVSlideShowAggregate::serializeSlideShowNodeWithObject(QVSaveDataConversion& adapter) const
{
    adapter.createChildNodeForKey(kSlideShowNode);
    adapter.writeStringToFile(audioFilePath(), kSlideShowAudioFilePath, QVSlideShowNodeType);
    const QStringList order = keyArray();
    // No identifier is written: an element belongs to an item by position alone, so the items must
    // come back in this same order.
    for (const QString& itemID : order) {
        adapter.createChildNodeForKey(kSlideShowTransition);
        adapter.writeIntToFile(transitionOfItemWithKey(itemID), kSlideShowTransition, QVSlideShowNodeType);
        adapter.writeFloatToFile(
            static_cast<float>(timeDelayOfItemWithKey(itemID)), kSlideShowTimeDelay, QVSlideShowNodeType);
    }
}

void QVSlideShowAggregate::deserializeSlideShowNodeWithObject(
    QVSaveDataConversion& adapter, int itemCount, const QString& version)
{
    const int count = std::max(itemCount, 0);
    // Read before the first setNextNode, which moves the cursor off the element that carries the
    // path.
    setAudioFilePath(adapter.getStringValueForKey(kSlideShowAudioFilePath));

    // The comparison is strict, so a file of exactly the named version still takes the old layout,
    // as does one without a version.
    const bool newLayout = !version.isEmpty() && VersionCompare::compare(version, kLastOldSlideShowLayoutVersion) > 0;
    if (newLayout) {
        const QStringList order = keyArray();
        // With a count of 3 and two items, the third element is read and dropped; with a count of
        // 2 and three items, the third item gets the defaults below.
        for (int i = 0; i < count; ++i) {
            adapter.setNextNode();
            const int transition = adapter.getIntValueForKey(kSlideShowTransition);
            const double delay = adapter.getFloatValueForKey(kSlideShowTimeDelay);
            if (i < order.size())
                setTransitionAndDelayOfItemWithKey(transition, delay, order.at(i));
        }
    } else {
        QVariantList order;
        QVariantList transitions;
        QVariantList delays;
        // The cursor only moves forward, so the runs must be read in file order: with a count of
        // 2, identifiers are elements 1 and 2, transitions 3 and 4, delays 5 and 6.
        readDataFromXMLFileWithObjectIntoArrayWithCountForKey(adapter, order, count, kMediaItemOrderForSlideshow);
        readDataFromXMLFileWithObjectIntoArrayWithCountForKey(adapter, transitions, count, kSlideShowTransition);
        readDataFromXMLFileWithObjectIntoArrayWithCountForKey(adapter, delays, count, kSlideShowTimeDelay);
        QStringList runOrder;
        for (const QVariant& itemID : std::as_const(order))
            runOrder.append(itemID.toString());
        // Identifiers the collection does not hold are left out of the order, so that the order and the items
        // still name each other.
        setKeyArray(runOrder);
        QSet<QString> held;
        for (const QString& itemID : keyArray())
            held.insert(itemID);
        // Indexes the file's order, not the filtered one: for A, X, B with X not held, B still
        // takes the third transition and delay.
        for (int i = 0; i < count; ++i) {
            const QString& itemID = runOrder.at(i);
            if (held.contains(itemID))
                setTransitionAndDelayOfItemWithKey(transitions.at(i).toInt(), delays.at(i).toDouble(), itemID);
        }
    }
    giveDefaultsToItemsWithoutValues();
}

// Appends exactly one value per step, so after three calls with the same count the arrays can be
// indexed together.
void QVSlideShowAggregate::readDataFromXMLFileWithObjectIntoArrayWithCountForKey(
    QVSaveDataConversion& adapter, QVariantList& array, int count, const QString& key)
{
    for (int i = 0; i < count; ++i) {
        adapter.setNextNode();
        if (key == kMediaItemOrderForSlideshow)
            array.append(adapter.getStringValueForKey(key));
        else if (key == kSlideShowTransition)
            array.append(adapter.getIntValueForKey(key));
        else
            array.append(static_cast<double>(adapter.getFloatValueForKey(key)));
    }
}
