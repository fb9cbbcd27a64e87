/*
 * Keeps a video's play time as text and carries it through reading from the file, saving and
 * loading. A read starts on the main thread once conversion completes, runs elsewhere, and comes
 * back through one shared closure that stores the text and counts a change for the autosave. A
 * running read number ties the steps together, so that only the latest request may store its
 * answer. Loading fills the base item's fields first and then lets the video element of older
 * files override some of them.
 */
#include "core/QVVideoItem.h"

#include "core/QVAggregateRegistryInterface.h"
#include "core/QVExternalTool.h"
#include "core/QVRegistryLookupInterface.h"
#include "core/QVSaveDataConversion.h"
#include "core/QVVideoFileReader.h"
#include "core/QVXmlWriter.h"
#include "platform/MainThread.h"
#include "platform/VersionCompare.h"

#include <QCoreApplication>

#include <cmath>

QString QVVideoItem::playTime() const
{
    std::lock_guard lock(mPlayTimeLock);
    return mPlayTime;
}

void QVVideoItem::setPlayTime(const QString& playTime)
{
    std::lock_guard lock(mPlayTimeLock);
    mPlayTime = playTime;
}

std::optional<QString> QVVideoItem::playTimeStringForDuration(double seconds)
{
    // Tested before the cast below, since converting a NaN or an infinity to an integer is
    // undefined.
    if (!std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    const auto whole = static_cast<long long>(std::floor(seconds));
    // For example, 90061.7 seconds floors to 90061, leaves 3661 within the day and gives
    // "01:01:01".
    const long long withinDay = whole % 86400;
    const auto two = [](long long v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return two(withinDay / 3600) + QLatin1Char(':') + two(withinDay / 60 % 60) + QLatin1Char(':') + two(withinDay % 60);
}

void QVVideoItem::setPlayTimeForMovie(std::function<void()> then)
{
    // Raised before the state is looked at, so even a call that merely clears the time invalidates
    // a read still under way.
    const int read = ++mPlayTimeRead;
    const int current = state();
    QCoreApplication* const application = QCoreApplication::instance();
    if ((current != kDownloaded && current != kViewed) || !application) {
        setPlayTime(QString());
        if (then)
            then();
        return;
    }
    // Held weakly so that a pending read doesn't keep a discarded item alive.
    const std::weak_ptr<QVMediaItem> weak = weak_from_this();
    const auto apply = [weak, read, then = std::move(then)](const std::optional<double>& seconds) {
        const auto self = std::static_pointer_cast<QVVideoItem>(weak.lock());
        // A superseded read ends here without calling its own then; only the latest request's
        // callback runs.
        if (!self || self->mPlayTimeRead.load() != read)
            return;
        const std::optional<QString> text = seconds ? playTimeStringForDuration(*seconds) : std::nullopt;
        const QString before = self->playTime();
        // An unset or unusable duration stores an empty string, replacing a time the site had
        // given.
        self->setPlayTime(text.value_or(QString()));
        // Read after the download was saved: a change of its own, or the quit would find nothing to save.
        if (self->playTime() != before) {
            if (const auto registry = QVAggregateRegistryInterface::aggregateRegistry())
                registry->incrementAutoSaveCount();
        }
        if (then)
            then();
    };
    const QString path = filePath();
    QVVideoFileReader::durationLater(path, [weak, read, path, apply](const QVVideoFileReader::DurationRead& answer) {
        if (answer.opened) {
            // An opened file without a duration is a final answer: the time is cleared and ffprobe
            // isn't asked.
            apply(answer.duration);
            return;
        }
        // A file the libraries cannot open may still be one ffprobe reads.
        const auto self = std::static_pointer_cast<QVVideoItem>(weak.lock());
        // Checked here as well as in apply, to spare starting ffprobe for an item that is gone or
        // has a newer read.
        if (!self || self->mPlayTimeRead.load() != read)
            return;
        QVExternalTool::probeLater(
            path, QCoreApplication::instance(), [apply](const std::optional<QVExternalTool::MediaInfo>& info) {
                apply(info ? info->duration : std::nullopt);
            });
    });
}

void QVVideoItem::conversionCompleted()
{
    QVMediaItem::conversionCompleted();
    // The strong reference keeps the item alive until the posted call has run; the item must
    // therefore be owned by a shared_ptr.
    const auto self = std::static_pointer_cast<QVVideoItem>(shared_from_this());
    MainThread::post([self] { self->setPlayTimeForMovie(); });
}

void QVVideoItem::capSiteTexts()
{
    QVMediaItem::capSiteTexts();
    const QString time = playTime();
    if (time.size() > kMaxSiteFieldLength)
        setPlayTime(cappedText(time, kMaxSiteFieldLength));
}

void QVVideoItem::serializeWithObject(QVSaveDataConversion& adapter)
{
    // The base part goes first; the play time then goes under a child element whose name
    // deserializeWithObject searches for.
    QVMediaItem::serializeWithObject(adapter);
    adapter.createChildNodeForKey(QStringLiteral("VideoItem_Node"));
    adapter.writeStringToFile(playTime(), QStringLiteral("Video_Item_Play_Time"), QVVideoItemNodeType);
}

void QVVideoItem::deserializeWithObject(QVSaveDataConversion& adapter)
{
    QVMediaItem::deserializeWithObject(adapter);
    // The video's part is its item element's own child, found by name.
    XmlNode videoElement;
    // Relies on the base call leaving the cursor on the item's element.
    for (XmlNode child = adapter.currentNode().firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (child.hasName(QLatin1StringView("VideoItem_Node"))) {
            videoElement = child;
            break;
        }
    }
    if (videoElement.isNull())
        return;
    // The cursor is not moved back to the item's element afterwards.
    adapter.setCurrentNode(videoElement);
    setPlayTime(adapter.getStringValueForKey(QStringLiteral("Video_Item_Play_Time")));

    // Files older than 3.0 (or without a version) kept these on the video element; they win over the item's own
    // where the element has them.
    const auto registry = QVRegistryLookupInterface::registry();
    const QString version = registry ? registry->versionOfXMLFileUsedForReading() : QString();
    // "3.0" stops here, while "2.9" or an empty version reads on.
    if (!version.isEmpty() && VersionCompare::compare(version, QStringLiteral("3.0")) >= 0)
        return;
    // An empty attribute counts as absent, so it cannot wipe a value the base call has read.
    const auto present
        = [&adapter](const char* key) { return !adapter.getStringValueForKey(QLatin1String(key)).isEmpty(); };
    if (present("Video_Item_Author"))
        setAuthor(adapter.getStringValueForKey(QStringLiteral("Video_Item_Author")));
    if (present("Video_Item_Category"))
        setCategory(adapter.getStringValueForKey(QStringLiteral("Video_Item_Category")));
    if (present("Video_Item_Comment"))
        setComment(adapter.getStringValueForKey(QStringLiteral("Video_Item_Comment")));
    if (present("Video_Item_Description"))
        setDescription(adapter.getStringValueForKey(QStringLiteral("Video_Item_Description")));
    if (present("Video_Item_Size"))
        setSize(adapter.getStringValueForKey(QStringLiteral("Video_Item_Size")));
    if (present("Video_Item_Rating"))
        setRating(adapter.getFloatValueForKey(QStringLiteral("Video_Item_Rating")));
    if (present("Video_Item_Date_Added"))
        setDateAdded(adapter.getDateValueForKey(QStringLiteral("Video_Item_Date_Added")));
}
