#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

// What the preview window needs of a web view: load a page, stop loading, read the page's title, and hear when a
// load ends. The program uses the web engine's view; tests may put a recording view in its place.
class QVWebView : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual void load(const QUrl& url) = 0;
    virtual void stop() = 0;
    // Drops the page shown, so that nothing of it (a playing video) goes on behind a closed window.
    virtual void clear() = 0;
    virtual QString title() const = 0;
    virtual QUrl url() const = 0;

    // Only web pages are ever loaded: http or https with a host. Anything else a site might hand out (file:,
    // javascript:, data:) could read the user's files or run outside any site.
    static bool isLoadableURL(const QUrl& url);

Q_SIGNALS:
    void loadFinished(bool ok);
};
