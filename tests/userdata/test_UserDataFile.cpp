// The user data file: a round trip of every collection type and item state, the choice between the two files
// and the version rules on small fixture files, and what happens to files that cannot be used.

#include "tests/userdata/UserDataTestKit.h"

#include "core/QVCustomAggregate.h"
#include "core/QVFavoriteAggregate.h"
#include "core/QVSaveDataConversion.h"
#include "core/QVScheduledAggregateInterface.h"
#include "core/QVSlideShowAggregate.h"
#include "core/QVSmartAggregate.h"
#include "core/QVVideoItem.h"
#include "core/QVXmlWriter.h"
#include "core/contract/QVSmartFolderRules.h"
#include "platform/Keychain.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/XmlDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

namespace {

using namespace qvtest;
namespace Rules = QVSmartFolderRules;

// The root folder comes from an environment variable read at run time, not from the working
// directory. When it is unset the path starts at /tests, so place() finds no fixture to copy and
// fails its assertion.
QString fixture(const char* name)
{
    return qEnvironmentVariable("QUORVEL_SOURCE_DIR") + QStringLiteral("/tests/fixtures/userdata/")
        + QString::fromLatin1(name);
}

// A missing or unreadable file gives the same empty array as an empty file. A comparison of bytes
// therefore says something only where the test also knows that the file exists.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives each test a folder, a defaults file and a keychain of its own, so that what a load returns
// can come only from what the test itself saved or placed. Tests get their registries from fresh()
// or load(), which enter them in the list that TearDown() takes down.
class UserDataFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes the framework skip the test body, so no test runs on a folder
        // that could not be made. TearDown() still runs and then finds empty lists.
        ASSERT_TRUE(dir.isValid());
        // The folder is only named here, not made. place() and write() create it before they put a
        // file in it, so a test that uses neither begins as a first start does.
        folder = dir.path() + QStringLiteral("/User Data");
        UserDefaults::standardUserDefaults().setStoragePathForTesting(dir.path() + QStringLiteral("/defaults.ini"));
        // Both notifications end up in one list, in the order they were posted; postedCount()
        // tells them apart by name. The observers capture this, so they must be removed before the
        // fixture goes.
        for (const QLatin1String name : { kQVLowerVersionOfApplication, kQVUserDataFileUnreadableNotification }) {
            tokens.push_back(NotificationCenter::defaultCenter().addObserver(
                name, {}, [this](const QVNotification& note) { posted.push_back(note); }));
        }
    }

    void TearDown() override
    {
        for (const auto token : tokens)
            NotificationCenter::defaultCenter().removeObserver(token);
        for (const UserDataRegistry& made : registries) {
            // Thumbnail passes work on the same folder, which the temporary directory deletes once
            // the fixture is destroyed. They have to end before the registry is uninstalled and
            // the folder disappears.
            made.registry->waitForThumbnailPasses();
            made.registry->uninstall();
        }
        // Done after the registries are gone, so that anything they still do with the defaults
        // while they shut down goes to the test's own file.
        UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
    }

    // A fresh registry, installed (items read the file's version through it).
    UserDataRegistry fresh()
    {
        UserDataRegistry made = makeUserDataRegistry(folder);
        made.registry->install();
        // The list shares ownership, so a registry lives until TearDown() even where the caller
        // drops the result at once, as in load().registry->aggregateFactory(). A test can also
        // hold several side by side, such as the saved library and the one read back from its
        // file.
        registries.push_back(made);
        return made;
    }

    // Reads the folder the way a start of the program does. Each call makes a new registry and
    // store, so nothing is carried over in memory from an earlier save: only the files, the
    // defaults and the keychain link the two.
    UserDataRegistry load()
    {
        UserDataRegistry made = fresh();
        QVSaveDataConversion adapter;
        made.registry->deserializeWithObject(adapter);
        return made;
    }

    // QFile::copy does not replace an existing file, so placing two fixtures under one name fails.
    // The assertion leaves only this helper; the calling test runs on with the failure recorded.
    void place(const char* fixtureName, const QString& fileName)
    {
        QDir().mkpath(folder);
        ASSERT_TRUE(QFile::copy(fixture(fixtureName), folder + QLatin1Char('/') + fileName));
    }

    int postedCount(QLatin1String name) const
    {
        return int(
            std::count_if(posted.begin(), posted.end(), [name](const QVNotification& n) { return n.name == name; }));
    }

    // The alternate file begins with a dot and counts as hidden on Unix, so without QDir::Hidden
    // it would be missing from every count. Subfolders are not listed.
    QStringList filesInFolder() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // A file that is not there is passed over, so a caller can set both times without knowing
    // which files its case has. The exists() test has to come first: opening for reading and
    // writing would create the file, and the case without files would suddenly have an empty one.
    void setModified(const QString& name, const QDateTime& when) const
    {
        QFile file(folder + QLatin1Char('/') + name);
        if (file.exists() && file.open(QIODevice::ReadWrite))
            file.setFileTime(when, QFileDevice::FileModificationTime);
    }

    // Replaces the whole content, so a test can read a saved file, change some bytes and put it
    // back under the same name. That also renews the modification time; a test that depends on
    // times sets them afterwards.
    void write(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Saves a small library whose user collection is named `name` to the main or the alternate file.
    void saveLibraryNamed(const QString& name, bool alternate, qint64 afterCounter = 0)
    {
        // The registry is new and has loaded nothing, so its store counts from its own saves and
        // not from the files already in the folder. With afterCounter 2 the loop writes counters 1
        // and 2 and the last save writes 3, all to the same file.
        const UserDataRegistry made = fresh();
        buildPlainLibrary(*made.registry, 3);
        made.registry->aggregateForKey(QStringLiteral("Aggregate2"))->setAggregateName(name);
        // A store that has seen `afterCounter` saves (as after loading a folder with them).
        for (qint64 i = 0; i < afterCounter; ++i) {
            QVSaveDataConversion scratch;
            ASSERT_EQ(made.registry->serializeWithObjectToTemp(scratch, alternate), 0);
        }
        QVSaveDataConversion adapter;
        ASSERT_EQ(made.registry->serializeWithObjectToTemp(adapter, alternate), 0);
    }

    // Gives an empty string when the collection is missing, so a failed load shows up as a
    // readable difference in names and not as a crash on a null pointer.
    QString loadedName(const UserDataRegistry& loaded) const
    {
        const auto collection = loaded.registry->aggregateForKey(QStringLiteral("Aggregate2"));
        return collection ? collection->aggregateName() : QString();
    }

    // Members are destroyed from the last to the first: the registries go before the keychain
    // backend and the temporary directory they use. Keep the directory first when adding members.
    QTemporaryDir dir;
    QString folder;
    // Passwords go to memory for as long as the fixture lives and never reach the user's own
    // keychain. Two registries of one test share it, which is how a loaded account gets back a
    // password that the file does not hold.
    Keychain::ScopedInMemoryBackend keychain;
    std::vector<UserDataRegistry> registries;
    std::vector<NotificationCenter::Token> tokens;
    std::vector<QVNotification> posted;
};

// ---- the round trip ----

struct Library {
    QVMediaItemPtr shared; // in the photo library, two user collections and the slideshow
    QVMediaItemPtr downloading; // state 1, in the slideshow and the favourites
    std::shared_ptr<QVAggregate> smart;
    std::shared_ptr<QVAggregate> favourites;
};

