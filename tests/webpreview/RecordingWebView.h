#pragma once

#include "views/WebPreview/QVWebView.h"

#include <QList>
#include <QStringList>

namespace qvtest {

// A web view that loads nothing: it records what the preview asked of it, and the test says when a load ends.
class RecordingWebView : public QVWebView {
public:
    void load(const QUrl& url) override
    {
        calls << QStringLiteral("load ") + url.toString();
        mUrl = url;
    }
    void stop() override { calls << QStringLiteral("stop"); }
    void clear() override
    {
        calls << QStringLiteral("clear");
        mUrl = QUrl(QStringLiteral("about:blank"));
    }
    QString title() const override { return mUrl.path(); }
    QUrl url() const override { return mUrl; }

    void finish(bool ok) { Q_EMIT loadFinished(ok); }
    QStringList loads() const { return calls.filter(QStringLiteral("load ")); }

    QStringList calls;

private:
    QUrl mUrl;
};

} // namespace qvtest
