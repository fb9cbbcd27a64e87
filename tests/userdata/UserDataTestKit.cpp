/*
 * Helpers for tests of saved user data: they build a registry over a folder, fill it with known
 * collections, run a load and save round trip, and compare content. A test can populate a registry
 * through buildPlainLibrary or addCollection, then take a snapshot before and after an operation
 * and pass both to describeDifferences. Snapshots are flat maps from a path-like key to text, so a
 * difference names the exact collection, item and field. For comparing files instead, loadAndSave
 * returns the written bytes and withoutSaveCounter removes the part that holds the save counter.
 */
#include "tests/userdata/UserDataTestKit.h"

#include "core/QVCustomAggregate.h"
#include "core/QVFavoriteAggregate.h"
#include "core/QVScheduledAggregateInterface.h"
#include "core/QVSlideShowAggregate.h"
#include "core/QVSmartAggregate.h"
#include "core/QVVideoItem.h"

#include "core/QVSaveDataConversion.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

#include <sstream>

namespace qvtest {

// The store is shared between the result and the registry's options, so a test can reach the same
// object the registry was given. The registry is returned without being installed or loaded;
// loadAndSave shows those steps.
UserDataRegistry makeUserDataRegistry(const QString& folder)
{
    UserDataRegistry made;
    made.store = std::make_shared<QVUserDataFile>(folder);
    QVAggregateController::Options options;
    options.siteList = QVariantMap();
    options.siteOrder = QVariantMap();
    options.userDataStore = made.store;
    options.thumbnailsStoragePath = [folder] { return folder; };
    made.registry = QVAggregateController::create(options);
    QVAggregateFactory& factory = made.registry->aggregateFactory();
    // Both site types are made as QVCustomAggregate, the class snapshot casts to when it reads the
    // user, password and search term.
    factory.setMakerForType(QVAggregate::kSiteListingAggregate, [] { return std::make_shared<QVCustomAggregate>(); });
    factory.setMakerForType(QVAggregate::kSiteSearchAggregate, [] { return std::make_shared<QVCustomAggregate>(); });
    factory.setMakerForType(QVAggregate::kSmartAggregate, [] { return std::make_shared<QVSmartAggregate>(); });
    factory.setMakerForType(QVAggregate::kFavoriteAggregate, [] { return std::make_shared<QVFavoriteAggregate>(); });
    return made;
}

// Loads the folder into a fresh registry and saves it again, returning the bytes written. An empty
// result means that the save reported a non-zero code or the file could not be opened, so callers
// should check for it before comparing.
QByteArray loadAndSave(const QString& folder, bool alternate)
{
    const UserDataRegistry made = makeUserDataRegistry(folder);
    made.registry->install();
    QVSaveDataConversion reader;
    made.registry->deserializeWithObject(reader);
    QVSaveDataConversion writer;
    const int result = made.registry->serializeWithObjectToTemp(writer, alternate);
    // Waiting and uninstalling come before the result is examined, so a failed save also leaves
    // the registry uninstalled.
    made.registry->waitForThumbnailPasses();
    made.registry->uninstall();
    if (result != 0)
        return {};
    // The alternate flag passed to the save also picks the file to read back, so the two uses must
    // agree.
    QFile file(folder + (alternate ? QStringLiteral("/.~Save.xml") : QStringLiteral("/Save.xml")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The pattern takes the leading space along with the attribute, so a tag with Save_Counter="12"
// between two others keeps normal spacing and two saves can be compared byte for byte.
QByteArray withoutSaveCounter(const QByteArray& bytes)
{
    static const QRegularExpression counter(QStringLiteral(" Save_Counter=\"[0-9]+\""));
    return QString::fromUtf8(bytes).remove(counter).toUtf8();
}

// Most texts contain the item ID, so a value that ends up on the wrong item shows in a comparison.
// Any type other than kPhotoItem yields a QVVideoItem, which also carries a play time.
QVMediaItemPtr makeFullItem(const QString& itemID, int type, int state)
{
    QVMediaItemPtr item;
    if (type == QVMediaItem::kPhotoItem) {
        item = std::make_shared<QVMediaItem>();
    } else {
        auto video = std::make_shared<QVVideoItem>();
        video->setPlayTime(QStringLiteral("00:03:12"));
        item = video;
    }
    item->setItemID(itemID);
    item->setItemType(type);
    item->setState(state);
    item->setTitle(QStringLiteral("Title of ") + itemID);
    item->setTitleForDisplay(QStringLiteral("Shown ") + itemID);
    item->setItemLicenseInfo(QStringLiteral("CC-BY ") + itemID);
    item->setSiteKey(QStringLiteral("http://photos.example"));
    // The ampersand is deliberate test data: XML has to escape it, so it must survive a round
    // trip.
    item->setDownloadURL(QStringLiteral("http://photos.example/get?id=") + itemID + QStringLiteral("&size=big"));
    item->setPreviewURL(QStringLiteral("http://photos.example/preview/") + itemID);
    item->setThumbnailURL(QStringLiteral("http://photos.example/thumb/") + itemID);
    // File path and download date are set only from kDownloaded upwards; for lower states they
    // keep their defaults, which snapshot records too.
    if (state >= QVMediaItem::kDownloaded)
        item->setFilePath(QStringLiteral("/home/me/Downloads/Photos/") + itemID + QStringLiteral(".jpg"));
    item->setAuthor(QStringLiteral("author ") + itemID);
    item->setDescription(QStringLiteral("about ") + itemID);
    item->setComment(QStringLiteral("note ") + itemID);
    item->setCategory(QStringLiteral("Nature"));
    item->setSize(QStringLiteral("1234567"));
    item->setRating(3.5);
    item->setDimension(QStringLiteral("640x480"));
    item->setFormat(QStringLiteral("jpeg"));
    // 5 * 3600 + 1800 is 19800 seconds, or +05:30, so the added time of 14:03 is 08:33 UTC. An
    // offset that is not a whole hour shows up code that drops the minutes.
    const QTimeZone zone(5 * 3600 + 1800);
    item->setDateAdded(QDateTime(QDate(2008, 5, 21), QTime(14, 3, 0), zone));
    if (state >= QVMediaItem::kDownloaded)
        item->setDateDownloaded(QDateTime(QDate(2009, 1, 2), QTime(3, 4, 5), QTimeZone::utc()));
    return item;
}

// Creates the collection through the registry's factory, so the class depends on the maker for
// that type. It is filled completely before being added to the registry, and returned for further
// changes.
std::shared_ptr<QVAggregate> addCollection(QVAggregateController& registry, int type, int category, const QString& key,
    const QString& name, const QList<QVMediaItemPtr>& items)
{
    std::shared_ptr<QVAggregate> aggregate = registry.aggregateFactory().newAggregateOfType(type);
    aggregate->setAggregateType(type);
    aggregate->setAggregateCategoryType(category);
    aggregate->setAggregateKey(key);
    aggregate->setAggregateName(name);
    aggregate->setItemList(items);
    // Slide shows also need a transition and delay for each item, stored by item ID; other classes
    // skip this block.
    if (auto* slideShow = dynamic_cast<QVSlideShowAggregate*>(aggregate.get())) {
        slideShow->setAudioFilePath(QString());
        for (const QVMediaItemPtr& item : items)
            slideShow->setTransitionAndDelayOfItemWithKey(1, 1.0, item->itemID());
    }
    registry.addAggregate(aggregate);
    return aggregate;
}

// Builds three photo collections that share the same item objects, so changing an item through one
// shows in the others. With a count of 5, the first holds photo-0 to photo-4, the second photo-0,
// photo-2 and photo-4, and the slide show all five, its limit being ten. Even items are
// kDownloaded, odd ones kViewed.
void buildPlainLibrary(QVAggregateController& registry, int count)
{
    QList<QVMediaItemPtr> photos;
    QList<QVMediaItemPtr> half;
    photos.reserve(count);
    for (int i = 0; i < count; ++i) {
        QVMediaItemPtr item = makeFullItem(QStringLiteral("photo-%1").arg(i), QVMediaItem::kPhotoItem,
            i % 2 ? QVMediaItem::kViewed : QVMediaItem::kDownloaded);
        photos.append(item);
        if (i % 2 == 0)
            half.append(item);
    }
    addCollection(registry, QVAggregate::kDefaultAggregate, QVAggregate::kPhotoCategory, QStringLiteral("Aggregate1"),
        QStringLiteral("All Photos"), photos);
    addCollection(registry, QVAggregate::kUserAggregate, QVAggregate::kPhotoCategory, QStringLiteral("Aggregate2"),
        QStringLiteral("Holidays"), half);
    addCollection(registry, QVAggregate::kSlideShowAggregate, QVAggregate::kPhotoCategory, QStringLiteral("Aggregate3"),
        QStringLiteral("Show"), photos.mid(0, 10));
    // Matches the three keys written by hand above; adding a fourth collection here means raising
    // it too.
    registry.aggregateFactory().setAggregateKeyCount(3);
}

namespace {

// Keeps null and empty strings apart, so a save that turns one into the other shows as a change.
std::string text(const QString& value)
{
    return value.isNull() ? std::string("<null>") : value.toStdString();
}

// The same instant under another offset gives different text: 14:03 at +05:30 ends in
// "14:03:00+05:30", not "08:33:00Z". Milliseconds are left out by this format.
std::string text(const QDateTime& value)
{
    // The instant and its offset, whatever the time spec that carries them.
    return value.isValid() ? value.toOffsetFromUtc(value.offsetFromUtc()).toString(Qt::ISODate).toStdString()
                           : std::string("<invalid>");
}

} // namespace

// Keys look like "Aggregate1/name" or "Aggregate1/items/photo-0/title". An item held by several
// collections is listed under each, but two items with the same ID in one collection would
// overwrite each other's lines.
Snapshot snapshot(const QVAggregateController& registry)
{
    Snapshot lines;
    const QList<std::shared_ptr<QVAggregate>> aggregates = registry.aggregateList();
    for (const std::shared_ptr<QVAggregate>& aggregate : aggregates) {
        const std::string at = aggregate->aggregateKey().toStdString() + "/";
        lines[at + "name"] = text(aggregate->aggregateName());
        lines[at + "type"] = std::to_string(aggregate->aggregateType());
        lines[at + "category"] = std::to_string(aggregate->aggregateCategoryType());
        // Null and empty are folded together here, so a difference between them is not reported
        // for the collection's site key.
        lines[at + "site"] = text(aggregate->siteKey().isEmpty() ? QString() : aggregate->siteKey());
        lines[at + "unviewed"] = std::to_string(aggregate->unviewedItemsCount());
        lines[at + "attributes"]
            = QJsonDocument::fromVariant(aggregate->aggregateAttributes()).toJson(QJsonDocument::Compact).toStdString();
        // Lines for a particular class appear only if the cast succeeds, so a collection restored
        // as the wrong class shows up as missing lines.
        if (auto* site = dynamic_cast<const QVCustomAggregate*>(aggregate.get())) {
            lines[at + "user"] = text(site->userName());
            lines[at + "password"] = text(site->userPassword());
            lines[at + "term"] = text(site->searchTerm());
            lines[at + "saved"] = std::to_string(site->isSearchAggregateSaved());
        }
        if (aggregate->aggregateType() == QVAggregate::kSmartAggregate)
            lines[at + "perPage"] = std::to_string(aggregate->numberOfResultsPerPage());
        if (auto* schedule = dynamic_cast<const QVScheduledAggregateInterface*>(aggregate.get()))
            lines[at + "schedule"] = std::to_string(schedule->scheduledDownloadState());
        const QList<QVMediaItemPtr> items = aggregate->items();
        // Item lines are keyed by ID and say nothing about position, so the sequence is recorded
        // separately.
        lines[at + "order"] = aggregate->keyArray().join(QLatin1Char(',')).toStdString();
        for (const QVMediaItemPtr& held : items) {
            const QVMediaItem& item = *held;
            const std::string it = at + "items/" + item.itemID().toStdString() + "/";
            lines[it + "id"] = text(item.itemID());
            lines[it + "title"] = text(item.title());
            lines[it + "shown"] = text(item.titleForDisplay());
            lines[it + "license"] = text(item.itemLicenseInfo());
            lines[it + "site"] = text(item.siteKey());
            lines[it + "download"] = text(item.downloadURL());
            lines[it + "preview"] = text(item.previewURL());
            lines[it + "thumbnail"] = text(item.thumbnailURL());
            lines[it + "path"] = text(item.filePath());
            lines[it + "type"] = std::to_string(item.itemType());
            lines[it + "state"] = std::to_string(item.state());
            lines[it + "author"] = text(item.author());
            lines[it + "description"] = text(item.description());
            lines[it + "comment"] = text(item.comment());
            lines[it + "category"] = text(item.category());
            lines[it + "size"] = text(item.size());
            // std::to_string writes six decimals, so 3.5 becomes "3.500000" and smaller
            // differences go unseen.
            lines[it + "rating"] = std::to_string(item.rating());
            lines[it + "dimension"] = text(item.dimension());
            lines[it + "format"] = text(item.format());
            lines[it + "added"] = text(item.dateAdded());
            lines[it + "downloaded"] = text(item.dateDownloaded());
            lines[it + "parents"] = item.parentAggregates().join(QLatin1Char(',')).toStdString();
            lines[it + "restricted"] = std::to_string(item.isRestricted());
            if (auto* video = dynamic_cast<const QVVideoItem*>(&item))
                lines[it + "playTime"] = text(video->playTime());
        }
    }
    return lines;
}

// Returns an empty string when both snapshots match, otherwise one entry for each difference. The
// first pass finds missing and changed keys, the second only keys that were not expected, so
// nothing is reported twice.
std::string describeDifferences(const Snapshot& expected, const Snapshot& actual)
{
    std::ostringstream out;
    for (const auto& [key, value] : expected) {
        const auto found = actual.find(key);
        if (found == actual.end())
            out << "missing " << key << " = " << value << "\n";
        else if (found->second != value)
            out << "changed " << key << ": expected " << value << ", got " << found->second << "\n";
    }
    for (const auto& [key, value] : actual) {
        if (!expected.count(key))
            out << "unexpected " << key << " = " << value << "\n";
    }
    return out.str();
}

} // namespace qvtest