// Builds one collection for nearly every rule of saving: items shared between collections, items
// in states that some collections do not keep, and collections that are not kept at all.
// expectedAfterLoad() repeats the keys and identifiers used here word for word, so a change in one
// needs the matching change in the other.
Library buildFullLibrary(QVAggregateController& registry)
{
    using A = QVAggregate;
    Library lib;
    lib.shared = makeFullItem(QStringLiteral("p-shared"), QVMediaItem::kPhotoItem, QVMediaItem::kDownloaded);
    // Quotes, the ampersand and angle brackets must be escaped in an attribute value. The emoji
    // lies outside the basic plane and takes two UTF-16 units, which have to be written as one
    // character.
    lib.shared->setTitle(QStringLiteral("Ünïcødé 日本語 🎬 \"quoted\" & <tagged> 'single'"));
    const QVMediaItemPtr viewed
        = makeFullItem(QStringLiteral("p-viewed"), QVMediaItem::kPhotoItem, QVMediaItem::kViewed);
    // An XML parser turns a plain line break or tab inside an attribute value into a space. These
    // characters survive only when they are written as character references, and
    // expectedAfterLoad() leaves this title as it is.
    viewed->setTitle(QStringLiteral("line one\nline two\r\nline three\ttabbed  "));
    viewed->setTitleForDisplay(QStringLiteral("  padded  "));
    // The fraction 0.1 has no exact binary form, so the text in the file needs enough digits to
    // give the same number again.
    viewed->setRating(0.1);
    lib.downloading = makeFullItem(QStringLiteral("p-loading"), QVMediaItem::kPhotoItem, QVMediaItem::kDownloading);
    const QVMediaItemPtr paused
        = makeFullItem(QStringLiteral("p-paused"), QVMediaItem::kPhotoItem, QVMediaItem::kDownloadPaused);
    const QVMediaItemPtr fresh
        = makeFullItem(QStringLiteral("p-new"), QVMediaItem::kPhotoItem, QVMediaItem::kNotDownloaded);
    fresh->setAuthor(QString()); // absent texts stay absent
    fresh->setDateAdded(QDateTime());
    const QVMediaItemPtr video = makeFullItem(QStringLiteral("v-1"), QVMediaItem::kVideoItem, QVMediaItem::kDownloaded);
    // XML 1.0 allows neither of these two control characters, not even as a reference, so the
    // loaded title is "badtitle with controls". The hex escapes end where they should because a t
    // and a space follow; a letter from a to f would be read as part of the number.
    video->setTitle(QStringLiteral("bad\x01title\x1F with controls"));
    const QVMediaItemPtr trashed
        = makeFullItem(QStringLiteral("v-trash"), QVMediaItem::kVideoItem, QVMediaItem::kViewed);
    trashed->setIsRestricted(true);
    // Makes s-0 to s-4, one item for each state value from 0 to 4. The saved search keeps all
    // five, and only s-1 changes: it reads back in state 0.
    QList<QVMediaItemPtr> searchItems;
    for (int state = 0; state <= 4; ++state)
        searchItems.append(makeFullItem(QStringLiteral("s-%1").arg(state), QVMediaItem::kVideoItem, state));

    // The first four collections are the predefined ones; with all of them in the file, the load
    // has none to make. One of the two photos here is downloaded but not viewed, hence the
    // unviewed count of 1.
    addCollection(registry, A::kDefaultAggregate, A::kPhotoCategory, QStringLiteral("Aggregate1"),
        QStringLiteral("All Photos"), { lib.shared, viewed })
        ->setUnviewedItemsCount(1);
    addCollection(registry, A::kDefaultAggregate, A::kVideoCategory, QStringLiteral("Aggregate2"),
        QStringLiteral("All Videos"), { video });
    addCollection(registry, A::kTrashAggregate, A::kMixedCategory, QStringLiteral("Aggregate3"),
        QStringLiteral("Trash"), { trashed });
    lib.favourites = addCollection(registry, A::kFavoriteAggregate, A::kMixedCategory, QStringLiteral("Aggregate4"),
        QStringLiteral("Favorite"), { viewed, lib.downloading, paused, fresh });
    // The zone lies two hours behind UTC, so 05:06 here is 07:06 UTC. The smart collection below
    // has a time one hour ahead of UTC, so offsets on both sides of zero go through the file.
    lib.favourites->setAggregateAttributes({ { Rules::kActions,
        QVariantList { QVariantMap { { Rules::kActionKey, 1 }, { Rules::kDownloadOptionKey, 2 },
            { Rules::kDownloadTime, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 0), QTimeZone(-7200)) } } } } });
    // The cast to a reference throws if the object lacks the scheduling interface, so this line
    // depends on the favourites class being registered for its type by makeUserDataRegistry(). The
    // value set here is not the one that returns: the loaded schedule is 1.
    dynamic_cast<QVScheduledAggregateInterface&>(*lib.favourites).setScheduledDownloadState(7);

    // The second photo is not downloaded. A user collection keeps downloaded items only, so this
    // collection comes back with p-shared alone, while the favourites above keep the same photo.
    addCollection(registry, A::kUserAggregate, A::kPhotoCategory, QStringLiteral("Aggregate5"),
        QStringLiteral("Holidays ☀"), { lib.shared, fresh });
    addCollection(registry, A::kUserAggregate, A::kPhotoCategory, QStringLiteral("Aggregate6"),
        QStringLiteral("Family\nAlbum"), { lib.shared });
    // The static cast relies on the factory making a slideshow object for this type; nothing
    // checks it at run time. Only one of the three items gets a transition and delay of its own,
    // so set and unset values are saved next to each other.
    auto slideShow = std::static_pointer_cast<QVSlideShowAggregate>(
        addCollection(registry, A::kSlideShowAggregate, A::kPhotoCategory, QStringLiteral("Aggregate7"),
            QStringLiteral("Show"), { lib.shared, lib.downloading, viewed }));
    slideShow->setAudioFilePath(QStringLiteral("/music/a b.mp3"));
    slideShow->setTransitionAndDelayOfItemWithKey(3, 2.5, viewed->itemID());
    addCollection(registry, A::kSlideShowAggregate, A::kPhotoCategory, QStringLiteral("Aggregate8"),
        QStringLiteral("Silent"), {});
    addCollection(registry, A::kBurnAggregate, A::kMixedCategory, QStringLiteral("Aggregate9"),
        QStringLiteral("Burn Collection"), { video, paused });
    // Its only item is still downloading and is left out of the file. The collection itself stays
    // and comes back empty, which is not the same as being dropped.
    addCollection(registry, A::kDownloadingAggregate, A::kMixedCategory, QStringLiteral("Aggregate10"),
        QStringLiteral("Downloading"), { lib.downloading });
    addCollection(registry, A::kSearchInAggregate, A::kPhotoCategory, QStringLiteral("Aggregate11"),
        QStringLiteral("sun"), { lib.shared });

    auto search = std::static_pointer_cast<QVCustomAggregate>(addCollection(registry, A::kSiteSearchAggregate,
        A::kVideoCategory, QStringLiteral("Aggregate12"), QStringLiteral("cats"), searchItems));
    search->setSiteKey(QStringLiteral("http://videos.example"));
    search->setSearchTerm(QStringLiteral("cats & dogs"));
    // This flag decides whether a search is kept. Aggregate12 comes back with it; Aggregate13,
    // which never gets it, is missing after the load and also disappears from the parents of the
    // shared photo.
    search->setSearchAggregateIsSaved(true);
    auto unsavedSearch = std::static_pointer_cast<QVCustomAggregate>(addCollection(registry, A::kSiteSearchAggregate,
        A::kPhotoCategory, QStringLiteral("Aggregate13"), QStringLiteral("dogs"), { lib.shared }));
    unsavedSearch->setSearchTerm(QStringLiteral("dogs"));
    // A site listing is kept because it belongs to an account. This one has a user name and
    // returns, while the listing made after it, under the bare site address, has none and is
    // dropped.
    auto account = std::static_pointer_cast<QVCustomAggregate>(addCollection(registry, A::kSiteListingAggregate,
        A::kPhotoCategory, QStringLiteral("account-joe"), QStringLiteral("joe's photos"), { viewed, fresh }));
    account->setSiteKey(QStringLiteral("http://photos.example"));
    account->setUserName(QStringLiteral("joe"));
    account->setUserPassword(QStringLiteral("s3cret-Pässword"));
    addCollection(registry, A::kSiteListingAggregate, A::kPhotoCategory, QStringLiteral("http://photos.example"),
        QStringLiteral("Photos Site"), { lib.shared, viewed });

    lib.smart = addCollection(registry, A::kSmartAggregate, A::kPhotoCategory, QStringLiteral("Aggregate14"),
        QStringLiteral("Smart cats"), { viewed, fresh });
    auto smart = std::static_pointer_cast<QVSmartAggregate>(lib.smart);
    smart->setSiteKey(QStringLiteral("http://photos.example"));
    smart->setUserName(QStringLiteral("ann"));
    smart->setUserPassword(QStringLiteral("other-secret"));
    smart->setNumberOfResultsPerPage(100);
    // The three filters hold a text, an empty text and a number, so each kind of value goes
    // through the file. The empty text is the one that changes: its entry is gone from the
    // attributes after a load.
    smart->setAggregateAttributes({
        { Rules::kTransferOptionKey, 1 },
        { Rules::kFilterSelectionKey, 1 },
        { Rules::kActions,
            QVariantList { QVariantMap { { Rules::kActionKey, 0 }, { Rules::kDownloadOptionKey, 0 } },
                QVariantMap { { Rules::kActionKey, 1 }, { Rules::kDownloadOptionKey, 3 },
                    { Rules::kDownloadTime, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 0), QTimeZone(3600)) } } } },
        { Rules::kFilters,
            QVariantList { QVariantMap { { Rules::kFilterKey, 0 }, { Rules::kOptionKey, 2 },
                               { Rules::kValueKey, QStringLiteral("cats") } },
                QVariantMap {
                    { Rules::kFilterKey, 1 }, { Rules::kOptionKey, 2 }, { Rules::kValueKey, QStringLiteral("") } },
                QVariantMap { { Rules::kFilterKey, 2 }, { Rules::kOptionKey, 1 }, { Rules::kValueKey, 3.5 } } } },
    });
    smart->setScheduledDownloadState(QVScheduledAggregateInterface::kScheduleDownloading);

    // The highest numbered key above is 14. With the counter at 20, a loaded registry that gives
    // Aggregate21 next must have taken the number from the stored counter and not from the keys it
    // found.
    registry.aggregateFactory().setAggregateKeyCount(20);
    return lib;
}

