#pragma once

#include "plugins/Pictarn/QVPictarnAddresses.h"
#include "plugins/kit/QVKeptItemsFeedDelegate.h"

#include <QString>
#include <QVariantMap>

class QVPictarn;

// Answers a Pictarn site listing (request type 0): fetches the site's new-photos feed once and hands the
// responder its items "ResultCountKey" at a time (QVKeptItemsFeedDelegate). Each item gives its photo as an HTML
// image tag in an element's text: the thumbnail address is cut out of it and is the item's identifier; the
// full-size address (download and preview) is derived from it. Items without a thumbnail are dropped.
class QVPictarnDelegate : public QVKeptItemsFeedDelegate {
public:
    explicit QVPictarnDelegate(QVPictarn* principal);

protected:
    int getDataRequestType() const override;
    QVariantMap parsingTags() const override;
    QString getRequestURLString() override;
    void initializeBeforeListCreation() override;
    void didStartElement(const QString& name, const XmlAttributes& attributes) override;
    void didEndElement(const QString& name) override;

    // Whether a finished item is kept; every one is (the site applies a smart folder's title rule).
    virtual bool isFilterRuleSatisfiedForItem(const QVariantMap& item) const;

    QVPictarn* principal() const { return mPrincipal; }

private:
    void setMediaTitle();
    void setMediaDateAdded();
    void setMediaThumbnail();
    void setMediaId();
    void setDownloadURL();
    void addItemToList();
    bool areAllNecessaryDetailsFilled(const QVariantMap& item) const;

    QVPictarn* const mPrincipal; // lives until the process ends
    QVPictarnAddresses::FullSizeServer mFullSizeServer; // taken at every fetch
};
