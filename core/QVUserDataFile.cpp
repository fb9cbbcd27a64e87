#include "core/QVUserDataFile.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVCustomAggregate.h"
#include "core/QVElementValues.h"
#include "core/QVMediaItem.h"
#include "core/QVSaveDataConversion.h"
#include "core/QVScheduledAggregateInterface.h"
#include "core/QVSiteAggregateInterface.h"
#include "core/QVSlideShowAggregate.h"
#include "core/QVVideoItem.h"
#include "core/contract/QVSmartFolderRules.h"
#include "platform/AppPaths.h"
#include "platform/NotificationCenter.h"
#include "platform/TextValue.h"
#include "platform/UserDefaults.h"
#include "platform/VersionCompare.h"
#include "platform/XmlDocument.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <optional>
#include <vector>

namespace {

namespace Rules = QVSmartFolderRules;

// Element names.
const QString kKeyCountElement = QStringLiteral("Aggregate_Key_Count");
const QString kAggregateNode = QStringLiteral("Aggregate_Node");
constexpr QLatin1StringView kMediaItemNode("MediaItem_Node");
const QString kAuthenticationNode = QStringLiteral("Authentication_Node");
const QString kSmartFolderNode = QStringLiteral("SmartFolder_Node");
const QString kSmartFolderActionNode = QStringLiteral("SmartFolder_ActionNode");
const QString kSmartFolderFilterNode = QStringLiteral("SmartFolder_FilterNode");
const QString kFavouriteFolderNode = QStringLiteral("FavouriteFolder_Node");
const QString kFavouriteAction = QStringLiteral("Favourite_Action");
const QString kEndElement = QStringLiteral("End");

// Attribute names.
const QString kKeyCount = QStringLiteral("Aggregate_Key_Count");
const QString kVersionNumber = QStringLiteral("Application_Version_Number");
const QString kSaveCounter = QStringLiteral("Save_Counter");
const QString kAggregateName = QStringLiteral("Aggregate_Name");
const QString kAggregateKey = QStringLiteral("Aggregate_Key");
const QString kAggregateType = QStringLiteral("Aggregate_Type");
const QString kAggregateCategory = QStringLiteral("Aggregate_Category_Type");
const QString kAggregateSite = QStringLiteral("Aggregate_Site");
const QString kUnviewedCount = QStringLiteral("Unviewed_Items_Count");
const QString kItemsCount = QStringLiteral("Aggregate_Items_Count");
const QString kSearchTermAttribute = QStringLiteral("Aggregate_Search_Term");
const QString kUserNamePresent = QStringLiteral("Aggregate_User_Name_Is_Present");
const QString kUserName = QStringLiteral("Aggregate_User_Name");
const QString kDownloadState = QStringLiteral("Smart_Folder_Download_State");
const QString kTransferOption = QStringLiteral("Smart_Folder_Transfer_Option");
const QString kFilterSelection = QStringLiteral("Smart_Folder_Filter_Selection");
const QString kResultCount = QStringLiteral("Smart_Folder_Result_Count");
const QString kActionCount = QStringLiteral("Smart_Folder_Download_Action_Count");
const QString kFilterCount = QStringLiteral("Smart_Folder_Filter_Count");
const QString kDownloadAction = QStringLiteral("Smart_Folder_Download_Action");
const QString kDownloadOption = QStringLiteral("Smart_Folder_Download_Option");
const QString kDownloadTimeAttribute = QStringLiteral("Smart_Folder_Download_Time");
const QString kFilterAction = QStringLiteral("Smart_Folder_Filter_Action");
const QString kFilterOption = QStringLiteral("Smart_Folder_Filter_Option");
const QString kFilterValue = QStringLiteral("Smart_Folder_Filter_Value");

// Schedule states of smart folders and the favourites folder that describe work under way; nothing is under way
// at start-up, so they are read back as the state the work would have left behind.
constexpr int kScheduleDownloading = 2;
constexpr int kScheduleScheduledAndDownloading = 7;

bool isSiteType(int type)
{
    return type == QVAggregate::kSiteListingAggregate || type == QVAggregate::kSiteSearchAggregate
        || type == QVAggregate::kSmartAggregate;
}

int intOf(const QVariant& value)
{
    return static_cast<int>(std::clamp<long long>(TextValue::intValue(value), INT_MIN, INT_MAX));
}

// The loader finds elements by the tree's structure and puts the adapter's cursor on them, so a miscounted or
// unknown element cannot shift what is read after it.
XmlNode cursorOf(const QVSaveDataConversion& adapter)
{
    return adapter.currentNode();
}

void putCursorOn(QVSaveDataConversion& adapter, const XmlNode& node)
{
    adapter.setCurrentNode(node);
}

XmlNode firstChildNamed(const XmlNode& parent, const QString& name)
{
    for (XmlNode child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.name() == name)
            return child;
    }
    return {};
}

QString userNameOf(const QVAggregate& aggregate)
{
    const auto* site = dynamic_cast<const QVSiteAggregateInterface*>(&aggregate);
    return site ? site->userName() : QString();
}

