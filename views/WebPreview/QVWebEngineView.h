#pragma once

#include "views/WebPreview/QVWebView.h"

class QWebEngineView;

// The preview's web view on the web engine (Chromium). Its page follows links only to web pages and opens no
// new windows; it runs in the engine's default profile, which keeps nothing on disk.
class QVWebEngineView : public QVWebView {
    Q_OBJECT

public:
    explicit QVWebEngineView(QWidget* parent = nullptr);

    void load(const QUrl& url) override;
    void stop() override;
    void clear() override;
    QString title() const override;
    QUrl url() const override;

private:
    QWebEngineView* mView = nullptr;
};
