#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVMediaItem;
class QVWebView;
class QWidget;

// The web preview window: shows the page of an item that is not downloaded, titled "<site>-<title>". One window,
// reused for every preview. While a page loads (or when it cannot be shown) the window shows its loading view;
// the web view appears once the page has loaded. "Open in Browser" hands the page to the user's browser.
//
// When the item does not know its page yet, it asks its site and the answer comes back later; only the answer
// for the item shown last, while the window is open, is loaded. Only web pages (http, https) are loaded or
// opened. Main thread only.
class QVPreviewHandlr : public QObject {
    Q_OBJECT

public:
    using ItemPtr = std::shared_ptr<QVMediaItem>;
    using BrowserOpener = std::function<bool(const QUrl&)>;

    // The program's preview: one window, made on first use as a window of parentWidget (whose lifetime it
    // shares), showing the item's page.
    static void showForItem(const ItemPtr& item, QWidget* parentWidget);

    // A preview window of its own, a window of parentWidget when one is given. webView: the view that shows the
    // pages (the window takes it); nullptr gives the web engine's view.
    explicit QVPreviewHandlr(QWidget* parentWidget = nullptr, QVWebView* webView = nullptr);
    ~QVPreviewHandlr() override;
    QVPreviewHandlr(const QVPreviewHandlr&) = delete;
    QVPreviewHandlr& operator=(const QVPreviewHandlr&) = delete;

    // Brings the window to the front titled for the item and loads its page, or waits for the site's answer.
    void showPreviewForItem(const ItemPtr& item);
    // The page's address, once the site answered for the item shown.
    void didReceivePreviewURL(const QString& address);
    void setPreviewURLString(const QString& address) { mPreviewURLString = address; }
    const QString& previewURLString() const { return mPreviewURLString; }
    // Loads previewURLString(), with the web view hidden until the page has loaded.
    void showPreviewForURLString();
    // Hands the page shown to the user's browser.
    void openInBrowser();

    QWidget* previewWindow() const { return mPreviewWindow; }
    QVWebView* previewView() const { return mPreviewView; }
    // The web view is showing (not the loading view).
    bool isWebViewShown() const;
    // The loading view's line: "Loading..." or why the page cannot be shown.
    QString loadingText() const;
    QPushButton* openInBrowserButton() const { return mOpenInBrowserButton; }
    // How "Open in Browser" opens a page; QDesktopServices::openUrl unless set.
    void setBrowserOpener(BrowserOpener opener) { mBrowserOpener = std::move(opener); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Receiver;

    void buildWindow(QWidget* parentWidget, QVWebView* webView);
    void webViewDidFinishLoad(bool ok);
    void windowWillClose();
    void showLoadingView(const QString& textKey);

    QPointer<QWidget> mPreviewWindow;
    QStackedWidget* mCarryingView = nullptr;
    QWidget* mWebCarryingView = nullptr;
    QVWebView* mPreviewView = nullptr;
    QWidget* mLoadingView = nullptr;
    QLabel* mLoadingText = nullptr;
    QLabel* mAddressLabel = nullptr;
    QPushButton* mOpenInBrowserButton = nullptr;
    QString mPreviewURLString;
    // The receiver of the item shown last; the item holds it weakly, so dropping it drops a late answer.
    std::shared_ptr<Receiver> mReceiver;
    BrowserOpener mBrowserOpener;
};