// Files of version 3.0 and later end with "End"; a file without it was cut short.
bool versionRequiresEnd(const QString& version)
{
    return !version.isEmpty() && VersionCompare::compare(version, QVUserDataFile::kFileVersion) >= 0;
}

} // namespace

// ---- the store ----

// What the collection's element says beyond its own attributes, for reading the rest of it.
struct QVUserDataFile::AggregateReading {
    int itemsCount = 0;
    bool accountPresent = false;
};

struct QVUserDataFile::Choice {
    bool used = false; // the chosen file was read whole
    bool recovered = false; // the chosen file is damaged: only a repaired reading of it could be used
    bool newer = false; // a file was written by a newer version of the program: nothing is loaded
    QString path;
    QString suspect; // the file the last start was reading when it ended: never read again
    QStringList unusable; // files that exist but could not be used
    std::unique_ptr<StreamLoader> loaded; // what the chosen file holds
};

namespace {

// One of the two files, with what its first element says.
struct Candidate {
    QString path;
    QString version;
    qint64 saveCounter = -1; // -1: the file has none (older files) or it cannot be read
    QDateTime modified;
};

// The most recent first: by save counter when both files have one, else by modification time; "Save.xml"
// first on a tie.
bool isMoreRecent(const Candidate& a, const Candidate& b)
{
    if (a.saveCounter >= 0 && b.saveCounter >= 0)
        return a.saveCounter > b.saveCounter;
    return a.modified > b.modified;
}

// While a file of the folder is read, a note beside it names it. A start that ends inside the read (a parser's
// crash, a kill) leaves the note behind, and the next start keeps that file aside instead of ending on it again.
class LoadingNote {
public:
    explicit LoadingNote(const QString& path)
        : mNote(notePathFor(path))
    {
        QSaveFile note(mNote);
        if (note.open(QIODevice::WriteOnly)) {
            note.write(QFileInfo(path).absoluteFilePath().toUtf8());
            note.commit();
        }
    }
    ~LoadingNote() { QFile::remove(mNote); }
    LoadingNote(const LoadingNote&) = delete;
    LoadingNote& operator=(const LoadingNote&) = delete;

    // The file a read that never ended was reading, found by the note beside `path`; the note is let go of.
    static QString takeSuspectBeside(const QString& path)
    {
        const QString notePath = notePathFor(path);
        QFile note(notePath);
        if (!note.open(QIODevice::ReadOnly))
            return {};
        QString suspect = QString::fromUtf8(note.read(PATH_MAX));
        note.close();
        QFile::remove(notePath);
        return suspect;
    }

private:
    static QString notePathFor(const QString& path)
    {
        return QFileInfo(path).absolutePath() + QLatin1Char('/') + QVUserDataFile::kLoadingNoteFileName;
    }

    const QString mNote;
};

qint64 saveCounterOf(const QString& text)
{
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return -1;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : -1;
}

} // namespace

QVUserDataFile::QVUserDataFile(QString folder)
    : mFolder(std::move(folder))
{
}

QVUserDataFile::~QVUserDataFile() = default;

std::shared_ptr<QVUserDataFile> QVUserDataFile::installIn(QVAggregateController& registry)
{
    auto store = std::make_shared<QVUserDataFile>();
    registry.setUserDataStore(store);
    return store;
}

QString QVUserDataFile::filePath(bool alternate) const
{
    QString folder = mFolder;
    if (folder.isEmpty())
        folder = AppPaths::userDataDir();
    else if (!QDir().mkpath(folder))
        return {};
    if (folder.isEmpty())
        return {};
    return folder + QLatin1Char('/') + (alternate ? kAlternateSaveFileName : kSaveFileName);
}

QString QVUserDataFile::fileNameForReading(bool alternate) const
{
    const QString path = filePath(alternate);
    return !path.isEmpty() && QFileInfo::exists(path) ? path : QString();
}

bool QVUserDataFile::canTemporaryFileBeReadWithObject(QVSaveDataConversion& adapter) const
{
    const QString path = fileNameForReading(true);
    if (path.isEmpty())
        return true;
    // A fresh reader: nothing of the first file's walk survives.
    if (adapter.initializeXmlReader(path, false))
        return true;
    if (adapter.getNumberOfElementsForKey(kEndElement) == 0)
        return true;
    adapter.setNextNode();
    return false;
}

// Reads one file element by element into collections that are not registered yet: the file is used only when
// it turns out whole, and memory holds one item's elements at a time besides the library itself.
class QVUserDataFile::StreamLoader : public XmlStreamHandler {
public:
    StreamLoader(QVAggregateController& registry, QVSaveDataConversion& adapter)
        : mRegistry(registry)
        , mAdapter(adapter)
    {
    }