// The snapshot the loaded registry must show: what the file keeps of the original.
Snapshot expectedAfterLoad(Snapshot lines)
{
    // The map is sorted, so all lines with one prefix stand together: lower_bound finds the first,
    // and the loop erases until the prefix no longer fits. The slash at the end of a prefix
    // matters, since "Aggregate1" without it would also take the lines of Aggregate10 to
    // Aggregate14.
    const auto dropPrefix = [&lines](const std::string& prefix) {
        for (auto it = lines.lower_bound(prefix); it != lines.end() && it->first.rfind(prefix, 0) == 0;)
            it = lines.erase(it);
    };
    // Not kept: a search the user did not save, a listing without an account.
    dropPrefix("Aggregate13/");
    dropPrefix("http://photos.example/");
    // Collections that keep only downloaded items.
    dropPrefix("Aggregate5/items/p-new/");
    // Dropping the item's lines does not touch the collection's order line, which still names the
    // item. Every item that is dropped needs both changes.
    lines["Aggregate5/order"] = "p-shared";
    dropPrefix("Aggregate9/items/p-paused/");
    lines["Aggregate9/order"] = "v-1";
    dropPrefix("Aggregate10/items/p-loading/");
    lines["Aggregate10/order"] = "";
    dropPrefix("account-joe/items/p-new/");
    lines["account-joe/order"] = "p-viewed";
    dropPrefix("Aggregate14/items/p-new/");
    lines["Aggregate14/order"] = "p-viewed";
    for (auto& [key, value] : lines) {
        // Nothing downloads at the next start.
        if (key.size() > 6 && key.compare(key.size() - 6, 6, "/state") == 0 && value == "1")
            value = "0";
        // Unsaved collections are gone from the parents.
        if (key.size() > 8 && key.compare(key.size() - 8, 8, "/parents") == 0) {
            // A parents value of "Aggregate1,Aggregate13,Aggregate5" becomes
            // "Aggregate1,Aggregate5". Only collections that are gone altogether are taken out:
            // p-new still names Aggregate5 as a parent when it is read from the favourites,
            // although Aggregate5 itself no longer lists it.
            QStringList parents = QString::fromStdString(value).split(QLatin1Char(','), Qt::SkipEmptyParts);
            parents.removeAll(QStringLiteral("Aggregate13"));
            parents.removeAll(QStringLiteral("http://photos.example"));
            value = parents.join(QLatin1Char(',')).toStdString();
        }
        // Characters XML cannot carry are left out.
        if (key.size() > 6 && key.compare(key.size() - 6, 6, "/title") == 0 && key.find("v-1") != std::string::npos)
            value = "badtitle with controls";
    }
    // An empty criterion text reads back as no text.
    lines["Aggregate14/attributes"] = QString::fromStdString(lines["Aggregate14/attributes"])
                                          .replace(QStringLiteral(",\"VALUE_KEY\":\"\""), QString())
                                          .toStdString();
    lines["Aggregate14/schedule"] = "0"; // saved while downloading
    lines["Aggregate4/schedule"] = "1"; // saved scheduled and downloading
    return lines;
}

TEST_F(UserDataFileTest, RoundTripKeepsEveryCollectionTypeItemStateAndOddText)
{
    const UserDataRegistry original = fresh();
    const Library lib = buildFullLibrary(*original.registry);
    // Taken before the save and used twice: to show that saving left the library in memory alone,
    // and as the base from which the expected result of the load is worked out.
    const Snapshot before = snapshot(*original.registry);
    {
        QVSaveDataConversion adapter;
        ASSERT_EQ(original.registry->serializeWithObjectToTemp(adapter, false), 0);
    }
    // Saving changes nothing in memory.
    EXPECT_EQ(lib.downloading->state(), QVMediaItem::kDownloading);
    EXPECT_EQ(describeDifferences(before, snapshot(*original.registry)), "");

    const QByteArray bytes = readAll(folder + QStringLiteral("/Save.xml"));
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // Only the plain ASCII start of the password is searched for, so the check does not depend on
    // how its accented letter would be encoded or escaped.
    EXPECT_FALSE(bytes.contains("s3cret")) << "a password reached the file";
    EXPECT_FALSE(bytes.contains("other-secret")) << "a password reached the file";
    EXPECT_FALSE(bytes.contains("Aggregate_User_Password"));
    const XmlDocument document = XmlDocument::fromBytes(bytes, {});
    ASSERT_FALSE(document.isNull());
    EXPECT_EQ(document.root().name(), QStringLiteral("Quorvel"));
    EXPECT_EQ(document.root().firstChildElement().attribute(QStringLiteral("Application_Version_Number")),
        QStringLiteral("3.0"));
    EXPECT_EQ(
        document.root().firstChildElement().attribute(QStringLiteral("Aggregate_Key_Count")), QStringLiteral("20"));
    // The End element has to be the very last one, since it shows that the writer got through the
    // whole library. In the choice tests, a 3.0 file counts as cut short without it, and only the
    // older 2.5 file loads that way.
    XmlNode last = document.root().firstChildElement();
    while (!last.nextSiblingElement().isNull())
        last = last.nextSiblingElement();
    EXPECT_EQ(last.name(), QStringLiteral("End"));
    // The XML declaration's own line and the final line end are cut off first; after that no line
    // break or tab may be left. As some names and titles contain both, this also shows that they
    // were written as character references.
    const QByteArray body = bytes.mid(bytes.indexOf('\n') + 1).trimmed();
    EXPECT_FALSE(body.contains('\n') || body.contains('\t') || body.contains("> <"))
        << "nothing but elements between the elements";
    // The key counter is kept in two places, the file and the defaults, so that an older file
    // cannot bring back numbers that were already given out.
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerValue(QVUserDataFile::kKeyCountDefaultsKey), 20);

    const UserDataRegistry loaded = load();
    EXPECT_EQ(describeDifferences(expectedAfterLoad(before), snapshot(*loaded.registry)), "");
    EXPECT_EQ(loaded.store->loadedFilePath(), folder + QStringLiteral("/Save.xml"));
    EXPECT_EQ(loaded.registry->versionOfXMLFileUsedForReading(), QStringLiteral("3.0"));
    EXPECT_EQ(loaded.registry->aggregateFactory().aggregateKeyCount(), 20);
    EXPECT_EQ(loaded.registry->aggregateFactory().generateAggregateKey(), QStringLiteral("Aggregate21"));
    EXPECT_TRUE(posted.empty());

    // One object per item, whichever collections list it.
    const QString shared = lib.shared->itemID();
    // The comparisons below are between pointers, not contents. If each collection had a copy of
    // its own, a change made to the photo through one collection would not show in the others. The
    // last comparison makes sure the object comes from the file and is not the original still in
    // memory.
    const QVMediaItemPtr one = loaded.registry->aggregateForKey(QStringLiteral("Aggregate1"))->itemForKey(shared);
    ASSERT_TRUE(one);
    for (const char* key : { "Aggregate5", "Aggregate6", "Aggregate7", "Aggregate11" })
        EXPECT_EQ(loaded.registry->aggregateForKey(QString::fromLatin1(key))->itemForKey(shared), one) << key;
    EXPECT_NE(one, lib.shared);
    // The password came back from the keychain, not the file.
    auto account
        = std::dynamic_pointer_cast<QVCustomAggregate>(loaded.registry->aggregateForKey(QStringLiteral("account-joe")));
    ASSERT_TRUE(account);
    EXPECT_EQ(account->userPassword(), QStringLiteral("s3cret-Pässword"));
    // No predefined collection was made again: the file had all four.
    EXPECT_EQ(loaded.registry->aggregateList().size(), original.registry->aggregateList().size() - 2);
}

