#pragma once

// The makers' update server, for the loopback simulator: a signed update list and the archives it names, below
// "/updates/". Its Ed25519 key pair is made afresh by every process that runs the simulator; the program (or a
// test) is given the public key, and the private key is never written anywhere.
//
//   qvsim::UpdateSite site;
//   site.addArchive(QStringLiteral("Clipwell.plugin.zip"), qvsim::UpdateSite::makeZip({...}));
//   site.setList(list);          // signed and served with the archives' digests filled in
//   site.install(simulator);
//
// Routes:
//   /updates/PluginUpdate.plist       the list (404 until one is set)
//   /updates/PluginUpdate.plist.sig   base64 of its Ed25519 signature (404 without one)
//   /updates/plugins/<file>           plug-in archives
//   /updates/app/<file>               application archives

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace qvsim {

class SiteSimulator;

class UpdateSite {
public:
    // One entry of a zip archive made by makeZip. `mode` holds the file type and permission bits as stat gives
    // them (0100644 a file, 040755 a folder, 0120777 a link whose target is `data`, 020644 a device, ...).
    struct ZipEntry {
        QString path;
        QByteArray data;
        quint32 mode = 0100644;
    };

    UpdateSite();
    ~UpdateSite();
    UpdateSite(const UpdateSite&) = delete;
    UpdateSite& operator=(const UpdateSite&) = delete;

    // A stored (uncompressed) zip archive made from the entries as they are, unchecked, so that tests can make
    // hostile ones too.
    static QByteArray makeZip(const QList<ZipEntry>& entries);
    static QString sha256Hex(const QByteArray& data);

    QByteArray publicKey() const; // raw 32 bytes
    QByteArray sign(const QByteArray& data) const; // base64 of the 64-byte signature

    // Serves the list, signed: each plug-in entry without "SHA256" gets its archive's digest, and "AppInfoKey"
    // without "AppSHA256" gets the application archive's (the archive named `appArchive`).
    void setList(const QVariantMap& list, const QString& appArchive = QString());
    // Serves exactly these bytes as the list and its signature (an empty array: that file is missing).
    void setListBytes(const QByteArray& list, const QByteArray& signature);
    void removeList();
    void addArchive(const QString& fileName, const QByteArray& bytes); // plug-in archive
    void addAppArchive(const QString& fileName, const QByteArray& bytes);

    void install(SiteSimulator& simulator) const;

    static QString listUrl(const SiteSimulator& simulator);
    static QString pluginBase(const SiteSimulator& simulator);
    static QString appBase(const SiteSimulator& simulator);
    // "Key=value" settings that aim the program at this server (the addresses and "UpdatePublicKey").
    QStringList settings(const SiteSimulator& simulator) const;

    static constexpr char kListPath[] = "/updates/PluginUpdate.plist";
    static constexpr char kPluginPrefix[] = "/updates/plugins/";
    static constexpr char kAppPrefix[] = "/updates/app/";

    struct State; // what the routes serve

private:
    std::shared_ptr<State> mState; // shared with the routes, which run on the server's thread
};

} // namespace qvsim