    void elementStarted(const XmlNode& element, int depth) override
    {
        if (depth != 1)
            return;
        putCursorOn(mAdapter, element);
        if (++mTopLevelElements == 1) {
            // The first element is the header, whatever its name.
            version = mAdapter.getStringValueForKey(kVersionNumber);
            keyCount = mAdapter.getIntValueForKey(kKeyCount);
            mRegistry.setVersionOfXMLFileUsedForReading(version);
            return;
        }
        if (element.name() != kAggregateNode)
            return;
        // Types this program does not know are left out, and so is a second collection under a key already read.
        const int type = mAdapter.getIntValueForKey(kAggregateType);
        const QString key = mAdapter.getStringValueForKey(kAggregateKey);
        std::shared_ptr<QVAggregate> aggregate = mRegistry.aggregateFactory().newAggregateOfType(type);
        if (!aggregate || key.isEmpty() || mKeys.contains(key))
            return;
        mCurrent = std::move(aggregate);
        mReading = beginAggregate(*mCurrent, mAdapter);
        // The count the file gives spares the tables their growth steps; a wrong one costs nothing else.
        const int expected = std::clamp(mReading.itemsCount, 0, kMaxItemsReserved);
        items.reserve(items.size() + expected);
        mCurrent->reserveItems(expected);
    }

    bool elementEnded(const XmlNode& element, int depth) override
    {
        if (depth >= 3)
            return true;
        if (depth == 2) {
            if (mCurrent && element.hasName(kMediaItemNode)) {
                readItemElement(*mCurrent, element, mAdapter, items);
                return false;
            }
            // The collection's own parts are read once all its items are.
            return mCurrent != nullptr;
        }
        if (depth == 1) {
            if (element.name() == kEndElement && mTopLevelElements > 1)
                hasEnd = true;
            if (mCurrent) {
                finishAggregate(*mCurrent, element, mReading, version, mAdapter);
                mKeys.insert(mCurrent->aggregateKey());
                aggregates.append(std::move(mCurrent));
                mCurrent.reset();
            }
            return false;
        }
        return true;
    }

    QString version;
    long long keyCount = 0;
    bool hasEnd = false;
    QList<std::shared_ptr<QVAggregate>> aggregates;
    QHash<QString, std::shared_ptr<QVMediaItem>> items;

private:
    QVAggregateController& mRegistry;
    QVSaveDataConversion& mAdapter;
    int mTopLevelElements = 0;
    std::shared_ptr<QVAggregate> mCurrent;
    AggregateReading mReading;
    QSet<QString> mKeys;
    static constexpr int kMaxItemsReserved = 1000000;
};

std::unique_ptr<QVUserDataFile::StreamLoader> QVUserDataFile::loadWholeFile(
    QVAggregateController& registry, QVSaveDataConversion& adapter, const QString& path, bool recover)
{
    XmlDocument::ReadOptions options;
    options.recover = recover;
    options.maxDepth = 64; // saved files are four levels deep; anything far deeper is not ours
    // Read as a stream, the file may be as large as the library it holds; each attribute and element keeps its
    // limits.
    options.maxBytes = std::numeric_limits<qint64>::max();
    adapter.initializeXmlCursor();
    auto loader = std::make_unique<StreamLoader>(registry, adapter);
    const LoadingNote note(path);
    const bool parsed = XmlDocument::readStreaming(path, options, *loader);
    adapter.terminateXmlReader();
    if (!parsed || (versionRequiresEnd(loader->version) && !loader->hasEnd))
        return nullptr;
    return loader;
}

QVUserDataFile::Choice QVUserDataFile::chooseFile(QVAggregateController& registry, QVSaveDataConversion& adapter)
{
    Choice choice;
    QList<Candidate> candidates;
    const QString suspect = LoadingNote::takeSuspectBeside(filePath(false));
    for (const bool alternate : { false, true }) {
        Candidate candidate;
        candidate.path = fileNameForReading(alternate);
        if (candidate.path.isEmpty())
            continue;
        const QFileInfo info(candidate.path);
        if (!suspect.isEmpty() && info.absoluteFilePath() == suspect) {
            // The last start ended while it read this file: read again, it may end this one too.
            choice.suspect = candidate.path;
            continue;
        }
        candidate.modified = info.lastModified();
        const LoadingNote note(candidate.path);
        if (const auto header = XmlDocument::firstChildAttributes(candidate.path)) {
            candidate.version = header->value(kVersionNumber);
            candidate.saveCounter = saveCounterOf(header->value(kSaveCounter));
        }
        {
            std::lock_guard lock(mSaveLock);
            mSaveCounter = std::max(mSaveCounter, candidate.saveCounter);
        }
        candidates.append(candidate);
    }
    // A newer program's file, even the older of the two, means that program owns the folder now.
    for (const Candidate& candidate : std::as_const(candidates)) {
        if (!candidate.version.isEmpty() && VersionCompare::compare(candidate.version, kFileVersion) > 0) {
            choice.newer = true;
            return choice;
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), isMoreRecent);

    // The most recent whole file; a repaired reading only when no file is whole, since repairing silently
    // drops what it cannot make sense of.
    QStringList damaged;
    if (!choice.suspect.isEmpty())
        damaged.append(choice.suspect);
    for (const Candidate& candidate : std::as_const(candidates)) {
        choice.loaded = loadWholeFile(registry, adapter, candidate.path, false);
        if (choice.loaded) {
            choice.used = true;
            choice.path = candidate.path;
            choice.unusable = damaged;
            return choice;
        }
        damaged.append(candidate.path);
    }
    for (const QString& path : std::as_const(damaged)) {
        if (!choice.used && path != choice.suspect && (choice.loaded = loadWholeFile(registry, adapter, path, true))) {
            choice.used = true;
            choice.recovered = true;
            choice.path = path;
        }
    }
    choice.unusable = damaged; // the repaired one too: it is moved aside once it has been read
    return choice;
}