TEST_F(UserDataFileTest, ALoadedLibrarySavesTheSameFileAgain)
{
    // The file goes through two loads. The first save writes counter 1, the registry loaded from
    // it writes 2 to the same file, and the one loaded from that writes 3 to the alternate file.
    // Only the last two saves are compared, as the first still holds things that a load drops.
    const UserDataRegistry original = fresh();
    buildFullLibrary(*original.registry);
    QVSaveDataConversion first;
    ASSERT_EQ(original.registry->serializeWithObjectToTemp(first, false), 0);
    // The first load drops what is not kept; from then on a load and a save change nothing.
    const UserDataRegistry once = load();
    QVSaveDataConversion second;
    ASSERT_EQ(once.registry->serializeWithObjectToTemp(second, false), 0);
    const QByteArray bytes = readAll(folder + QStringLiteral("/Save.xml"));
    const UserDataRegistry twice = load();
    QVSaveDataConversion third;
    ASSERT_EQ(twice.registry->serializeWithObjectToTemp(third, true), 0);
    // The same bytes but for the save counter, one higher.
    QByteArray expected = bytes;
    expected.replace(" Save_Counter=\"2\"", " Save_Counter=\"3\"");
    // Makes sure the replacement found its text. Without this, a file with another counter would
    // leave both arrays equal here, and the comparison below would fail without showing why.
    ASSERT_NE(expected, bytes);
    EXPECT_EQ(readAll(folder + QStringLiteral("/.~Save.xml")), expected);
}

// A library file laid out by hand or by a formatter: indented with spaces or with tabs, with Windows line ends, or
// all of these mixed.
enum class Layout { Spaces, Tabs, WindowsLineEnds, Mixed };

// Parses the compact file and writes each token again with indentation, so the content stays the
// same and only the white space between elements differs. A negative indent makes the writer use
// one tab for each level instead of two spaces.
QByteArray laidOut(const QByteArray& compact, Layout layout)
{
    QXmlStreamReader reader(compact);
    QByteArray indented;
    QXmlStreamWriter writer(&indented);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(layout == Layout::Tabs ? -1 : 2);
    while (!reader.atEnd()) {
        reader.readNext();
        // On a parse error the reader is at its end and the loop stops; the error token itself
        // must not be passed to the writer.
        if (!reader.hasError())
            writer.writeCurrentToken(reader);
    }
    // The writer puts line breaks inside attribute values down as character references, so this
    // changes only the line ends between elements and leaves the titles alone.
    if (layout == Layout::WindowsLineEnds)
        indented.replace("\n", "\r\n");
    if (layout != Layout::Mixed)
        return indented;
    QList<QByteArray> lines = indented.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray& line = lines[i];
        const qsizetype depth = line.size() - line.trimmed().size();
        if (i % 3 == 0)
            line = QByteArray(depth, '\t') + line.trimmed();
        else if (i % 3 == 1)
            line += "\r";
        else
            line += "\n \t";
    }
    return lines.join('\n');
}

class UserDataLayoutTest : public UserDataFileTest, public ::testing::WithParamInterface<Layout> { };

TEST_P(UserDataLayoutTest, AnIndentedFileLoadsAsTheCompactOne)
{
    const UserDataRegistry original = fresh();
    buildFullLibrary(*original.registry);
    const Snapshot before = snapshot(*original.registry);
    {
        QVSaveDataConversion adapter;
        ASSERT_EQ(original.registry->serializeWithObjectToTemp(adapter, false), 0);
    }
    const QString path = folder + QStringLiteral("/Save.xml");
    const QByteArray text = laidOut(readAll(path), GetParam());
    // Makes sure the layout really changed. If the file were still compact, the rest of the test
    // would pass without having tried an indented one.
    ASSERT_TRUE(text.contains("\n  <") || text.contains("\n\t<")) << text.left(400).toStdString();
    write(QStringLiteral("Save.xml"), text);

    const UserDataRegistry loaded = load();
    EXPECT_EQ(loaded.store->loadedFilePath(), path);
    EXPECT_EQ(describeDifferences(expectedAfterLoad(before), snapshot(*loaded.registry)), "");
    EXPECT_EQ(postedCount(kQVUserDataFileUnreadableNotification), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, UserDataLayoutTest,
    ::testing::Values(Layout::Spaces, Layout::Tabs, Layout::WindowsLineEnds, Layout::Mixed));

// ---- choosing the file and the versions ----

struct FileCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from the other cases.
    const char* name;
    const char* main; // fixture for Save.xml, "garbage" for bytes that do not parse, nullptr for none
    const char* alternate; // the same for .~Save.xml
    const char* loaded; // "Save.xml", ".~Save.xml" or nullptr
    QStringList keys; // collections from the file
    int unreadable; // files moved aside
    int collections; // registered after the load, the predefined ones included
    int filesAfterSave; // in the folder once "Save.xml" has been written again
};

// The two collections that complete-3.0.xml is expected to bring. The first also fills the place
// of one predefined collection, so the load adds three more and five are registered in all.
const QString kPhotos = QStringLiteral("Aggregate2");
const QString kHolidays = QStringLiteral("Aggregate5");

class UserDataFileChoiceTest : public UserDataFileTest, public ::testing::WithParamInterface<FileCase> { };

