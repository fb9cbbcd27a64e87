/*
 * Runs one reusable preview window that switches between a loading page and a web page. Showing an
 * item resets the window and asks the item for its address, which comes back at once or later
 * through a receiver. Both routes end in the same load step, which refuses anything but web pages,
 * and the web view's finish signal then decides which page appears. The stored address ties these
 * steps together: while it is empty, a finished load changes nothing on screen.
 */
#include "views/WebPreview/QVPreviewHandlr.h"

#include "core/QVImageStore.h"
#include "core/QVMediaItem.h"
#include "core/QVPreviewURLReceiver.h"
#include "platform/Localization.h"
#include "views/Commands/QVDesktopOpen.h"
#include "views/WebPreview/QVWebEngineView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

inline const QString kLoadingKey = QStringLiteral("Loading...");
inline const QString kLoadFailedKey = QStringLiteral("Preview_Load_Failed");
inline const QString kOpenInBrowserKey = QStringLiteral("Open_In_Browser_Button_Title");
inline const QString kLoadingImage = QStringLiteral("loading1");
// Indexes into the stacked widget; buildWindow inserts the two views at these positions, and
// isWebViewShown compares against them.
constexpr int kLoadingPage = 0;
constexpr int kWebPage = 1;

// Returns an empty URL for whatever may not be loaded, so callers need only test isEmpty().
// Surrounding blanks are trimmed first; a file: address, for example, comes back empty.
QUrl webURL(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    return QVWebView::isLoadableURL(url) ? url : QUrl();
}

} // namespace

// What an item calls back with its page's address. It belongs to one preview of one item: the handler drops it
// when another item is shown or the window closes, and the item, holding it weakly, then reaches nobody.
class QVPreviewHandlr::Receiver : public QVPreviewURLReceiver {
public:
    explicit Receiver(QVPreviewHandlr* handler)
        : mHandler(handler)
    {
    }
    void didReceivePreviewURL(const QString& address) override
    {
        // The item may still hold this receiver for the length of a call after the handler has
        // moved on, so being alive is not enough: it must also be the current one.
        if (mHandler && mHandler->mReceiver.get() == this)
            mHandler->didReceivePreviewURL(address);
    }

private:
    const QPointer<QVPreviewHandlr> mHandler;
};

void QVPreviewHandlr::showForItem(const ItemPtr& item, QWidget* parentWidget)
{
    // The handler is a child of the first caller's widget and dies with it. The QPointer then
    // turns null and the next call builds a new one; until then, a different parentWidget is
    // ignored.
    static QPointer<QVPreviewHandlr> shared;
    if (!shared)
        shared = new QVPreviewHandlr(parentWidget);
    shared->showPreviewForItem(item);
}

QVPreviewHandlr::QVPreviewHandlr(QWidget* parentWidget, QVWebView* webView)
    : QObject(parentWidget)
    , mBrowserOpener([this](const QUrl& url) { return QVDesktopOpen::openOrTell(url, mPreviewWindow); })
{
    buildWindow(parentWidget, webView);
}

QVPreviewHandlr::~QVPreviewHandlr()
{
    // The window belongs to parentWidget, not to this object, so it may already be gone; the
    // QPointer is then null and the delete does nothing.
    delete mPreviewWindow.data();
}

void QVPreviewHandlr::buildWindow(QWidget* parentWidget, QVWebView* webView)
{
    mPreviewWindow = new QWidget(parentWidget, Qt::Window);
    mPreviewWindow->setObjectName(QStringLiteral("PreviewWindow"));
    mPreviewWindow->resize(820, 640);
    // Closing only hides the window, which is kept for the next item, so the filter is how the
    // handler learns that it must stop the page.
    mPreviewWindow->installEventFilter(this);

    mLoadingView = new QWidget;
    auto* loadingImage = new QLabel;
    loadingImage->setPixmap(QPixmap::fromImage(QVImageStore::imageStore().imageNamed(kLoadingImage)));
    loadingImage->setAlignment(Qt::AlignCenter);
    mLoadingText = new QLabel(Localization::string(kLoadingKey));
    mLoadingText->setAlignment(Qt::AlignCenter);
    mLoadingText->setWordWrap(true);
    auto* loadingLayout = new QVBoxLayout(mLoadingView);
    loadingLayout->addStretch();
    loadingLayout->addWidget(loadingImage);
    loadingLayout->addWidget(mLoadingText);
    loadingLayout->addStretch();

    mWebCarryingView = new QWidget;
    mPreviewView = webView != nullptr ? webView : new QVWebEngineView;
    auto* webLayout = new QVBoxLayout(mWebCarryingView);
    webLayout->setContentsMargins(0, 0, 0, 0);
    webLayout->addWidget(mPreviewView);
    connect(mPreviewView, &QVWebView::loadFinished, this, [this](bool ok) { webViewDidFinishLoad(ok); });

    mCarryingView = new QStackedWidget;
    mCarryingView->insertWidget(kLoadingPage, mLoadingView);
    mCarryingView->insertWidget(kWebPage, mWebCarryingView);

    mAddressLabel = new QLabel;
    mAddressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // With an Ignored width, a long address is cut off instead of forcing the window wider.
    mAddressLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    mOpenInBrowserButton = new QPushButton(Localization::string(kOpenInBrowserKey));
    mOpenInBrowserButton->setEnabled(false);
    connect(mOpenInBrowserButton, &QPushButton::clicked, this, [this] { openInBrowser(); });
    auto* bar = new QHBoxLayout;
    bar->addWidget(mAddressLabel, 1);
    bar->addWidget(mOpenInBrowserButton);

    auto* layout = new QVBoxLayout(mPreviewWindow);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(mCarryingView, 1);
    auto* barMargins = new QWidget;
    barMargins->setLayout(bar);
    bar->setContentsMargins(10, 0, 10, 0);
    layout->addWidget(barMargins);
    showLoadingView(kLoadingKey);
}