void QVUserDataFile::moveAside(QVAggregateController& registry, const QString& path)
{
    const QString movedTo = QVSaveDataConversion::moveFileAside(path);
    if (movedTo.isEmpty())
        mProtectedPaths.insert(QFileInfo(path).absoluteFilePath());
    NotificationCenter::defaultCenter().post(kQVUserDataFileUnreadableNotification, QVariant::fromValue(&registry),
        { { kUserDataFilePathKey, path }, { kUserDataMovedAsidePathKey, movedTo } });
}

void QVUserDataFile::removeLeftovers() const
{
    const QString main = fileNameForReading(false).isEmpty() ? filePath(false) : fileNameForReading(false);
    if (main.isEmpty())
        return;
    const QDir folder = QFileInfo(main).absoluteDir();
    // The temporary files of our own atomic saves ("Save.xml.AbC123"), left by a save that was killed.
    static const QRegularExpression temporaryName(QStringLiteral("^(Save\\.xml|\\.~Save\\.xml)\\.[A-Za-z0-9]{6}$"));
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (!temporaryName.match(entry.fileName()).hasMatch())
            continue;
        if (entry.isFile() && !entry.isSymLink() && entry.ownerId() == ::getuid())
            QFile::remove(entry.absoluteFilePath());
    }
}

int QVUserDataFile::serializeWithObjectToTemp(
    QVAggregateController& registry, QVSaveDataConversion& adapter, bool alternate)
{
    return prepareSave(registry, alternate)(adapter);
}

QVUserDataStore::SaveJob QVUserDataFile::prepareSave(QVAggregateController& registry, bool alternate)
{
    // A newer program's file must survive this run untouched, and so must an unreadable file kept in place.
    const QString path = filePath(alternate);
    if (mRefusedNewerFile || path.isEmpty() || mProtectedPaths.contains(QFileInfo(path).absoluteFilePath()))
        return [](QVSaveDataConversion&) { return -1; };

    const int keyCount = registry.aggregateFactory().aggregateKeyCount();
    // Written only when it changed: the settings file is not rewritten at every autosave.
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (defaults.integerValue(kKeyCountDefaultsKey) != keyCount || !defaults.contains(kKeyCountDefaultsKey))
        defaults.setValue(kKeyCountDefaultsKey, keyCount);

    struct Kept {
        std::shared_ptr<QVAggregate> aggregate;
        std::optional<QList<QVMediaItemPtr>> items;
    };
    std::vector<Kept> kept;
    const QList<std::shared_ptr<QVAggregate>> aggregates = registry.aggregateList();
    kept.reserve(std::size_t(aggregates.size()));
    qsizetype itemCount = 0;
    for (const std::shared_ptr<QVAggregate>& aggregate : aggregates) {
        if (!isAggregateSaved(*aggregate))
            continue;
        // The keychain is the desktop's; it is asked here, never from the writing thread.
        if (isSiteType(aggregate->aggregateType()) && !userNameOf(*aggregate).isEmpty())
            if (auto* custom = dynamic_cast<QVCustomAggregate*>(aggregate.get()))
                custom->storePasswordInKeyChain();
        itemCount += aggregate->count();
        kept.push_back({ aggregate, std::nullopt });
    }
    // The memberships as they are now, so that an item moving between two collections during the write is in
    // exactly one of them. A library too large to take in a moment is read collection by collection as the write
    // goes: a change meanwhile counts, and the next save, a few seconds on, writes it.
    if (itemCount <= kMaxItemsTakenAtOnce) {
        for (Kept& one : kept)
            one.items = one.aggregate->items();
    }

    return [this, path, keyCount, kept = std::move(kept)](QVSaveDataConversion& adapter) {
        std::lock_guard lock(mSaveLock);
        adapter.initializeXmlWriter(path); // streamed: a large library is never held whole as text
        adapter.createElementNodeForKey(kKeyCountElement);
        adapter.writeIntToFile(keyCount, kKeyCount, QVFileHeaderNodeType);
        adapter.writeStringToFile(kFileVersion, kVersionNumber, QVFileHeaderNodeType);
        // The loader takes the more recent of the two files by this count, which only grows.
        const qint64 saveCounter = mSaveCounter + 1;
        adapter.writeStringToFile(QString::number(saveCounter), kSaveCounter, QVFileHeaderNodeType);
        adapter.finishAttributesOfNodeType(QVFileHeaderNodeType); // lets the collections stream out behind it
        for (const Kept& one : kept)
            serializeAggregateWithObject(
                *one.aggregate, one.items ? *one.items : one.aggregate->items(), adapter, false);
        adapter.createElementNodeForKey(kEndElement);
        const int result = adapter.terminateXmlWriter(path);
        if (result == 0)
            mSaveCounter = saveCounter;
        return result;
    };
}

