// The preferences file, whatever it holds: every key reads, as a value and through each typed helper, and a
// value read writes to another file and reads back as itself.

#include "tests/fuzz/FuzzSupport.h"

#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QSettings>

#include <cstdio>

namespace {

// Values compared as the property lists they are stored as: a NaN equals itself there.
bool sameValue(const QVariant& a, const QVariant& b)
{
    const QByteArray left = PropertyList::toXmlFragment(a);
    const QByteArray right = PropertyList::toXmlFragment(b);
    if (!left.isEmpty() || !right.isEmpty())
        return left == right;
    return a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::prepare();
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString folder = fuzz::freshFolder();
    const QString path = folder + QStringLiteral("/Quorvel.conf");
    const QString copy = folder + QStringLiteral("/copy.conf");
    fuzz::check(fuzz::writeFile(path, fuzz::bytesOf(data, size)), "write the preferences file");

    QStringList keys = QSettings(path, QSettings::IniFormat).allKeys();
    if (keys.size() > 64)
        keys.resize(64);
    defaults.setStoragePathForTesting(path);
    QList<QVariant> values;
    for (const QString& key : keys) {
        values.append(defaults.value(key));
        (void)defaults.contains(key);
        (void)defaults.stringValue(key);
        (void)defaults.integerValue(key);
        (void)defaults.doubleValue(key);
        (void)defaults.boolValue(key);
    }
    defaults.setStoragePathForTesting(copy);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QVariant& value = values.at(i);
        // Only what the store itself writes is held to the round trip: texts and the typed values it marks.
        if (value.typeId() != QMetaType::QString && PropertyList::toXmlFragment(value).isEmpty())
            continue;
        defaults.setValue(keys.at(i), value);
        const QVariant back = defaults.value(keys.at(i));
        if (!sameValue(back, value)) {
            std::fprintf(stderr, "key %s: %s read back as %s\n", qPrintable(keys.at(i)),
                PropertyList::toXmlFragment(value).constData(), PropertyList::toXmlFragment(back).constData());
            fuzz::fail("a preference does not write and read back as itself");
        }
    }
    defaults.setStoragePathForTesting(fuzz::scratchDir() + QStringLiteral("/defaults.ini"));
    QDir(folder).removeRecursively();
    return 0;
}
