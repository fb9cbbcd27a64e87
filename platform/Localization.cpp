/*
 * Looks up display text by key in a property list that is loaded on the first lookup and then
 * kept. A load that fails leaves an empty table, so the warning comes once and lookups hand back
 * their keys.
 */
#include "Localization.h"

#include "AppPaths.h"
#include "PropertyList.h"

#include <QVariantMap>

namespace Localization {

namespace {

QVariantMap loadTable()
{
    const QString path = AppPaths::resourcesDir() + QStringLiteral("/Localizable.plist");
    const PropertyList::ReadResult result = PropertyList::readFile(path);
    if (!result.ok()) {
        qWarning("Localization: no string table (%s); keys are shown as they are", qUtf8Printable(result.error));
        return {};
    }
    if (result.value.typeId() != QMetaType::QVariantMap) {
        qWarning("Localization: %s does not hold a dictionary", qUtf8Printable(path));
        return {};
    }
    return result.value.toMap();
}

const QVariantMap& table()
{
    static const QVariantMap strings = loadTable(); // read once; immutable after load
    return strings;
}

} // namespace

QString string(const QString& key)
{
    const QVariant text = table().value(key);
    // A missing key gives an invalid QVariant, which fails this test just as an entry of another
    // type does.
    if (text.typeId() == QMetaType::QString)
        return text.toString();
    return key;
}

} // namespace Localization