TEST_P(UserDataFileChoiceTest, LoadsTheUsableFileAndMovesTheOthersAside)
{
    const FileCase& c = GetParam();
    QDir().mkpath(folder);
    // A null source leaves the file out, so a case can describe a folder with neither, one or both
    // files. An assertion that fails in here ends only the lambda.
    const auto put = [this](const char* source, const QString& name) {
        if (!source)
            return;
        if (qstrcmp(source, "garbage") == 0) {
            QFile file(folder + QLatin1Char('/') + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The length is given because the first byte is zero: taken as an ordinary C string,
            // the text would end there and the file would be empty instead of unreadable.
            file.write("\x00\x01 this is not XML <<<", 22);
        } else {
            place(source, name);
        }
    };
    put(c.main, QStringLiteral("Save.xml"));
    put(c.alternate, QStringLiteral(".~Save.xml"));
    // The fixtures carry no save counter; "Save.xml" is the more recent file.
    setModified(QStringLiteral(".~Save.xml"), QDateTime::currentDateTimeUtc().addSecs(-60));
    const QByteArray mainBytes = readAll(folder + QStringLiteral("/Save.xml"));

    const UserDataRegistry loaded = load();
    // With no usable file the path is empty, although the load still ends with a working library
    // made of the predefined collections.
    EXPECT_EQ(loaded.store->loadedFilePath(),
        c.loaded ? folder + QLatin1Char('/') + QString::fromLatin1(c.loaded) : QString());
    for (const QString& key : c.keys)
        EXPECT_TRUE(loaded.registry->aggregateForKey(key)) << key.toStdString();
    // The four predefined collections are always there afterwards.
    int option = 0;
    // The number collects over the whole list what each collection contributes. 15 has its lowest
    // four bits set, so all four predefined kinds were found, whether they came from the file or
    // were made by the load.
    for (const auto& aggregate : loaded.registry->aggregateList())
        QVAggregateController::createOptionForAggregateTypeCategoryType(
            option, aggregate->aggregateType(), aggregate->aggregateCategoryType());
    EXPECT_EQ(option, 15);
    EXPECT_EQ(loaded.registry->aggregateList().size(), c.collections);

    EXPECT_EQ(postedCount(kQVUserDataFileUnreadableNotification), c.unreadable);
    // Moving aside is a rename from the user's point of view: the file must exist at its new path
    // and be gone from the old one, so the next save cannot write over it.
    for (const QVNotification& note : posted) {
        const QString moved = note.userInfo.value(kUserDataMovedAsidePathKey).toString();
        EXPECT_TRUE(QFile::exists(moved)) << moved.toStdString();
        EXPECT_FALSE(QFile::exists(note.userInfo.value(kUserDataFilePathKey).toString()));
    }
    if (c.unreadable == 0 && c.main) {
        EXPECT_EQ(readAll(folder + QStringLiteral("/Save.xml")), mainBytes) << "a usable file was touched";
    }

    // The next saves write fresh files beside whatever was moved aside.
    QVSaveDataConversion adapter;
    // In the case mainCutShort, the broken main file was moved aside and the alternate one stays,
    // so the new Save.xml makes three files. With both cut short, two files set aside and the new
    // one also make three.
    EXPECT_EQ(loaded.registry->serializeWithObjectToTemp(adapter, false), 0);
    EXPECT_EQ(filesInFolder().size(), c.filesAfterSave) << filesInFolder().join(QLatin1Char(' ')).toStdString();
}

// The number of collections follows from the file. In oldWithoutEnd the only collection is itself
// a predefined one, so three are added and the total is 4. In unknownType neither of the two that
// load is, so all four are added and the total is 6.
INSTANTIATE_TEST_SUITE_P(Files, UserDataFileChoiceTest,
    ::testing::Values(FileCase { "noFiles", nullptr, nullptr, nullptr, {}, 0, 4, 1 },
        FileCase { "complete", "complete-3.0.xml", nullptr, "Save.xml", { kPhotos, kHolidays }, 0, 5, 1 },
        FileCase {
            "mainCutShort", "incomplete-3.0.xml", "complete-3.0.xml", ".~Save.xml", { kPhotos, kHolidays }, 1, 5, 3 },
        FileCase { "bothCutShort", "incomplete-3.0.xml", "incomplete-3.0.xml", nullptr, {}, 2, 4, 3 },
        FileCase { "mainGarbage", "garbage", nullptr, nullptr, {}, 1, 4, 2 },
        FileCase {
            "mainGarbageAlternateGood", "garbage", "complete-3.0.xml", ".~Save.xml", { kPhotos, kHolidays }, 1, 5, 3 },
        FileCase { "oldWithoutEnd", "old-2.5.xml", nullptr, "Save.xml", { QStringLiteral("Aggregate3") }, 0, 4, 1 },
        FileCase { "unknownType", "unknown-type.xml", nullptr, "Save.xml",
            { QStringLiteral("Aggregate10"), QStringLiteral("Aggregate12") }, 0, 6, 1 }),
    [](const ::testing::TestParamInfo<FileCase>& param) { return std::string(param.param.name); });

// ---- the version rules and old layouts ----

TEST_F(UserDataFileTest, ANewerFileIsRefusedAndNeverWrittenOver)
{
    place("newer-3.1.xml", QStringLiteral("Save.xml"));
    place("complete-3.0.xml", QStringLiteral(".~Save.xml"));
    const QByteArray mainBytes = readAll(folder + QStringLiteral("/Save.xml"));
    const QByteArray alternateBytes = readAll(folder + QStringLiteral("/.~Save.xml"));

    // The older file beside it is whole and could be read, but is not used in its place: the user
    // would see an outdated library, and the next save would build on it. The load ends with the
    // four predefined collections only.
    const UserDataRegistry loaded = load();
    EXPECT_EQ(postedCount(kQVLowerVersionOfApplication), 1);
    EXPECT_EQ(postedCount(kQVUserDataFileUnreadableNotification), 0);
    EXPECT_TRUE(loaded.store->refusedNewerFile());
    EXPECT_FALSE(loaded.registry->aggregateForKey(QStringLiteral("Aggregate40")));
    EXPECT_FALSE(loaded.registry->aggregateForKey(QStringLiteral("Aggregate5"))) << "the older file was loaded";
    EXPECT_EQ(loaded.registry->aggregateList().size(), 4);

    // The refusal lasts as long as the store does and covers both files, not just the one that was
    // too new. A save returns -1 and leaves the bytes on disk as they were.
    for (const bool alternate : { false, true }) {
        QVSaveDataConversion adapter;
        EXPECT_EQ(loaded.registry->serializeWithObjectToTemp(adapter, alternate), -1);
    }
    EXPECT_EQ(readAll(folder + QStringLiteral("/Save.xml")), mainBytes);
    EXPECT_EQ(readAll(folder + QStringLiteral("/.~Save.xml")), alternateBytes);
}

TEST_F(UserDataFileTest, AnOldFileTakesTheVideoMetadataFromTheVideoElement)
{
    place("old-2.5.xml", QStringLiteral("Save.xml"));
    const UserDataRegistry loaded = load();
    const auto library = loaded.registry->aggregateForKey(QStringLiteral("Aggregate3"));
    ASSERT_TRUE(library);
    // The cast gives null both when the item is missing and when it is of another class, so the
    // one assertion after it covers both.
    const auto video = std::dynamic_pointer_cast<QVVideoItem>(library->itemForKey(QStringLiteral("v1")));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->playTime(), QStringLiteral("00:01:05"));
    EXPECT_EQ(video->author(), QStringLiteral("video author"));
    EXPECT_EQ(video->category(), QStringLiteral("Music"));
    EXPECT_EQ(video->comment(), QStringLiteral("kept on the video"));
    EXPECT_EQ(video->description(), QStringLiteral("long clip"));
    EXPECT_EQ(video->size(), QStringLiteral("999"));
    EXPECT_EQ(video->rating(), 4.5);
    EXPECT_EQ(video->dateAdded(), QDateTime(QDate(2008, 1, 1), QTime(7, 59, 58), QTimeZone::utc()));
    EXPECT_TRUE(video->isRestricted());
    EXPECT_EQ(video->state(), QVMediaItem::kViewed);
    // The registry reports the version of the file and not that of the program. Items look at it
    // while they are being read to find out which layout applies.
    EXPECT_EQ(loaded.registry->versionOfXMLFileUsedForReading(), QStringLiteral("2.5"));
}

TEST_F(UserDataFileTest, ABetaSlideShowTakesItsOrderAndValuesFromTheThreeRuns)
{
    place("beta-slideshow.xml", QStringLiteral("Save.xml"));
    const UserDataRegistry loaded = load();
    const auto show = std::dynamic_pointer_cast<QVSlideShowAggregate>(
        loaded.registry->aggregateForKey(QStringLiteral("Aggregate4")));
    ASSERT_TRUE(show);
    // The order s3, s1, s2 is neither sorted nor reversed, so it can only have come from the file.
    // The values below are looked up by item key, so a run matched to the wrong item would show.
    EXPECT_EQ(show->keyArray(), QStringList({ QStringLiteral("s3"), QStringLiteral("s1"), QStringLiteral("s2") }));
    EXPECT_EQ(show->audioFilePath(), QStringLiteral("/music/song.mp3"));
    EXPECT_EQ(show->transitionOfItemWithKey(QStringLiteral("s3")), 3);
    EXPECT_EQ(show->timeDelayOfItemWithKey(QStringLiteral("s3")), 5.0);
    EXPECT_EQ(show->transitionOfItemWithKey(QStringLiteral("s1")), 2);
    EXPECT_EQ(show->timeDelayOfItemWithKey(QStringLiteral("s1")), 2.5);
    EXPECT_EQ(show->transitionOfItemWithKey(QStringLiteral("s2")), 0);
}

TEST_F(UserDataFileTest, AnUnknownCollectionTypeIsSkippedWithoutSwallowingTheNext)
{
    place("unknown-type.xml", QStringLiteral("Save.xml"));
    const UserDataRegistry loaded = load();
    // The collection of unknown type stands between these two. It must be skipped together with
    // its items: a reader that stopped too early or went too far would lose the third collection
    // or give it the wrong items.
    const auto first = loaded.registry->aggregateForKey(QStringLiteral("Aggregate10"));
    const auto third = loaded.registry->aggregateForKey(QStringLiteral("Aggregate12"));
    ASSERT_TRUE(first && third);
    EXPECT_EQ(first->aggregateName(), QStringLiteral("First"));
    EXPECT_EQ(first->keyArray(), QStringList { QStringLiteral("a") });
    EXPECT_EQ(third->aggregateName(), QStringLiteral("Third"));
    EXPECT_EQ(third->keyArray(), QStringList { QStringLiteral("c") });
    EXPECT_EQ(third->itemForKey(QStringLiteral("c"))->state(), QVMediaItem::kViewed);
    EXPECT_FALSE(loaded.registry->aggregateForKey(QStringLiteral("Aggregate11")));
}

