#pragma once

#include <QString>

// The English string table "Localizable.plist" of the application's resources, looked up by key.
namespace Localization {

// The text for key, or the key itself when the table has none.
QString string(const QString& key);

} // namespace Localization