void QVUserDataFile::deserializeWithObject(QVAggregateController& registry, QVSaveDataConversion& adapter)
{
    mLoadedFilePath.clear();
    removeLeftovers();
    const Choice choice = chooseFile(registry, adapter);
    if (choice.newer) {
        mRefusedNewerFile = true;
        NotificationCenter::defaultCenter().post(kQVLowerVersionOfApplication, QVariant::fromValue(&registry));
    }
    for (const QString& path : choice.unusable) {
        if (!choice.recovered || path != choice.path)
            moveAside(registry, path);
    }

    int option = 0;
    long long keyCount = 0;
    QHash<QString, std::shared_ptr<QVMediaItem>> items;
    if (choice.loaded) {
        const QString version = choice.loaded->version;
        registry.setVersionOfXMLFileUsedForReading(version);
        if (!version.isEmpty() && VersionCompare::compare(version, kFileVersion) > 0) {
            mRefusedNewerFile = true;
            NotificationCenter::defaultCenter().post(kQVLowerVersionOfApplication, QVariant::fromValue(&registry));
        } else {
            mLoadedFilePath = choice.path;
            keyCount = choice.loaded->keyCount;
            items = std::move(choice.loaded->items);
            for (const std::shared_ptr<QVAggregate>& aggregate : std::as_const(choice.loaded->aggregates)) {
                registry.addAggregate(aggregate);
                QVAggregateController::createOptionForAggregateTypeCategoryType(
                    option, aggregate->aggregateType(), aggregate->aggregateCategoryType());
                // Keys handed out must never come back, whatever counter the file or the defaults remember.
                keyCount = std::max<long long>(keyCount, QVAggregateFactory::keyNumberOf(aggregate->aggregateKey()));
            }
        }
    } else {
        registry.setVersionOfXMLFileUsedForReading(QString());
    }
    // Read whole into memory; the damaged file goes aside before any save can replace it.
    if (choice.recovered)
        moveAside(registry, choice.path);

    // The alternate file may be older than keys already handed out (and kept in the keychain under them), so
    // the larger of the file's counter and the defaults' wins; a counter beyond the keys' range is not taken.
    QVAggregateFactory& factory = registry.aggregateFactory();
    const auto inRange
        = [](long long count) { return count >= 0 && count <= QVAggregateFactory::kMaxKeyNumber ? count : 0LL; };
    keyCount
        = std::max(inRange(keyCount), inRange(UserDefaults::standardUserDefaults().integerValue(kKeyCountDefaultsKey)));
    factory.setAggregateKeyCount(static_cast<int>(keyCount));
    // A new key must never be one a collection already has.
    factory.setKeyInUse([&registry](const QString& key) { return registry.aggregateForKey(key) != nullptr; });
    registry.createPredefinedAggregatesWithOption(option);

    // Parents that are not kept (unsaved searches, listings without an account) are gone now; an item that named
    // them would never let go of its thumbnail.
    for (const std::shared_ptr<QVMediaItem>& item : std::as_const(items)) {
        const QStringList parents = item->parentAggregates();
        for (const QString& key : parents) {
            if (!registry.aggregateForKey(key))
                item->removeParentAggregateWithKey(key);
        }
    }
}

// ---- what is kept ----

bool QVUserDataFile::isAggregateSaved(const QVAggregate& aggregate)
{
    const auto* site = dynamic_cast<const QVSiteAggregateInterface*>(&aggregate);
    switch (aggregate.aggregateType()) {
    case QVAggregate::kSiteListingAggregate:
        return site && !site->userName().isEmpty();
    case QVAggregate::kSiteSearchAggregate:
        return site && site->isSearchAggregateSaved();
    default:
        return aggregate.aggregateType() >= 0 && aggregate.aggregateType() <= QVAggregateFactory::kMaxAggregateType;
    }
}

bool QVUserDataFile::isItemSavedInAggregateOfType(const QVMediaItem& item, int aggregateType)
{
    if (aggregateType == QVAggregate::kSiteSearchAggregate || aggregateType == QVAggregate::kSlideShowAggregate
        || aggregateType == QVAggregate::kFavoriteAggregate)
        return true;
    const int state = item.state();
    return state == QVMediaItem::kDownloaded || state == QVMediaItem::kViewed;
}

// ---- writing a collection ----