TEST_F(UserDataFileTest, TheKeyCounterNeverGoesBackToKeysAlreadyUsed)
{
    // The alternate file is older than keys the defaults (and the file's own collections) already used.
    place("complete-3.0.xml", QStringLiteral(".~Save.xml"));
    // The three predefined collections the file lacks take the next keys.
    UserDefaults::standardUserDefaults().setValue(QVUserDataFile::kKeyCountDefaultsKey, 30);
    // The defaults say 30, which is more than the file's own number, and the three collections
    // made by the load take 31 to 33.
    EXPECT_EQ(load().registry->aggregateFactory().aggregateKeyCount(), 33);
    UserDefaults::standardUserDefaults().setValue(QVUserDataFile::kKeyCountDefaultsKey, 0);
    // With nothing in the defaults the file's number counts. The same three collections bring it
    // to 10, so the count went on from 7.
    EXPECT_EQ(load().registry->aggregateFactory().aggregateKeyCount(), 10);
}

// ---- the most recent whole file wins ----

struct RecencyCase {
    const char* name;
    // A value of 5 means five saves before the one that stays, so the file carries counter 6. A
    // value of -1 makes one ordinary save, and its counter is then cut out of the bytes.
    qint64 mainCounterAfter; // saves the main file's writer made before it (-1: the counter is taken out)
    qint64 alternateCounterAfter;
    bool mainModifiedLater;
    const char* loaded; // the collection name that comes back
};

class UserDataRecencyTest : public UserDataFileTest, public ::testing::WithParamInterface<RecencyCase> { };

TEST_P(UserDataRecencyTest, LoadsTheMoreRecentOfTwoWholeFiles)
{
    const RecencyCase& c = GetParam();
    // Each file is written by a registry of its own that has not looked into the folder, so the
    // two counters do not depend on each other. The second save can therefore have the lower one.
    saveLibraryNamed(QStringLiteral("main"), false, std::max<qint64>(c.mainCounterAfter, 0));
    saveLibraryNamed(QStringLiteral("alternate"), true, std::max<qint64>(c.alternateCounterAfter, 0));
    for (const auto& [name, after] : { std::pair { QStringLiteral("Save.xml"), c.mainCounterAfter },
             std::pair { QStringLiteral(".~Save.xml"), c.alternateCounterAfter } }) {
        if (after >= 0)
            continue;
        QByteArray bytes = readAll(folder + QLatin1Char('/') + name);
        // The text searched for is 15 characters long, so the value starts at 15 past the match,
        // and the search for the closing quote begins there. For counter 1 the removal takes 17
        // characters, from the leading space to that quote, and the element stays well formed.
        const qsizetype at = bytes.indexOf(" Save_Counter=\"");
        ASSERT_GT(at, 0);
        bytes.remove(at, bytes.indexOf('"', at + 15) + 1 - at);
        write(name, bytes);
    }
    // The times are set after the last write, because writing a file renews its time. A minute
    // between them is far more than the coarsest file time needs to tell them apart.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    setModified(QStringLiteral("Save.xml"), c.mainModifiedLater ? now : now.addSecs(-60));
    setModified(QStringLiteral(".~Save.xml"), c.mainModifiedLater ? now.addSecs(-60) : now);

    const UserDataRegistry loaded = load();
    EXPECT_EQ(loadedName(loaded), QString::fromLatin1(c.loaded));
    EXPECT_EQ(postedCount(kQVUserDataFileUnreadableNotification), 0);
}

// In the first case the main file has counter 1 and a later time, the alternate has counter 6, and
// the counter decides. As soon as one of the two has no counter they cannot be compared, and the
// later file wins whatever number the other carries.
INSTANTIATE_TEST_SUITE_P(Files, UserDataRecencyTest,
    ::testing::Values(RecencyCase { "higherCounterBeatsLaterTime", 0, 5, true, "alternate" },
        RecencyCase { "higherCounterOfTheMainFile", 5, 0, false, "main" },
        RecencyCase { "withoutCountersTheLaterFile", -1, -1, false, "alternate" },
        RecencyCase { "withoutCountersTheLaterMainFile", -1, -1, true, "main" },
        RecencyCase { "oneCounterMissingTheLaterFile", 5, -1, false, "alternate" }),
    [](const ::testing::TestParamInfo<RecencyCase>& param) { return std::string(param.param.name); });

TEST_F(UserDataFileTest, EachSaveCountsOnFromTheFilesInTheFolder)
{
    saveLibraryNamed(QStringLiteral("first"), false, 2); // counters 1, 2, 3 in Save.xml
    // The load tells the store the highest counter in the folder. Without it the next save would
    // start again at 1 and lose to the older file at the following start.
    const UserDataRegistry loaded = load();
    QVSaveDataConversion adapter;
    ASSERT_EQ(loaded.registry->serializeWithObjectToTemp(adapter, true), 0);
    EXPECT_TRUE(readAll(folder + QStringLiteral("/.~Save.xml")).contains(" Save_Counter=\"4\""));
}

// ---- a repaired file never beats a whole one ----

TEST_F(UserDataFileTest, ADamagedNewerFileLosesToAWholeOlderOne)
{
    // The older file has counter 1 and the newer one 4, so the newer would win if it were whole.
    // That makes the damage the only reason for the result.
    saveLibraryNamed(QStringLiteral("older"), true);
    saveLibraryNamed(QStringLiteral("newer"), false, 3);
    // One changed byte: a quote inside the first item becomes a letter. A repairing parser still reaches "End".
    QByteArray bytes = readAll(folder + QStringLiteral("/Save.xml"));
    // The attribute name and its equals sign take 18 characters, so this is the position of the
    // opening quote itself.
    const qsizetype at = bytes.indexOf("Media_Item_Author=\"") + 18;
    bytes[at] = 'x';
    write(QStringLiteral("Save.xml"), bytes);
    ASSERT_FALSE(XmlDocument::fromBytes(bytes, {}).root().raw()) << "the damage must break well-formedness";

    const UserDataRegistry loaded = load();
    EXPECT_EQ(loadedName(loaded), QStringLiteral("older"));
    EXPECT_EQ(loaded.store->loadedFilePath(), folder + QStringLiteral("/.~Save.xml"));
    // All three photos are there, so the library came from the whole file and not from what a
    // repair could save of the damaged one.
    EXPECT_EQ(loaded.registry->aggregateForKey(QStringLiteral("Aggregate1"))->count(), 3);
    EXPECT_EQ(postedCount(kQVUserDataFileUnreadableNotification), 1);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Save.xml")));
}

TEST_F(UserDataFileTest, ARepairedFileIsUsedOnlyAloneAndThenKeptAside)
{
    saveLibraryNamed(QStringLiteral("damaged"), false);
    QByteArray bytes = readAll(folder + QStringLiteral("/Save.xml"));
    // The broken element comes after End, so everything before it is a complete library that a
    // repairing parser can still reach. There is no second file, which is the one situation in
    // which a repaired file is used.
    bytes.replace("<End/>", "<End/><Broken attr=\"x></Broken>");
    write(QStringLiteral("Save.xml"), bytes);

    const UserDataRegistry loaded = load();
    EXPECT_EQ(loadedName(loaded), QStringLiteral("damaged"));
    // Although its library was loaded, the file is still reported and moved aside with its bytes
    // unchanged. The user keeps the original in case the repair lost something.
    ASSERT_EQ(postedCount(kQVUserDataFileUnreadableNotification), 1);
    const QString aside = posted.front().userInfo.value(kUserDataMovedAsidePathKey).toString();
    EXPECT_EQ(readAll(aside), bytes);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Save.xml")));
}

// ---- what is saved can be loaded ----

