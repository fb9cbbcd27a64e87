#pragma once

#include "plugins/kit/QVFeedDelegate.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class QVVomaro;

// Answers a Vomaro site listing (request type 0): fetches one page of the site's REST answer and hands the
// responder one item dictionary per item element that has an identifier. Every field comes from the item
// element's attributes; no text is collected.
//
// Paging is by offset: the first queueing asks for offset 0, every later queueing of the same request for the
// next page (the offset kept under "PageNumberKey" plus the items per page). An answer offers a next page only
// while the items after it exist (the new offset is below the total the site announces).
// The lifecycle (cancellation, errors, threads) is QVFeedDelegate's.
class QVVomaroDelegate : public QVFeedDelegate {
public:
    explicit QVVomaroDelegate(QVVomaro* principal);

    // The title an item without one is given.
    static const QString kDefaultName;

    // Transport errors go on without the developer key in their texts.
    void didConnectionErrorOccured(const QVError& error) override;

protected:
    int getDataRequestType() const override;
    QVariantMap parsingTags() const override;
    void takeRequestInfo(const QVRequestInfoPtr& requestInfo) override;
    QString getRequestURLString() override;
    void initializeBeforeListCreation() override;
    void willParseFeed() override;
    void didStartElement(const QString& name, const XmlAttributes& attributes) override;
    void didEndElement(const QString& name) override;
    void stopParsing() override;

    // Closes the item being built: into the list when it has an identifier.
    virtual void addObjectToList();

    QVVomaro* principal() const { return mPrincipal; }

    // Worker thread, or under the base's lock.
    int mOffsetNumber = 0; // 0-based index of the first item of the page
    int mTotalAvailableResults = -1; // the total the site announced in this answer; -1 when it gave none
    std::optional<QVariantMap> mVideoInfo; // the item being built

private:
    void setMediaTitleFromDictionary(const XmlAttributes& attributes);
    void setMediaDescFromDictionary(const XmlAttributes& attributes);
    void setMediaDateAddedFromDictionary(const XmlAttributes& attributes);
    void setMediaRatingFromDictionary(const XmlAttributes& attributes);
    void setMediaPlayTimeFromdictionary(const XmlAttributes& attributes);
    void setMediaIdFromdictionary(const XmlAttributes& attributes);
    void setMediaThumbnailURLFromdictionary(const XmlAttributes& attributes);
    void setMediaPreviewURLFromdictionary(const XmlAttributes& attributes);
    void setMediaDownloadURLFromdictionary(const XmlAttributes& attributes);
    // The attribute the media-key list names for `key`; empty when either is missing.
    QString attribute(const XmlAttributes& attributes, const QString& key) const;
    void setTextFromDictionary(const XmlAttributes& attributes, const QString& key);

    QVVomaro* const mPrincipal; // lives until the process ends
    std::optional<QVariantList> mVideoList; // none until the first item closes
    QString mWebServer; // the servers, taken once per answer
    QString mImageServer;
};
