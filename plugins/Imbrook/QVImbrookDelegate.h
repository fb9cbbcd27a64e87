#pragma once

#include "platform/XmlEventReader.h"
#include "plugins/kit/QVKeptItemsFeedDelegate.h"

#include <QString>
#include <QVariantMap>

class QVImbrook;

// Answers an Imbrook site listing (request type 0): fetches the site's recent-photos feed once and hands the
// responder its items "ResultCountKey" at a time (QVKeptItemsFeedDelegate). An item is kept when it has a
// photo address, which is also its identifier. "PageNumberKey" is neither read nor written.
class QVImbrookDelegate : public QVKeptItemsFeedDelegate {
public:
    explicit QVImbrookDelegate(QVImbrook* principal);

    // The title an item without one is given.
    static const QString kDefaultName;

protected:
    int getDataRequestType() const override;
    QVariantMap parsingTags() const override;
    QString getRequestURLString() override;
    void didStartElement(const QString& name, const XmlAttributes& attributes) override;
    void didEndElement(const QString& name) override;

    // Whether a finished item is kept; the listing keeps every one.
    virtual bool isFilterRuleSatisfiedForItem(const QVariantMap& item) const;

    QVImbrook* principal() const { return mPrincipal; }

private:
    void setThumbnailURLFromDictionary(const XmlAttributes& attributes);
    void setDownloadURLFromDictionary(const XmlAttributes& attributes);
    void setMediaId();
    void setMediaTitle();
    void setMediaAuthor();
    void setMediaDateAdded();
    void addObjectToList();
    QString addressAttribute(const XmlAttributes& attributes) const;

    QVImbrook* const mPrincipal; // lives until the process ends
};