void QVPreviewHandlr::showPreviewForItem(const ItemPtr& item)
{
    if (!item)
        return;
    // Stopping comes before the resets below, so a failure signalled during the call is
    // overwritten by the loading text.
    mPreviewView->stop();
    mPreviewWindow->show();
    mPreviewWindow->raise();
    mPreviewWindow->activateWindow();
    // Both places are filled in one call, so a "%2" inside the site key stays plain text.
    mPreviewWindow->setWindowTitle(QStringLiteral("%1-%2").arg(item->siteKey(), item->title()));

    // Whatever was shown belongs to the item before; until this item's page arrives the window only waits.
    mPreviewURLString.clear();
    mAddressLabel->clear();
    mOpenInBrowserButton->setEnabled(false);
    showLoadingView(kLoadingKey);
    // The new receiver must be in place before the item is asked, or an answer given during that
    // call would be dropped as outdated.
    mReceiver = std::make_shared<Receiver>(this);
    const QString address = item->getPreviewURLForDelegate(mReceiver);
    if (!address.isEmpty())
        didReceivePreviewURL(address);
}

void QVPreviewHandlr::didReceivePreviewURL(const QString& address)
{
    setPreviewURLString(address);
    showPreviewForURLString();
}

void QVPreviewHandlr::showPreviewForURLString()
{
    const QUrl url = webURL(mPreviewURLString);
    // The address is shown even when it is refused, so the user can still read and copy it while
    // the button stays disabled.
    mAddressLabel->setText(mPreviewURLString);
    mOpenInBrowserButton->setEnabled(!url.isEmpty());
    mPreviewView->stop();
    if (url.isEmpty()) {
        showLoadingView(kLoadFailedKey);
        return;
    }
    showLoadingView(kLoadingKey);
    mPreviewView->load(url);
}

void QVPreviewHandlr::openInBrowser()
{
    // Checked again here because setPreviewURLString can change the address without updating the
    // button.
    const QUrl url = webURL(mPreviewURLString);
    if (!url.isEmpty() && mBrowserOpener)
        mBrowserOpener(url);
}

bool QVPreviewHandlr::isWebViewShown() const
{
    return mCarryingView->currentIndex() == kWebPage;
}

QString QVPreviewHandlr::loadingText() const
{
    return mLoadingText->text();
}

bool QVPreviewHandlr::eventFilter(QObject* watched, QEvent* event)
{
    // Only observes the close; the base class returns false, so the event still reaches the
    // window.
    if (watched == mPreviewWindow && event->type() == QEvent::Close)
        windowWillClose();
    return QObject::eventFilter(watched, event);
}

void QVPreviewHandlr::webViewDidFinishLoad(bool ok)
{
    // A page that did not load keeps the loading view, now saying so; nothing is shown of it. The empty page
    // left by closing the window is never shown either.
    if (ok && QVWebView::isLoadableURL(mPreviewView->url()))
        mCarryingView->setCurrentIndex(kWebPage);
    else if (!mPreviewURLString.isEmpty())
        showLoadingView(kLoadFailedKey);
}

void QVPreviewHandlr::windowWillClose()
{
    mPreviewView->stop();
    // Clearing can itself end in a successful load of an empty page, which webViewDidFinishLoad
    // ignores because its URL is not loadable and the address is empty by then.
    mPreviewView->clear();
    mPreviewURLString.clear();
    mReceiver.reset();
}

void QVPreviewHandlr::showLoadingView(const QString& textKey)
{
    mLoadingText->setText(Localization::string(textKey));
    mCarryingView->setCurrentIndex(kLoadingPage);
}
