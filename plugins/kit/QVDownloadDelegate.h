#pragma once

#include "core/contract/QVPluginDelegate.h"
#include "plugins/kit/QVDownloadHelperDelegate.h"
#include "plugins/kit/QVKitTransport.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class QVDownloadHelper;

// Serves a media download (request type 3): fetches "MediaUrlKey" into "DownloadLocationKey" (with the address's
// extension added when the destination has none) through one QVDownloadHelper per execution, and tells the
// request's "Responder" the path of the file as written, or the error. An answer that is a web page is refused
// ("Download File Not Found"), and a body beyond the limit of the download's kind (QVKitTransport::DownloadKind,
// a video unless told otherwise) too. Subclasses change only how the address, the destination or the
// completion are found.
//
// Made on any thread and held by std::shared_ptr; executeRequest runs on a worker with an event loop, where the
// transfer and every callback happen; pause, resume and cancel may come from any thread.
class QVDownloadDelegate : public QVPluginDelegate,
                           public QVDownloadHelperDelegate,
                           public std::enable_shared_from_this<QVDownloadDelegate> {
public:
    QVDownloadDelegate();
    ~QVDownloadDelegate() override;

    // What this delegate downloads; set before executeRequest.
    void setDownloadKind(QVKitTransport::DownloadKind kind);

    // QVPluginDelegate
    void setRequestInfo(const QVRequestInfoPtr& requestInfo) override;
    void pauseRequest() override;
    void resumeRequest() override;
    void cancelRequest() override;
    // QVRequestProtocol
    void executeRequest() override;
    void unexecuteRequest() override;
    double progressOfTheRequest() override;
    // QVDownloadHelperDelegate
    void didDownloadBegin() override;
    void downloadDidFinishAtPath(const QString& path) override;
    void didDownloadErrorOccured(const QVError& error) override;

protected:
    virtual int getRequestType() const;
    virtual QString getDownloadURL() const;
    // The request's "DownloadLocation", with the address's plain extension added when the name has none.
    virtual void getDownloadLocation(QString& location) const;
    virtual void urlNotFound();
    // Whether the body is kept in memory and handed to downloadDidFinishWithData instead of written to the
    // download location (which is then not asked for).
    virtual bool keepsBodyInMemory() const;

    QVRequestInfoPtr requestInfo() const;
    // The request's "DownloadLocation" with its last component (the item's title, a text of the site) made one
    // plain file name, and "." + fallbackExtension added when that name has no extension (nothing when empty).
    QString downloadLocationWithExtension(const QString& fallbackExtension) const;
    void reportEnd(const QVariant& data);
    void reportError(const QVError& error);

private:
    std::shared_ptr<QVDownloadHelper> currentHelper() const;

    // Makes executeRequest and cancelRequest exclusive. Taken before the helper's lock, never while it is held:
    // the helper calls back with its own lock held, so callbacks only take mFieldLock.
    std::recursive_mutex mDownloadWithCancelCR;
    mutable std::mutex mFieldLock; // guards the two fields below; never held while calling out
    QVRequestInfoPtr mMediaInfo;
    std::shared_ptr<QVDownloadHelper> mDownloadDelegate;
    std::atomic<bool> mIsDownloadCancelled { false }; // cancelled, or failed: progress reads 1.0
    std::atomic<QVKitTransport::DownloadKind> mDownloadKind { QVKitTransport::DownloadKind::Video };
};
