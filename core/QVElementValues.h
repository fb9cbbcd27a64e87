#pragma once

#include "core/QVXmlReader.h"

#include <QByteArrayView>
#include <QString>

#include <array>
#include <span>

class QVItemDate;
class QVSaveDataConversion;

// The values of many attributes of the element under an adapter's cursor, found in one pass over the element
// (an item carries some twenty, and a large library has many items). Each read gives exactly what the adapter's
// read by name gives; a value the parser did not keep as one run of text is read by name. Valid while the cursor
// stays on the element.
class QVElementValues {
public:
    static constexpr std::size_t kMaxNames = 32;

    // names: ASCII attribute names, at most kMaxNames, best in the order files hold them.
    QVElementValues(QVSaveDataConversion& adapter, std::span<const QLatin1String> names);

    QString string(std::size_t index) const;
    QString sharedString(std::size_t index) const; // see QVSaveDataConversion::getSharedStringValueForKey
    int intValue(std::size_t index) const;
    float floatValue(std::size_t index) const;
    bool boolValue(std::size_t index) const;
    QVItemDate itemDate(std::size_t index) const;

private:
    QString name(std::size_t index) const;

    QVSaveDataConversion& mAdapter;
    std::span<const QLatin1String> mNames;
    std::array<QVXmlReader::AttributeText, kMaxNames> mTexts {};
};