TEST_F(UserDataFileTest, ALibraryTooLargeToTakeAtOnceIsWrittenWholeByTheAutosave)
{
    const UserDataRegistry made = fresh();
    // The photos and the user collection's half of them: more items in all than the main thread takes at once.
    const int photos = int(QVUserDataFile::kMaxItemsTakenAtOnce * 2 / 3) + 2;
    // The user collection holds half of the photos again, so the items add up to one and a half
    // times this number. If the limit were 3000, there would be 2002 photos and 1001 repeats, 3003
    // in all and just over it.
    buildPlainLibrary(*made.registry, photos);
    made.registry->createMissingPredefinedAggregates();
    // The autosave does its work after this call returns, so the file can be read only once
    // waitForAutoSaves() has come back.
    made.registry->autoSaveToTemp(false);
    made.registry->waitForAutoSaves();
    ASSERT_EQ(made.registry->autoSaveCount(), 0);
    const UserDataRegistry loaded = load();
    EXPECT_EQ(loaded.registry->aggregateForKey(QStringLiteral("Aggregate1"))->count(), photos);
    // The three collections of the library, every item and field of them.
    const auto library = [](Snapshot lines) {
        // The word Aggregate has nine letters, so the character at index 9 is the first digit of
        // the key. Lines with 1, 2 or 3 there stay; the predefined collections added afterwards
        // have higher keys and are left out.
        std::erase_if(
            lines, [](const auto& line) { return line.first.rfind("Aggregate", 0) != 0 || line.first[9] > '3'; });
        return lines;
    };
    const Snapshot expected = library(snapshot(*made.registry));
    const Snapshot actual = library(snapshot(*loaded.registry));
    // If the filter let nothing through, two empty maps would be equal and the test would prove
    // nothing. The long description after the comparison is put together only when that comparison
    // fails.
    EXPECT_FALSE(expected.empty());
    EXPECT_TRUE(expected == actual) << describeDifferences(expected, actual);
}

TEST_F(UserDataFileTest, ASaveTheReaderWouldRefuseFailsAndKeepsThePreviousFile)
{
    const UserDataRegistry made = fresh();
    buildPlainLibrary(*made.registry, 3);
    QVSaveDataConversion first;
    ASSERT_EQ(made.registry->serializeWithObjectToTemp(first, false), 0);
    const QByteArray before = readAll(folder + QStringLiteral("/Save.xml"));
    // The title is one byte over what the reader accepts for an attribute; each letter t is one
    // byte in UTF-8, so characters and bytes are the same number here. Writing it would give a
    // file that the next start has to reject.
    made.registry->aggregateForKey(QStringLiteral("Aggregate1"))
        ->items()
        .front()
        ->setTitle(QString(qsizetype(XmlDocument::Limits::kMaxAttributeValueBytes) + 1, QLatin1Char('t')));
    QVSaveDataConversion second;
    EXPECT_EQ(made.registry->serializeWithObjectToTemp(second, false), -1);
    EXPECT_EQ(readAll(folder + QStringLiteral("/Save.xml")), before);
    // The only file left is the previous one, so the failed save removed its temporary file too.
    EXPECT_EQ(filesInFolder(), QStringList { QStringLiteral("Save.xml") });
}

TEST(SiteTextCaps, TextsFromASiteAreCutWhereTheyBecomeItems)
{
    const QString huge(11000000, QLatin1Char('a'));
    auto item = std::make_shared<QVVideoItem>();
    item->setTitle(huge);
    item->setTitleForDisplay(huge);
    item->setDescription(huge);
    item->setAuthor(huge);
    item->setCategory(huge);
    item->setDownloadURL(huge);
    item->setPlayTime(huge);
    item->setComment(QStringLiteral("short"));
    // The setters take a text of any length; the limits apply only when this is called. A text
    // under its limit, like the comment here, is left as it is.
    item->capSiteTexts();
    EXPECT_EQ(item->title().size(), QVMediaItem::kMaxSiteTitleLength);
    EXPECT_EQ(item->titleForDisplay().size(), QVMediaItem::kMaxSiteTitleLength);
    EXPECT_EQ(item->description().size(), QVMediaItem::kMaxSiteDescriptionLength);
    EXPECT_EQ(item->author().size(), QVMediaItem::kMaxSiteFieldLength);
    EXPECT_EQ(item->category().size(), QVMediaItem::kMaxSiteFieldLength);
    EXPECT_EQ(item->downloadURL().size(), QVMediaItem::kMaxSiteAddressLength);
    EXPECT_EQ(item->playTime().size(), QVMediaItem::kMaxSiteFieldLength);
    EXPECT_EQ(item->comment(), QStringLiteral("short"));
    // Never half a character.
    const QString emoji
        = QString(QVMediaItem::kMaxSiteFieldLength - 1, QLatin1Char('e')) + QStringLiteral("\U0001F3AC");
    // The emoji takes two UTF-16 units, so the text is one unit longer than allowed. A cut exactly
    // at the limit would leave the first half of the pair, so the cut falls one unit earlier.
    EXPECT_EQ(
        QVMediaItem::cappedText(emoji, QVMediaItem::kMaxSiteFieldLength).size(), QVMediaItem::kMaxSiteFieldLength - 1);
}

// ---- counts in the file never drive the reading ----

QByteArray fileWithItems(const QByteArray& items)
{
    // A complete file with a single collection around the given items. Its item count is fixed at
    // 2 whatever is passed in, so tests can pass another number of items and the reader has to go
    // by the elements it finds.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvel><Aggregate_Key_Count Aggregate_Key_Count=\"7\" "
           "Application_Version_Number=\"3.0\"/><Aggregate_Node Aggregate_Name=\"Videos\" Aggregate_Key=\"Aggregate3\" "
           "Aggregate_Type=\"4\" Aggregate_Category_Type=\"0\" Aggregate_Items_Count=\"2\">"
        + items + "</Aggregate_Node><End/></Quorvel>\n";
}

struct CountCase {
    const char* name;
    const char* firstCount; // the first item's Media_Item_Parent_Aggregates_Count
};

class UserDataCountTest : public UserDataFileTest, public ::testing::WithParamInterface<CountCase> { };

TEST_P(UserDataCountTest, ItemsTakeTheirOwnParentsAndPlayTime)
{
    const QByteArray count = GetParam().firstCount;
    // The first item really has one parent element, whatever its count says. A reader that trusted
    // a count of 3 would run on into the second item and pick up its parent and play time. The
    // second item names another parent, Aggregate9, so that such a mix-up can be seen.
    write(QStringLiteral("Save.xml"),
        fileWithItems("<MediaItem_Node Media_Item_ID=\"v1\" Media_Item_Type=\"0\" Media_Item_State=\"3\" "
                      "Media_Item_Parent_Aggregates_Count=\""
            + count
            + "\"><Media_Item_Parent_Aggregates Aggregate_ParentAggregate_Id=\"Aggregate3\"/>"
              "<VideoItem_Node Video_Item_Play_Time=\"00:01:00\"/></MediaItem_Node>"
              "<MediaItem_Node Media_Item_ID=\"v2\" Media_Item_Type=\"0\" Media_Item_State=\"3\" "
              "Media_Item_Parent_Aggregates_Count=\"1\"><Media_Item_Parent_Aggregates "
              "Aggregate_ParentAggregate_Id=\"Aggregate9\"/><VideoItem_Node Video_Item_Play_Time=\"00:02:00\"/>"
              "</MediaItem_Node>"));
    const UserDataRegistry loaded = load();
    const auto videos = loaded.registry->aggregateForKey(QStringLiteral("Aggregate3"));
    ASSERT_TRUE(videos);
    ASSERT_EQ(videos->keyArray(), QStringList({ QStringLiteral("v1"), QStringLiteral("v2") }));
    const auto first = std::dynamic_pointer_cast<QVVideoItem>(videos->itemForKey(QStringLiteral("v1")));
    const auto second = std::dynamic_pointer_cast<QVVideoItem>(videos->itemForKey(QStringLiteral("v2")));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->parentAggregates(), QStringList { QStringLiteral("Aggregate3") });
    EXPECT_EQ(first->playTime(), QStringLiteral("00:01:00"));
    EXPECT_EQ(second->playTime(), QStringLiteral("00:02:00"));
}

// The true count is 1, and each value misses it in another way: the largest 32-bit number,
// slightly too many, none at all and a negative one.
INSTANTIATE_TEST_SUITE_P(Counts, UserDataCountTest,
    ::testing::Values(CountCase { "huge", "2147483647" }, CountCase { "tooLarge", "3" }, CountCase { "tooSmall", "0" },
        CountCase { "negative", "-5" }),
    [](const ::testing::TestParamInfo<CountCase>& param) { return std::string(param.param.name); });

