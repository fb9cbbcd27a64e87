/*
 * Reads and writes the saved view state and turns missing or unusable values into ones a view can
 * use. The whole map is loaded and stored as one value, so changed entries stay in memory until
 * saveToUserDefaults runs. The per-key readers go through entry(), which gives an empty map for an
 * unknown key, so they need a fallback.
 */
#include "mainwindow/QVViewStateDictionary.h"

#include "platform/UserDefaults.h"

bool QVViewStateDictionary::loadFromUserDefaults()
{
    const QVariant stored = UserDefaults::standardUserDefaults().value(kSelectionMaintainDictionary);
    if (!stored.canConvert<QVariantMap>() || stored.toMap().isEmpty())
        return false;
    mEntries = stored.toMap();
    return true;
}

void QVViewStateDictionary::saveToUserDefaults() const
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setValue(kSelectionMaintainDictionary, mEntries);
    defaults.synchronize();
}

int QVViewStateDictionary::viewTypeForKey(const QString& key) const
{
    bool ok = false;
    const int type = entry(key).value(kSelectedViewTag).toInt(&ok);
    // A stored 7, or text that is not a number, gives 0.
    return ok && type >= 0 && type <= 3 ? type : 0;
}

QString QVViewStateDictionary::sortIdentifierForKey(const QString& key) const
{
    const QString identifier = entry(key).value(kSortIdentifier).toString();
    return identifier.isEmpty() ? kDefaultSortIdentifier : identifier;
}

bool QVViewStateDictionary::sortAscendingForKey(const QString& key) const
{
    const QVariant order = entry(key).value(kSortOrder);
    return order.isValid() ? order.toInt() != 0 : true;
}

int QVViewStateDictionary::positionForKey(const QString& key, const QString& positionKey, int itemCount) const
{
    return clampedPosition(entry(key).value(positionKey).toLongLong(), itemCount);
}

int QVViewStateDictionary::clampedPosition(long long stored, int itemCount)
{
    // The comparison is made in long long before the cast, so a huge stored value cannot wrap.
    // With 10 items, 25 gives 9 and -3 gives 0.
    if (itemCount <= 0 || stored < 0)
        return 0;
    return stored >= itemCount ? itemCount - 1 : static_cast<int>(stored);
}
