#pragma once

#include "plugins/kit/QVFeedDelegate.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <optional>

class QVClipwell;

// Answers a Clipwell site listing (request type 0): fetches a page of the site's RSS feed and hands the
// responder one item dictionary per item that has an identifier. Its page counter starts at 1 and moves on
// with every answer; it is also written under "PageNumberKey" at every queueing, so the request's dictionary
// shows the page being fetched. The lifecycle (cancellation, errors, threads) is QVFeedDelegate's.
class QVClipwellDelegate : public QVFeedDelegate {
public:
    explicit QVClipwellDelegate(QVClipwell* principal);

    // The title an item without one is given.
    static const QString kDefaultName;

protected:
    int getDataRequestType() const override;
    QVariantMap parsingTags() const override;
    void takeRequestInfo(const QVRequestInfoPtr& requestInfo) override;
    QString getRequestURLString() override;
    void initializeBeforeListCreation() override;
    void willParseFeed() override;
    void didStartElement(const QString& name, const XmlAttributes& attributes) override;
    void foundCharacters(QStringView text) override;
    void didEndElement(const QString& name) override;
    void stopParsing() override;

    // The smart delegate accepts every item; the site has applied the query.
    virtual bool isFilterRuleSatisfiedForItem(const QVariantMap& item) const;

    QVClipwell* principal() const { return mPrincipal; }

    // Worker thread, or under the base's lock.
    int mPageNumber = 1;
    int mIsPending = 0;

private:
    // An item's dictionary values by field (see the .cpp), an invalid value for a field it does not have: the
    // dictionary is made from them when the item closes.
    using ItemFields = std::array<QVariant, 8>;

    void setThumbnailFromDictionary(const XmlAttributes& attributes);
    void setDownloadURLFromDict(const XmlAttributes& attributes);
    void setFileSizeFromDict(const XmlAttributes& attributes);
    void setPreviewURLFromDict(const XmlAttributes& attributes);
    void setMediaId();
    void setMediaTitle();
    void setMediaCategory();
    void setMediaDateAdded();
    void addObjectToList();
    static QVariantMap dictionaryOf(ItemFields&& fields); // leaves the fields moved from
    // The item's dictionary written into one of the last answer's, when one with the same keys is free (the
    // fields are then moved from); an invalid value when none is.
    QVariant recycledDictionaryOf(ItemFields& fields);
    QString takeCurrentValue();

    QVClipwell* const mPrincipal; // lives until the process ends
    std::optional<QVariantList> mVideoList; // none until the first item element closes
    // The last answer's dictionaries, taken in turn from mSpareNext on (see recycledDictionaryOf).
    QVariantList mSpareDictionaries;
    qsizetype mSpareNext = 0;
    // The item being parsed (see ItemFields).
    std::optional<ItemFields> mVideoInfo;
    QString mCurrentValue;
    QString mAttributeText; // an enclosure's type or size, read only to be compared or counted
    int mOpenTextFields = 0; // title, identifier, category and date elements open in the current item
    // The media-key list's names the enclosure and address steps read, taken at the start of each parse.
    struct FeedNames {
        QString url; // "URLTag"
        QString type; // "VideoType"
        QString size; // "MediaFileSize"
        std::array<QString, 5> quickTime; // the QuickTime formats, in the order they are tried
        QString flash; // "FLVFormat"
    };
    FeedNames mNames;
    bool mDwonloadURLReceived = false; // a QuickTime file was found for the current item
    // The last date text of this parse and the date made from it (invalid when it is none).
    struct LastDate {
        QString text;
        QDateTime date;
    };
    std::optional<LastDate> mLastDate;
    QString mLastSize; // the last size text of this parse, shared by the items that round to it
};
