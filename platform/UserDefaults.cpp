#include "UserDefaults.h"

#include "PropertyList.h"
#include "TextValue.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QtGlobal>

namespace {

// INI files keep only texts: a stored 5 or true would read back as "5" or "true", and nested maps and lists
// become binary blobs. Every value but a plain text is therefore stored as this marker followed by the value
// as a one-line property-list fragment, which keeps its type and stays readable in the file. A text that
// happens to start with the marker is stored the same way, so reading is never ambiguous.
const QLatin1String kTypedMarker("@plist:");

QVariant encodeForStorage(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString && !value.toString().startsWith(kTypedMarker))
        return value;
    QString error;
    const QByteArray fragment = PropertyList::toXmlFragment(value, &error);
    if (fragment.isEmpty()) {
        // Types a property list cannot hold (sizes, rectangles...) are left to QSettings' own encoding.
        return value;
    }
    return QString(kTypedMarker + QString::fromUtf8(fragment));
}

QVariant decodeFromStorage(const QVariant& stored)
{
    if (stored.typeId() != QMetaType::QString)
        return stored;
    const QString text = stored.toString();
    if (!text.startsWith(kTypedMarker))
        return stored;
    const PropertyList::ReadResult result = PropertyList::readFragment(text.mid(kTypedMarker.size()).toUtf8());
    if (!result.ok()) {
        qWarning("UserDefaults: a stored value cannot be read back (%s)", qUtf8Printable(result.error));
        return {};
    }
    return result.value;
}

bool isNumber(const QVariant& value)
{
    return TextValue::numberKind(value) != TextValue::NumberKind::NotANumber;
}

} // namespace

UserDefaults& UserDefaults::standardUserDefaults()
{
    static UserDefaults defaults;
    return defaults;
}

UserDefaults::UserDefaults() = default;

UserDefaults::~UserDefaults() = default;

QSettings& UserDefaults::readerLocked() const
{
    const QString path = settingsPathLocked();
    if (!mReader || path != mReaderPath) {
        mReader = std::make_unique<QSettings>(path, QSettings::IniFormat);
        mReaderPath = path;
    } else {
        // Reads the file again only when its size or time changed: another process (or a write made through
        // another QSettings of this one's, which shares the file's cache) may have changed it.
        mReader->sync();
    }
    return *mReader;
}

QString UserDefaults::settingsPathLocked() const
{
    if (!mPath.isEmpty())
        return mPath;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Quorvel/Quorvel.conf");
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    std::lock_guard<std::mutex> guard(mLock);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        mRegistered.insert(it.key(), it.value());
}

void UserDefaults::setVolatileValues(const QVariantMap& values)
{
    std::lock_guard<std::mutex> guard(mLock);
    mVolatile = values;
}

QVariant UserDefaults::value(const QString& key) const
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mVolatile.contains(key))
        return mVolatile.value(key);
    const QSettings& settings = readerLocked();
    if (settings.contains(key))
        return decodeFromStorage(settings.value(key));
    return mRegistered.value(key);
}

bool UserDefaults::contains(const QString& key) const
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mRegistered.contains(key) || mVolatile.contains(key))
        return true;
    return readerLocked().contains(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    if (!value.isValid()) {
        removeValue(key);
        return;
    }
    std::lock_guard<std::mutex> guard(mLock);
    const QVariant stored = encodeForStorage(value);
    // A value the file already holds is not written again: each write rewrites and syncs the whole file.
    const QSettings& reader = readerLocked();
    if (reader.contains(key) && reader.value(key) == stored)
        return;
    QSettings settings(settingsPathLocked(), QSettings::IniFormat);
    settings.setValue(key, stored);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qWarning("UserDefaults: cannot save the preferences to %s", qUtf8Printable(settings.fileName()));
}

void UserDefaults::removeValue(const QString& key)
{
    std::lock_guard<std::mutex> guard(mLock);
    QSettings settings(settingsPathLocked(), QSettings::IniFormat);
    settings.remove(key);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qWarning("UserDefaults: cannot save the preferences to %s", qUtf8Printable(settings.fileName()));
}

void UserDefaults::synchronize()
{
    std::lock_guard<std::mutex> guard(mLock);
    QSettings settings(settingsPathLocked(), QSettings::IniFormat);
    settings.sync();
}

QString UserDefaults::stringValue(const QString& key, const QString& fallback) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    if (isNumber(v) || v.typeId() == QMetaType::Bool)
        return TextValue::numberKind(v) == TextValue::NumberKind::Real ? TextValue::formatDouble(v.toDouble())
                                                                       : v.toString();
    return fallback;
}

long long UserDefaults::integerValue(const QString& key, long long fallback) const
{
    const QVariant v = value(key);
    if (isNumber(v) || v.typeId() == QMetaType::Bool || v.typeId() == QMetaType::QString)
        return TextValue::intValue(v);
    return fallback;
}

double UserDefaults::doubleValue(const QString& key, double fallback) const
{
    const QVariant v = value(key);
    if (isNumber(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    if (v.typeId() == QMetaType::QString)
        return TextValue::doubleValue(v.toString());
    return fallback;
}

bool UserDefaults::boolValue(const QString& key, bool fallback) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumber(v))
        return v.toDouble() != 0.0;
    if (v.typeId() == QMetaType::QString) {
        // As preference texts have always been read: "YES"/"true" or a non-zero leading number.
        const QString text = v.toString().trimmed();
        if (text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        return TextValue::intValue(text) != 0;
    }
    return fallback;
}

QString UserDefaults::storagePath() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return settingsPathLocked();
}

void UserDefaults::setStoragePathForTesting(const QString& iniPath)
{
    std::lock_guard<std::mutex> guard(mLock);
    mPath = iniPath;
}
