#pragma once

#include "core/contract/QVPluginDelegate.h"
#include "platform/XmlEventReader.h"
#include "plugins/kit/QVConnectionDelegate.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class QVConnectionHandler;
class QVDelegate;

// The lifecycle that the listing and search delegates of the feed sites share (request types 0, 1 and 2):
//
//   setRequestInfo    keep "Responder" and the items per page ("ResultCountKey"), then takeRequestInfo()
//   executeRequest    answerWithoutFetch(), or: no "ResultCountKey" -> error; initializeBeforeListCreation();
//                     fetch getRequestURLString() (percent-escaped when the media-key list asks for it)
//   fetch             the body is parsed as it arrives, once its first line shows it is no HTML page:
//                     willParseFeed(), then the event parser (XmlEventReader) calls didStartElement /
//                     foundCharacters / didEndElement
//   fetch outcome     a transport error or an HTML page is reported (whatever was parsed is dropped); else the
//                     parse of the whole body ends;
//                     endList() (called by a subclass at the end of its list element, or at a parse error or at the
//                     end of the document) calls stopParsing() once, not before the fetch has ended: an end of the
//                     list met while the body still arrives waits for the fetch's outcome
//   stopParsing       the subclass delivers (deliverResults) or reports (reportErrorText) and the request ends
//
// Every answer and every error ends the request: progress is exactly 1.0 afterwards, as after cancelRequest and
// unexecuteRequest, neither of which makes a callback.
//
// Threads: everything but cancelRequest (and setRequestInfo, before the request is queued) runs on the data-pool
// worker that executes the request; the fetch answers on that worker's event loop and the parse runs inside that
// answer. The responder is only called while mLock is held, and cancelRequest clears it under mLock, so once
// cancelRequest has returned no callback is under way or will come. A responder must therefore not wait, inside
// a callback, for a thread that may be cancelling this request.
//
// Always held by std::shared_ptr (the fetch holds it while it runs).
class QVFeedDelegate : public QVPluginDelegate,
                       public QVConnectionDelegate,
                       public std::enable_shared_from_this<QVFeedDelegate> {
public:
    QVFeedDelegate();
    ~QVFeedDelegate() override;
    QVFeedDelegate(const QVFeedDelegate&) = delete;
    QVFeedDelegate& operator=(const QVFeedDelegate&) = delete;

    // QVPluginDelegate
    void setRequestInfo(const QVRequestInfoPtr& requestInfo) override;
    void pauseRequest() override;
    void resumeRequest() override;
    void cancelRequest() override;
    // QVRequestProtocol
    void executeRequest() override;
    void unexecuteRequest() override;
    double progressOfTheRequest() override;
    // QVConnectionDelegate
    void didConnectionEndWithDataSender(const QByteArray& data, QVConnectionHandler* sender) override;
    void didConnectionErrorOccured(const QVError& error) override;
    bool readsBodyAsItArrives() const override { return true; }
    void didConnectionReceiveChunk(const QByteArray& chunk) override;

    // An error the plug-in makes itself: code -1, the text as domain and description.
    static QVError getConnectionErrorWithMessage(const QString& message);
    // The address percent-escaped as UTF-8 where a URL cannot carry a character as it is (spaces, non-ASCII
    // letters...). Reserved characters and existing escapes stay as they are, so escaping twice changes nothing.
    static QString percentEscapedAddress(const QString& address);

protected:
    // --- Steps a site's delegate supplies (all called with mLock held) ---

    // The type handed back in every callback.
    virtual int getDataRequestType() const = 0;
    // The media-key list of the site (logical key -> the feed's name).
    virtual QVariantMap parsingTags() const = 0;
    // After "Responder" and "ResultCountKey" were taken: read what else the request carries, and write the page
    // counter back into the same dictionary when the site pages by one.
    virtual void takeRequestInfo(const QVRequestInfoPtr& requestInfo);
    // An answer that needs no fetch (items kept from an earlier one). Answer true when it answered.
    virtual bool answerWithoutFetch();
    // The address to fetch for this queueing; empty when there is none (reported as the transport reports it).
    virtual QString getRequestURLString() = 0;
    // Forget the previous answer's list and item before a new fetch.
    virtual void initializeBeforeListCreation();
    // Whether the address is percent-escaped before the fetch: the media-key list's "OtherLanguageSupport" is 1.
    virtual bool escapesAddress() const;
    // A feed's parse is about to start (its first events follow): take what the steps below read.
    virtual void willParseFeed();
    // Parser events. Names are the qualified names as written ("media:thumbnail"); CDATA comes as characters.
    virtual void didStartElement(const QString& name, const XmlAttributes& attributes);
    virtual void foundCharacters(QStringView text);
    virtual void didEndElement(const QString& name);
    // The end of the list: deliver or report, then stopWorkingForPresentRequest(). Called at most once per answer.
    virtual void stopParsing() = 0;

    // --- Services ---

    // The media-key list's entry for a logical key; empty when it has none. Like isTag, for the steps above
    // (mLock held): the list is resolved once per fetch into a table these read without locking again, as they
    // run for every element of a feed.
    QString getTagForKey(const QString& key) const;
    // `name` is the feed's name for the logical key (never true for a key the list lacks).
    bool isTag(const QString& name, const QString& key) const;
    // isTag for each of `keys` at once: bit i is isTag(name, *keys[i]) (at most 32 keys). An element's steps ask
    // about the same few names over and over: the answer for a name is kept for the rest of the parse, found
    // again by where the name's text lies (the parser hands out one string per name).
    using TagKeys = std::span<const QString* const>;
    std::uint32_t tagBits(const QString& name, TagKeys keys) const;
    // Items per page, -1 when the request carried no "ResultCountKey".
    int totalResults() const { return mTotalResults; }
    // The system's time zone, taken once at the start of each parse, for turning the feed's dates into local time
    // (QVFeedDates::parseRFC822Date).
    const QTimeZone& localZone() const { return mLocalZone; }
    bool isRequestCancelled() const;
    // Ends the list once: stops the parser and calls stopParsing().
    void endList();
    // The responder's didEndWithData... with the items, the pending flags and getDataRequestType().
    void deliverResults(const QVariantList& items, int pendingFlags);
    // The responder's didErrorOccured..., then the request ends.
    void reportError(const QVError& error);
    void reportErrorText(const QString& text);
    // The request has ended: progress exactly 1.0.
    void stopWorkingForPresentRequest();

private:
    class FeedEvents;

    void handleDataRequest(const QString& address);
    void beginParse();
    void parseChunk(const QByteArray& bytes);
    void endParse(); // the whole body has been fed
    void dropParse();
    std::shared_ptr<QVConnectionHandler> takeConnectionHandler();
    void resolveTags() const; // mLock held
    const QString* tagNameForKey(const QString& key) const;

    // Guards the responder and everything the subclasses keep; held while the responder is called and while a
    // feed is parsed. Recursive: a responder may cancel its own request from inside a callback.
    mutable std::recursive_mutex mLock;
    std::shared_ptr<QVDelegate> mResponder; // none: cancelled
    std::shared_ptr<QVConnectionHandler> mConnectionHandler; // made at the first fetch, reused after
    std::atomic<double> mProgress { 0.0 };
    int mTotalResults = -1;
    // The media-key list as logical key -> the feed's name, taken again at every fetch (a list that could not be
    // read yet may be readable by then) and made again when the site hands out another list. Written with mLock
    // held only; read by the steps, which hold it.
    mutable QHash<QString, QString> mTagNames;
    mutable QVariantMap mResolvedList; // the list mTagNames was made from
    mutable bool mTagsResolved = false;
    // The keys asked for so far, by identity: the steps pass the same key constants over and over, and a string
    // hash for every element and key costs more than the rest of the lookup. Each entry holds a copy of its key,
    // so its text stays where it is and cannot be reused for another text while the entry exists.
    struct KeySlot {
        QString key;
        const QString* name = nullptr; // into mTagNames; null: the list has no such key
    };
    static constexpr std::size_t kMaxKeySlots = 64;
    mutable std::vector<KeySlot> mKeySlots;
    // The slot of each key last asked for, by where its text lies: most lookups end here.
    mutable std::array<const KeySlot*, 64> mSlotCache {};
    // tagBits' answers, by where the name lies; each holds a copy of its name, so the text stays where it is.
    struct TagMemo {
        QString name;
        const void* keys = nullptr;
        std::uint32_t bits = 0;
    };
    mutable std::array<TagMemo, 64> mTagMemo;
    static constexpr std::size_t kTagMemoProbes = 4; // the slots a name may be kept in, from its own on
    void forgetTagBits() const;
    bool mParsing = false; // worker only: a parse is running
    // Worker only, the body's parse while it arrives (the events before the reader, which calls them).
    std::unique_ptr<FeedEvents> mFeedEvents;
    std::unique_ptr<XmlEventReader> mFeedReader;
    QByteArray mBodyStart; // the body until its first line is whole, for the HTML check
    bool mBodyChecked = false; // its first line is whole and is not an HTML page's
    bool mBodyIsWebPage = false;
    bool mFetching = false; // the fetch has not ended: an end of the list waits for it
    bool mListEnded = false; // worker only: stopParsing ran for this answer
    QTimeZone mLocalZone; // worker only: see localZone()
};