namespace {

// The account's attributes on the collection element; its Authentication_Node comes after the items.
void serializeAccountAttributes(const QVAggregate& aggregate, QVSaveDataConversion& adapter)
{
    const auto* custom = dynamic_cast<const QVCustomAggregate*>(&aggregate);
    adapter.writeStringToFile(custom ? custom->searchTerm() : QString(), kSearchTermAttribute, QVAggregateNodeType);
    adapter.writeBoolToFile(!userNameOf(aggregate).isEmpty(), kUserNamePresent, QVAggregateNodeType);
}

void serializeAccount(QVAggregate& aggregate, QVSaveDataConversion& adapter, bool storePassword)
{
    auto* custom = dynamic_cast<QVCustomAggregate*>(&aggregate);
    const QString userName = userNameOf(aggregate);
    if (userName.isEmpty())
        return;
    adapter.createChildNodeForKey(kAuthenticationNode);
    adapter.writeStringToFile(userName, kUserName, QVAggregateNodeType);
    // The password goes to the keychain, never into the file.
    if (custom && storePassword)
        custom->storePasswordInKeyChain();
}

void serializeActions(const QVariantList& actions, const QString& element, int nodeType, QVSaveDataConversion& adapter)
{
    for (const QVariant& value : actions) {
        const QVariantMap action = value.toMap();
        adapter.createChildNodeForKey(element);
        adapter.writeIntToFile(intOf(action.value(Rules::kActionKey)), kDownloadAction, nodeType);
        adapter.writeIntToFile(intOf(action.value(Rules::kDownloadOptionKey)), kDownloadOption, nodeType);
        adapter.writeDateToFile(action.value(Rules::kDownloadTime).toDateTime(), kDownloadTimeAttribute, nodeType);
    }
}

int scheduleStateOf(const QVAggregate& aggregate)
{
    const auto* schedule = dynamic_cast<const QVScheduledAggregateInterface*>(&aggregate);
    return schedule ? schedule->scheduledDownloadState() : 0;
}

void serializeSmartFolder(QVAggregate& aggregate, QVSaveDataConversion& adapter)
{
    constexpr int type = QVSmartFolderNodeType;
    const QVariantMap attributes = aggregate.aggregateAttributes();
    const QVariantList actions = attributes.value(Rules::kActions).toList();
    const QVariantList filters = attributes.value(Rules::kFilters).toList();
    adapter.createChildNodeForKey(kSmartFolderNode);
    adapter.writeIntToFile(scheduleStateOf(aggregate), kDownloadState, type);
    adapter.writeIntToFile(intOf(attributes.value(Rules::kTransferOptionKey)), kTransferOption, type);
    adapter.writeIntToFile(intOf(attributes.value(Rules::kFilterSelectionKey)), kFilterSelection, type);
    adapter.writeIntToFile(aggregate.numberOfResultsPerPage(), kResultCount, type);
    adapter.writeIntToFile(int(actions.size()), kActionCount, type);
    adapter.writeIntToFile(int(filters.size()), kFilterCount, type);
    serializeActions(actions, kSmartFolderActionNode, type, adapter);
    for (const QVariant& value : filters) {
        const QVariantMap filter = value.toMap();
        adapter.createChildNodeForKey(kSmartFolderFilterNode);
        adapter.writeIntToFile(intOf(filter.value(Rules::kFilterKey)), kFilterAction, type);
        adapter.writeIntToFile(intOf(filter.value(Rules::kOptionKey)), kFilterOption, type);
        const QVariant criterion = filter.value(Rules::kValueKey);
        if (TextValue::numberKind(criterion) != TextValue::NumberKind::NotANumber)
            adapter.writeFloatToFile(criterion.toFloat(), kFilterValue, type);
        else
            adapter.writeStringToFile(criterion.toString(), kFilterValue, type);
    }
}

void serializeFavourites(QVAggregate& aggregate, QVSaveDataConversion& adapter)
{
    constexpr int type = QVFavouriteFolderNodeType;
    const QVariantList actions = aggregate.aggregateAttributes().value(Rules::kActions).toList();
    adapter.createChildNodeForKey(kFavouriteFolderNode);
    adapter.writeIntToFile(scheduleStateOf(aggregate), kDownloadState, type);
    adapter.writeIntToFile(int(actions.size()), kActionCount, type);
    serializeActions(actions, kFavouriteAction, type, adapter);
}

} // namespace

void QVUserDataFile::serializeAggregateWithObject(QVAggregate& aggregate, QVSaveDataConversion& adapter)
{
    serializeAggregateWithObject(aggregate, aggregate.items(), adapter, true);
}

