/*
 * Serves an update list, its signature and zip archives from memory, all held in one locked state
 * that the site object and its routes share. Archives have to be added before setList(), which
 * fills in missing checksums from those already stored, then writes the property list and signs
 * exactly those bytes. The public key in settings() belongs to the key pair that signs. Content
 * can be replaced after install(), since the routes read the state anew at each request.
 */
#include "tools/sitesim/sites/UpdateSite.h"

#include "tools/sitesim/SiteSimulator.h"

#include <QCryptographicHash>
#include <QMap>
#include <QtEndian>

#include <openssl/evp.h>

#include <array>
#include <mutex>

namespace qvsim {

// Owned jointly by the site and its routes, so it lives until the last of them is gone.
struct UpdateSite::State {
    std::mutex lock; // guards everything below
    QByteArray list;
    QByteArray signature;
    QMap<QString, QByteArray> pluginArchives;
    QMap<QString, QByteArray> appArchives;
};

namespace {

// Lets unique_ptr release the key through OpenSSL, which must free what it allocated.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

// The site's key pair, made once per process: key generation is the slow part of signing.
EVP_PKEY* siteKey()
{
    // The static keeps ownership, so callers must not free the pointer they get. All sites in a
    // process share this key.
    static std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    return key.get();
}

// The CRC-32 that zip headers carry, worked out a byte at a time from a table. Empty data gives 0,
// as the start value and the final inversion cancel out.
quint32 crc32(const QByteArray& data)
{
    // Built on the first call; entry i is the result of pushing the byte i through eight
    // single-bit steps.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t {};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Zip fields are little-endian whatever the machine. Only the low 16 bits are kept: 0x0800 is
// written as the bytes 00 08.
void put16(QByteArray& out, quint32 value)
{
    const quint16 le = qToLittleEndian(quint16(value));
    out.append(reinterpret_cast<const char*>(&le), 2);
}

void put32(QByteArray& out, quint32 value)
{
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), 4);
}

// A property list of the few kinds an update list holds (the simulator has no property-list writer of its own).
void writePlistValue(QByteArray& out, const QVariant& value)
{
    // Lists and maps call this function again for their members. Types without a case of their own
    // are written as strings.
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        out += "<dict>";
        const QVariantMap map = value.toMap();
        // The map iterates in key order, so equal maps give equal bytes, and with them equal
        // signatures.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            out += "<key>" + it.key().toHtmlEscaped().toUtf8() + "</key>";
            writePlistValue(out, it.value());
        }
        out += "</dict>";
        break;
    }
    case QMetaType::QVariantList:
        out += "<array>";
        for (const QVariant& item : value.toList())
            writePlistValue(out, item);
        out += "</array>";
        break;
    case QMetaType::Bool:
        out += value.toBool() ? "<true/>" : "<false/>";
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        out += "<integer>" + QByteArray::number(value.toLongLong()) + "</integer>";
        break;
    case QMetaType::Double:
        // 17 significant digits are enough to read back exactly the same double.
        out += "<real>" + QByteArray::number(value.toDouble(), 'g', 17) + "</real>";
        break;
    default:
        out += "<string>" + value.toString().toHtmlEscaped().toUtf8() + "</string>";
        break;
    }
}

// The name must match a stored one exactly. The lock is held until the answer is built, so an
// archive cannot be replaced between the check and the read.
Response archiveAnswer(const std::shared_ptr<UpdateSite::State>& state, bool app, const QString& fileName)
{
    std::lock_guard<std::mutex> guard(state->lock);
    const QMap<QString, QByteArray>& archives = app ? state->appArchives : state->pluginArchives;
    if (!archives.contains(fileName))
        return Response::error(404);
    return Response::resourceBytes(archives.value(fileName), "application/zip");
}

} // namespace

UpdateSite::UpdateSite()
    : mState(std::make_shared<State>())
{
}

UpdateSite::~UpdateSite() = default;

