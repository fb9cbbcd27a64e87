#include "views/WebPreview/QVWebEngineView.h"

#include "views/WebPreview/QVWebEngineFlags.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#if defined(__SANITIZE_ADDRESS__)
// The web engine's Chromium frees some of its objects through a pointer of another size (its own allocator
// allows it); a sanitized build of a program that shows web pages would stop at the first closed page. Every
// other check stays on; a setting in ASAN_OPTIONS still wins. Weak, so a test program's own options
// (tests/support/SanitizerOptions.cpp) take its place; they add this one when they find it linked in.
extern "C" const char* quorvel_web_engine_asan_options()
{
    return "new_delete_type_mismatch=0";
}
extern "C" __attribute__((weak)) const char* __asan_default_options()
{
    return quorvel_web_engine_asan_options();
}
#endif

namespace {

// A page that stays on the web: a link or a script that leads the main frame elsewhere is refused.
class WebOnlyPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        return !isMainFrame || QVWebView::isLoadableURL(url);
    }
};

QWebEngineView* makeEngineView(QWidget* parent)
{
    // Chromium reads its flags once, when the first view starts the engine.
    QVWebEngineFlags::apply();
    auto* view = new QWebEngineView(parent);
    view->setPage(new WebOnlyPage(view));
    return view;
}

} // namespace

QVWebEngineView::QVWebEngineView(QWidget* parent)
    : QVWebView(parent)
    , mView(makeEngineView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mView);
    connect(mView, &QWebEngineView::loadFinished, this, [this](bool ok) { Q_EMIT loadFinished(ok); });
}

void QVWebEngineView::load(const QUrl& url)
{
    if (isLoadableURL(url))
        mView->load(url);
}

void QVWebEngineView::stop()
{
    mView->stop();
}

void QVWebEngineView::clear()
{
    mView->setHtml(QString());
}

QString QVWebEngineView::title() const
{
    return mView->title();
}

QUrl QVWebEngineView::url() const
{
    return mView->url();
}