void QVUserDataFile::serializeAggregateWithObject(
    QVAggregate& aggregate, QList<QVMediaItemPtr> items, QVSaveDataConversion& adapter, bool storePasswords)
{
    constexpr int type = QVAggregateNodeType;
    const int aggregateType = aggregate.aggregateType();
    adapter.createElementNodeForKey(kAggregateNode);
    adapter.writeStringToFile(aggregate.aggregateName(), kAggregateName, type);
    adapter.writeStringToFile(aggregate.aggregateKey(), kAggregateKey, type);
    adapter.writeIntToFile(aggregateType, kAggregateType, type);
    adapter.writeIntToFile(aggregate.aggregateCategoryType(), kAggregateCategory, type);
    adapter.writeStringToFile(aggregate.siteKey(), kAggregateSite, type);
    adapter.writeIntToFile(aggregate.unviewedItemsCount(), kUnviewedCount, type);
    items.removeIf(
        [aggregateType](const QVMediaItemPtr& item) { return !isItemSavedInAggregateOfType(*item, aggregateType); });
    adapter.writeIntToFile(int(items.size()), kItemsCount, type);
    if (isSiteType(aggregateType))
        serializeAccountAttributes(aggregate, adapter);
    // Every attribute of the collection is written: its items can go to the file one by one.
    adapter.finishAttributesOfNodeType(type);
    for (const QVMediaItemPtr& item : std::as_const(items))
        item->serializeWithObject(adapter);

    if (isSiteType(aggregateType))
        serializeAccount(aggregate, adapter, storePasswords);
    if (aggregateType == QVAggregate::kSmartAggregate)
        serializeSmartFolder(aggregate, adapter);
    else if (aggregateType == QVAggregate::kFavoriteAggregate)
        serializeFavourites(aggregate, adapter);
    else if (auto* slideShow = dynamic_cast<QVSlideShowAggregate*>(&aggregate))
        slideShow->serializeSlideShowNodeWithObject(adapter);
}

// ---- reading a collection ----

namespace {

int loadedScheduleState(int saved)
{
    if (saved == kScheduleDownloading)
        return QVScheduledAggregateInterface::kScheduleIdle;
    if (saved == kScheduleScheduledAndDownloading)
        return QVScheduledAggregateInterface::kScheduleScheduled;
    return saved;
}

QVariantList deserializeActions(const XmlNode& parent, const QString& element, QVSaveDataConversion& adapter)
{
    QVariantList actions;
    for (XmlNode child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.name() != element)
            continue;
        putCursorOn(adapter, child);
        QVariantMap action {
            { Rules::kActionKey, adapter.getIntValueForKey(kDownloadAction) },
            { Rules::kDownloadOptionKey, adapter.getIntValueForKey(kDownloadOption) },
        };
        const QDateTime time = adapter.getDateValueForKey(kDownloadTimeAttribute);
        if (time.isValid())
            action.insert(Rules::kDownloadTime, time);
        actions.append(action);
    }
    return actions;
}

void setScheduleState(QVAggregate& aggregate, int saved)
{
    if (auto* schedule = dynamic_cast<QVScheduledAggregateInterface*>(&aggregate))
        schedule->setScheduledDownloadState(loadedScheduleState(saved));
}

void deserializeSmartFolder(QVAggregate& aggregate, const XmlNode& element, QVSaveDataConversion& adapter)
{
    const XmlNode node = firstChildNamed(element, kSmartFolderNode);
    if (node.isNull())
        return;
    putCursorOn(adapter, node);
    const int state = adapter.getIntValueForKey(kDownloadState);
    QVariantMap attributes = aggregate.aggregateAttributes();
    attributes.insert(Rules::kTransferOptionKey, adapter.getIntValueForKey(kTransferOption));
    attributes.insert(Rules::kFilterSelectionKey, adapter.getIntValueForKey(kFilterSelection));
    aggregate.setNumberOfResultsPerPage(adapter.getIntValueForKey(kResultCount));
    attributes.insert(Rules::kActions, deserializeActions(node, kSmartFolderActionNode, adapter));
    QVariantList filters;
    for (XmlNode child = node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.name() != kSmartFolderFilterNode)
            continue;
        putCursorOn(adapter, child);
        const int kind = adapter.getIntValueForKey(kFilterAction);
        QVariantMap filter { { Rules::kFilterKey, kind },
            { Rules::kOptionKey, adapter.getIntValueForKey(kFilterOption) } };
        if (kind == Rules::kFilterRating) {
            filter.insert(Rules::kValueKey, static_cast<double>(adapter.getFloatValueForKey(kFilterValue)));
        } else {
            const QString text = adapter.getStringValueForKey(kFilterValue);
            if (!text.isNull())
                filter.insert(Rules::kValueKey, text);
        }
        filters.append(filter);
    }
    attributes.insert(Rules::kFilters, filters);
    aggregate.setAggregateAttributes(attributes);
    setScheduleState(aggregate, state);
}

void deserializeFavourites(QVAggregate& aggregate, const XmlNode& element, QVSaveDataConversion& adapter)
{
    const XmlNode node = firstChildNamed(element, kFavouriteFolderNode);
    if (node.isNull())
        return;
    putCursorOn(adapter, node);
    const int state = adapter.getIntValueForKey(kDownloadState);
    QVariantMap attributes = aggregate.aggregateAttributes();
    attributes.insert(Rules::kActions, deserializeActions(node, kFavouriteAction, adapter));
    aggregate.setAggregateAttributes(attributes);
    setScheduleState(aggregate, state);
}