// Writes each file as a local header and its data, gathers the central directory alongside, then
// appends it and the end record. One entry "a.txt" of 3 bytes takes 30 + 5 + 3 = 38 bytes, so the
// directory starts at 38; its 46 + 5 bytes and the 22 of the end record make 111. Sizes and
// offsets have 32 bits and the entry count 16, so larger archives do not fit this form.
QByteArray UpdateSite::makeZip(const QList<ZipEntry>& entries)
{
    QByteArray out;
    QByteArray directory;
    for (const ZipEntry& entry : entries) {
        const QByteArray name = entry.path.toUtf8();
        const quint32 crc = crc32(entry.data);
        // Taken before the local header is appended, because the directory entry must point at
        // that header's first byte.
        const quint32 offset = quint32(out.size());
        // Both headers share most fields in the same order; the central one adds a field near the
        // front and five before the name.
        const auto header = [&](QByteArray& to, bool central) {
            put32(to, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(to, (3 << 8) | 20); // made on Unix: the upper external attributes are the mode
            put16(to, 20); // version needed
            put16(to, 0x0800); // names are UTF-8
            put16(to, 0); // stored
            put16(to, 0); // time
            put16(to, 0x21); // date: 1980-01-01
            put32(to, crc);
            // The compressed and the plain size are equal because the data is stored as it is.
            put32(to, quint32(entry.data.size()));
            put32(to, quint32(entry.data.size()));
            put16(to, quint32(name.size()));
            put16(to, 0); // extra
            if (central) {
                put16(to, 0); // comment
                put16(to, 0); // disk
                put16(to, 0); // internal attributes
                // The file mode belongs in the upper half: octal 100755 becomes 0x81ED0000.
                put32(to, entry.mode << 16);
                put32(to, offset);
            }
            to.append(name);
        };
        header(out, false);
        out.append(entry.data);
        header(directory, true);
    }
    const quint32 directoryOffset = quint32(out.size());
    out.append(directory);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count stands twice, for this disk and for the whole archive, which are the same here.
    put16(out, quint32(entries.size()));
    put16(out, quint32(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

QString UpdateSite::sha256Hex(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QByteArray UpdateSite::publicKey() const
{
    // A raw Ed25519 public key has 32 bytes. The length goes in as the room available and comes
    // back as the bytes written; on failure the result is empty.
    QByteArray raw(32, '\0');
    size_t length = size_t(raw.size());
    if (EVP_PKEY_get_raw_public_key(siteKey(), reinterpret_cast<unsigned char*>(raw.data()), &length) != 1)
        return {};
    raw.truncate(qsizetype(length));
    return raw;
}

QByteArray UpdateSite::sign(const QByteArray& data) const
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    // Ed25519 takes no separate digest, so the digest argument is null and the whole message is
    // signed in one call. Any failure gives an empty signature, which the signature route answers
    // with 404.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, siteKey()) != 1
        || EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
               reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()))
            != 1)
        return {};
    return signature.toBase64();
}

void UpdateSite::setList(const QVariantMap& list, const QString& appArchive)
{
    QVariantMap filled = list;
    {
        // The inner block ends the lock before setListBytes() takes it again; the mutex is not
        // recursive, so holding it longer would deadlock.
        std::lock_guard<std::mutex> guard(mState->lock);
        for (auto it = filled.begin(); it != filled.end(); ++it) {
            QVariantMap entry = it.value().toMap();
            if (it.key() == QStringLiteral("AppInfoKey")) {
                // A checksum the caller supplied is kept, even a wrong one. Without a stored
                // archive of that name none is added.
                if (!entry.contains(QStringLiteral("AppSHA256")) && mState->appArchives.contains(appArchive))
                    entry.insert(QStringLiteral("AppSHA256"), sha256Hex(mState->appArchives.value(appArchive)));
            } else if (!entry.contains(QStringLiteral("SHA256"))) {
                // The name "Foo" is looked up as "Foo.plugin.zip" for the type "plugin" and as
                // "Foo.zip" for any other type.
                const QString suffix = entry.value(QStringLiteral("Type")).toString() == QStringLiteral("plugin")
                    ? QStringLiteral(".plugin.zip")
                    : QStringLiteral(".zip");
                const QString file = entry.value(QStringLiteral("PluginName")).toString() + suffix;
                if (mState->pluginArchives.contains(file))
                    entry.insert(QStringLiteral("SHA256"), sha256Hex(mState->pluginArchives.value(file)));
            }
            // toMap() gave a copy, so the entry has to be written back. A top-level value that is
            // no map turns into a dictionary here.
            it.value() = entry;
        }
    }
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    writePlistValue(bytes, filled);
    bytes += "</plist>\n";
    setListBytes(bytes, sign(bytes));
}

// Stores both as given, without checking that they fit together. One lock covers the pair, so no
// request sees it half replaced.
void UpdateSite::setListBytes(const QByteArray& list, const QByteArray& signature)
{
    std::lock_guard<std::mutex> guard(mState->lock);
    mState->list = list;
    mState->signature = signature;
}

void UpdateSite::removeList()
{
    // Empty bytes make both list routes answer 404; the archives stay available.
    setListBytes(QByteArray(), QByteArray());
}

void UpdateSite::addArchive(const QString& fileName, const QByteArray& bytes)
{
    std::lock_guard<std::mutex> guard(mState->lock);
    // An archive of the same name is replaced, but a checksum already written into the list is not
    // updated.
    mState->pluginArchives.insert(fileName, bytes);
}

void UpdateSite::addAppArchive(const QString& fileName, const QByteArray& bytes)
{
    std::lock_guard<std::mutex> guard(mState->lock);
    mState->appArchives.insert(fileName, bytes);
}

void UpdateSite::install(SiteSimulator& simulator) const
{
    const std::shared_ptr<State> state = mState;
    simulator.addRoute(QLatin1String(kListPath), [state](const Request&) {
        std::lock_guard<std::mutex> guard(state->lock);
        return state->list.isEmpty() ? Response::error(404) : Response::resourceBytes(state->list, "application/xml");
    });
    simulator.addRoute(QLatin1String(kListPath) + QStringLiteral(".sig"), [state](const Request&) {
        std::lock_guard<std::mutex> guard(state->lock);
        return state->signature.isEmpty() ? Response::error(404)
                                          : Response::resourceBytes(state->signature, "text/plain");
    });
    // sizeof counts the closing zero of the array, so one less is the prefix's length and what
    // remains is the file name. This needs the prefix to be a char array, not a pointer.
    simulator.addPrefixRoute(QLatin1String(kPluginPrefix), [state](const Request& request) {
        return archiveAnswer(state, false, request.path.mid(qsizetype(sizeof(kPluginPrefix)) - 1));
    });
    simulator.addPrefixRoute(QLatin1String(kAppPrefix), [state](const Request& request) {
        return archiveAnswer(state, true, request.path.mid(qsizetype(sizeof(kAppPrefix)) - 1));
    });
}

QString UpdateSite::listUrl(const SiteSimulator& simulator)
{
    return simulator.baseUrl() + QLatin1String(kListPath);
}

QString UpdateSite::pluginBase(const SiteSimulator& simulator)
{
    return simulator.baseUrl() + QStringLiteral("/updates/plugins");
}

// Ends in a slash, unlike pluginBase().
QString UpdateSite::appBase(const SiteSimulator& simulator)
{
    return simulator.baseUrl() + QStringLiteral("/updates/app/");
}

QStringList UpdateSite::settings(const SiteSimulator& simulator) const
{
    // Each entry is one "name=value" text. The key is given as Base64 of its raw bytes, like the
    // signature.
    return { QStringLiteral("UpdateURL=") + listUrl(simulator),
        QStringLiteral("PluginUpdateURL=") + pluginBase(simulator),
        QStringLiteral("AppUpdateURL=") + appBase(simulator),
        QStringLiteral("UpdatePublicKey=") + QString::fromLatin1(publicKey().toBase64()) };
}

} // namespace qvsim