TEST_F(UserDataFileTest, AnElementWithThousandsOfAttributesIsRefused)
{
    // Every attribute gets a name of its own, because a repeated name alone would already make the
    // file badly formed. What remains to refuse the file for is the sheer number of them.
    QByteArray attributes;
    for (int i = 0; i < 40000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"1\"";
    write(QStringLiteral("Save.xml"),
        fileWithItems("<MediaItem_Node Media_Item_ID=\"v1\" Media_Item_Type=\"1\"" + attributes + "/>"));
    const UserDataRegistry loaded = load();
    EXPECT_TRUE(loaded.store->loadedFilePath().isEmpty());
    EXPECT_EQ(postedCount(kQVUserDataFileUnreadableNotification), 1);
    EXPECT_EQ(loaded.registry->aggregateList().size(), 4);
}

// ---- keys ----

TEST_F(UserDataFileTest, KeysOutOfRangeNeverWrapAndNewKeysAreFree)
{
    // Both the counter and one key hold the largest 32-bit signed number, so simply adding one to
    // either would overflow. The second collection has a small key, which the load must not give
    // out again.
    write(QStringLiteral("Save.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvel><Aggregate_Key_Count Aggregate_Key_Count=\"2147483647\" "
        "Application_Version_Number=\"3.0\"/><Aggregate_Node Aggregate_Name=\"Far\" "
        "Aggregate_Key=\"Aggregate2147483647\" "
        "Aggregate_Type=\"4\" Aggregate_Category_Type=\"1\"/><Aggregate_Node Aggregate_Name=\"Near\" "
        "Aggregate_Key=\"Aggregate2\" Aggregate_Type=\"4\" Aggregate_Category_Type=\"1\"/><End/></Quorvel>\n");
    const UserDataRegistry loaded = load();
    ASSERT_TRUE(loaded.registry->aggregateForKey(QStringLiteral("Aggregate2147483647")));
    QVAggregateFactory& factory = loaded.registry->aggregateFactory();
    // The predefined collections took Aggregate3 onwards: Aggregate2 is the file's.
    EXPECT_EQ(loaded.registry->aggregateForKey(QStringLiteral("Aggregate2"))->aggregateName(), QStringLiteral("Near"));
    // A set drops duplicates, so six entries mean six different keys: two from the file and four
    // for the predefined collections.
    QSet<QString> seen;
    for (const auto& aggregate : loaded.registry->aggregateList())
        seen.insert(aggregate->aggregateKey());
    EXPECT_EQ(seen.size(), 6);
    // A number that had wrapped round would be negative, and a number merely reset could meet a
    // key in use; the two checks cover one each. The keys are not registered, so five calls in a
    // row also show that the counter moves on by itself.
    for (int i = 0; i < 5; ++i) {
        const QString key = factory.generateAggregateKey();
        EXPECT_GT(QVAggregateFactory::keyNumberOf(key), 0) << key.toStdString();
        EXPECT_FALSE(loaded.registry->aggregateForKey(key)) << key.toStdString();
    }
    // At the end of the range the counter starts again at the first free key.
    factory.setAggregateKeyCount(QVAggregateFactory::kMaxKeyNumber);
    const QString key = factory.generateAggregateKey();
    EXPECT_FALSE(loaded.registry->aggregateForKey(key)) << key.toStdString();
    EXPECT_GT(QVAggregateFactory::keyNumberOf(key), 0) << key.toStdString();
}

// ---- leftovers and links ----

TEST_F(UserDataFileTest, TemporaryFilesOfKilledSavesAreRemovedAndNothingElse)
{
    saveLibraryNamed(QStringLiteral("kept"), false);
    // Both names are those of the two save files with a dot and six letters or digits added, which
    // is how the leftovers of a killed save are recognised.
    const QStringList leftovers { QStringLiteral("Save.xml.AbC123"), QStringLiteral(".~Save.xml.x9Yz0Q") };
    // Each of these comes close to the pattern and must stay: a file set aside earlier, a suffix
    // of five characters instead of six, a file unrelated to saving, and a link whose name fits
    // the pattern but which is not a regular file.
    const QStringList others { QStringLiteral("Save.xml.unreadable-20260101-000000"), QStringLiteral("Save.xml.AbC12"),
        QStringLiteral("notes.txt"), QStringLiteral("Save.xml.link01") };
    // The last name is left out because it has to become a link, and a link cannot be made where a
    // file already exists.
    for (const QString& name : leftovers + others.mid(0, 3))
        write(name, "<half");
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/elsewhere"), folder + QStringLiteral("/Save.xml.link01")));
    const UserDataRegistry loaded = load();
    EXPECT_EQ(loadedName(loaded), QStringLiteral("kept"));
    QStringList expected = others;
    expected.append(QStringLiteral("Save.xml"));
    expected.sort();
    // The link points to nothing, and Qt lists broken links only with QDir::System. Both lists are
    // then sorted in the same way, since the order given by QDir need not match that of a string
    // list.
    QStringList present = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    present.sort();
    EXPECT_EQ(present, expected);
}

TEST_F(UserDataFileTest, ALinkAtTheFilesPlaceIsReplacedNotWrittenThrough)
{
    QDir().mkpath(folder);
    // The target lies outside the library folder. Opening Save.xml for writing would follow the
    // link and destroy this file, so its unchanged content shows that the save put a new file in
    // the link's place.
    const QString target = dir.path() + QStringLiteral("/precious.txt");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    ASSERT_TRUE(QFile::link(target, folder + QStringLiteral("/Save.xml")));
    const UserDataRegistry made = fresh();
    buildPlainLibrary(*made.registry, 2);
    QVSaveDataConversion adapter;
    ASSERT_EQ(made.registry->serializeWithObjectToTemp(adapter, false), 0);
    EXPECT_EQ(readAll(target), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo(folder + QStringLiteral("/Save.xml")).isSymLink());
    EXPECT_TRUE(readAll(folder + QStringLiteral("/Save.xml")).contains("<End/>"));
}

} // namespace

namespace {

// A full disk: a small memory file system of the test's own. Mounting one takes the right to (root, or a
// namespace that grants it); without it the test is skipped.
class FullDisk {
public:
    explicit FullDisk(const QString& folder)
        : mFolder(folder)
    {
        // The exit code is 0 only when the mount worked. A command that cannot be started or is
        // refused gives another value, so every kind of failure leads to the test being skipped.
        mMounted = QDir().mkpath(folder)
            && QProcess::execute(QStringLiteral("mount"),
                   { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=64k"),
                       QStringLiteral("tmpfs"), folder })
                == 0;
    }
    // Unmounts only what this object mounted itself. The object must be declared after the
    // temporary directory: it is then destroyed first, and the directory can be deleted once
    // nothing is mounted inside it.
    ~FullDisk()
    {
        if (mMounted)
            QProcess::execute(QStringLiteral("umount"), { mFolder });
    }
    // A copy would unmount the same folder a second time, so copying is ruled out.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool isMounted() const { return mMounted; }

private:
    QString mFolder;
    bool mMounted = false;
};

TEST(UserDataFullDiskTest, ASaveRefusedByAFullDiskSaysSo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UserDefaults::standardUserDefaults().setStoragePathForTesting(dir.path() + QStringLiteral("/defaults.ini"));
    const QString folder = dir.path() + QStringLiteral("/disk");
    const FullDisk disk(folder);
    if (!disk.isMounted())
        GTEST_SKIP() << "a memory file system cannot be mounted here";
    {
        // The inner block ends the registry before the disk is unmounted, because open files would
        // keep it busy. Unlike those from fresh(), this registry is not installed, so only its
        // thumbnail passes have to be waited for.
        const UserDataRegistry made = makeUserDataRegistry(folder);
        buildPlainLibrary(*made.registry, 3000); // far more than the disk holds
        QVSaveDataConversion adapter;
        // A full disk has a return value of its own, apart from the -1 of a save that was refused,
        // so the caller can tell the user to make room.
        EXPECT_EQ(made.registry->serializeWithObjectToTemp(adapter, false), QVXmlWriter::kNoSpaceLeft);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList())
            << "nothing half-written is left";
        made.registry->waitForThumbnailPasses();
    }
    UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
}

} // namespace