void deserializeSlideShow(QVSlideShowAggregate& slideShow, const XmlNode& element, int itemsCount,
    const QString& version, QVSaveDataConversion& adapter)
{
    const XmlNode node = firstChildNamed(element, kSlideShowNode);
    if (node.isNull()) {
        for (const QString& itemID : slideShow.keyArray())
            slideShow.setTransitionAndDelayOfItemWithKey(
                QVSlideShowAggregate::kDefaultTransition, QVSlideShowAggregate::kDefaultTimeDelay, itemID);
        return;
    }
    putCursorOn(adapter, node);
    // The slideshow walks its element's children by count; never more than there are (the old layout keeps
    // three runs of them).
    const bool newLayout = !version.isEmpty() && VersionCompare::compare(version, kLastOldSlideShowLayoutVersion) > 0;
    const int available = newLayout ? node.childElementCount() : node.childElementCount() / 3;
    slideShow.deserializeSlideShowNodeWithObject(adapter, std::min(std::max(itemsCount, 0), available), version);
}

} // namespace

QVUserDataFile::AggregateReading QVUserDataFile::beginAggregate(QVAggregate& aggregate, QVSaveDataConversion& adapter)
{
    AggregateReading reading;
    aggregate.setAggregateName(adapter.getStringValueForKey(kAggregateName));
    aggregate.setAggregateKey(adapter.getStringValueForKey(kAggregateKey));
    aggregate.setAggregateType(adapter.getIntValueForKey(kAggregateType));
    aggregate.setAggregateCategoryType(adapter.getIntValueForKey(kAggregateCategory));
    aggregate.setSiteKey(adapter.getStringValueForKey(kAggregateSite));
    aggregate.setUnviewedItemsCount(adapter.getIntValueForKey(kUnviewedCount));
    reading.itemsCount = adapter.getIntValueForKey(kItemsCount);
    if (isSiteType(aggregate.aggregateType())) {
        reading.accountPresent = adapter.getBoolValueForKey(kUserNamePresent);
        if (auto* custom = dynamic_cast<QVCustomAggregate*>(&aggregate))
            custom->setSearchTerm(adapter.getStringValueForKey(kSearchTermAttribute));
    }
    return reading;
}

void QVUserDataFile::readItemElement(QVAggregate& aggregate, const XmlNode& element, QVSaveDataConversion& adapter,
    QHash<QString, std::shared_ptr<QVMediaItem>>& items)
{
    putCursorOn(adapter, element);
    static constexpr QLatin1String kItemKeys[] = { QLatin1String("Media_Item_ID"), QLatin1String("Media_Item_Type") };
    const QVElementValues keys(adapter, kItemKeys);
    const QString itemID = keys.string(0);
    if (itemID.isEmpty())
        return;
    std::shared_ptr<QVMediaItem> item = items.value(itemID);
    if (!item) {
        // Read once: every later collection listing the identifier shares this object and its parents. The
        // item reads its identifier from the same attribute; the table keys the item by the item's own copy, so
        // that a library keeps each identifier once.
        if (keys.intValue(1) == QVMediaItem::kPhotoItem)
            item = std::make_shared<QVMediaItem>();
        else
            item = std::make_shared<QVVideoItem>();
        item->deserializeWithObject(adapter);
        items.insert(item->itemID() == itemID ? item->itemID() : itemID, item);
    }
    aggregate.addItem(item);
    item->addParentAggregateWithKey(aggregate.aggregateKey());
}

void QVUserDataFile::finishAggregate(QVAggregate& aggregate, const XmlNode& element, const AggregateReading& reading,
    const QString& version, QVSaveDataConversion& adapter)
{
    const int aggregateType = aggregate.aggregateType();
    auto* custom = dynamic_cast<QVCustomAggregate*>(&aggregate);
    if (reading.accountPresent) {
        const XmlNode authentication = firstChildNamed(element, kAuthenticationNode);
        if (!authentication.isNull()) {
            putCursorOn(adapter, authentication);
            const QString userName = adapter.getStringValueForKey(kUserName);
            if (custom && !userName.isEmpty()) {
                custom->setUserName(userName);
                custom->readPasswordFromKeyChain();
            }
        }
    }
    if (custom && aggregateType == QVAggregate::kSiteSearchAggregate)
        custom->setSearchAggregateIsSaved(true);

    if (aggregateType == QVAggregate::kSmartAggregate)
        deserializeSmartFolder(aggregate, element, adapter);
    else if (aggregateType == QVAggregate::kFavoriteAggregate)
        deserializeFavourites(aggregate, element, adapter);
    else if (auto* slideShow = dynamic_cast<QVSlideShowAggregate*>(&aggregate))
        deserializeSlideShow(*slideShow, element, reading.itemsCount, version, adapter);
}

void QVUserDataFile::deserializeAggregateWithObject(QVAggregate& aggregate, QVSaveDataConversion& adapter,
    const QString& version, QHash<QString, std::shared_ptr<QVMediaItem>>& items)
{
    const XmlNode element = cursorOf(adapter);
    const AggregateReading reading = beginAggregate(aggregate, adapter);
    for (XmlNode child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.hasName(kMediaItemNode))
            readItemElement(aggregate, child, adapter, items);
    }
    finishAggregate(aggregate, element, reading, version, adapter);
}
