/*
 * Runs the sheet that turns a pasted link into a video download. Opening it builds or reuses the
 * dialog, resets it and registers a network observer, whose token also serves as the sign that the
 * sheet is open. Typing and network changes both end in controlTextDidChange, which sets the
 * reason text and the Download button together. Submitting checks the link once more, closes the
 * sheet, extracts the identifier and asks the finder for an existing item before the lookup
 * starts. Link rules are left to QVVeltrioURLStrip, and errors after closing appear through the
 * lookup's panel or an alert.
 */
#include "views/Info/QVPreviewURLDownloadSheet.h"

#include "core/Network/QVNetworkMonitor.h"
#include "core/QVMediaItem.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "views/Info/QVVeltrioURLStrip.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

inline const QString kPromptKey = QStringLiteral("PreviewURL_Prompt");
inline const QString kDownloadKey = QStringLiteral("Download");
inline const QString kCancelKey = QStringLiteral("Cancel");
inline const QString kInvalidPreviewURLKey = QStringLiteral("Invalid_Preview_URL");
inline const QString kDownloadingTitleKey = QStringLiteral("PreviewURL_Downloading_Title");
inline const QString kDownloadingMessageKey = QStringLiteral("PreviewURL_Downloading_Msg");
inline const QString kDownloadedTitleKey = QStringLiteral("PreviewURL_Downloaded_Title");
inline const QString kDownloadedMessageKey = QStringLiteral("PreviewURL_Downloaded_Msg");
inline const QString kOKKey = QStringLiteral("OK");
inline const QString kNoNetworkKey = QStringLiteral("PreviewURL_No_Network");
inline const QString kNotAcceptedKey = QStringLiteral("PreviewURL_Not_Accepted");
inline const QString kEmptyLinkKey = QStringLiteral("PreviewURL_Empty");

} // namespace

// The lookup must not be null, as it is used without a check. An empty finder is allowed: every
// video then counts as not yet held.
QVPreviewURLDownloadSheet::QVPreviewURLDownloadSheet(
    std::shared_ptr<QVDynamicItemGenerator> lookup, ItemFinder finder, QObject* parent)
    : QObject(parent)
    , mLookup(std::move(lookup))
    , mItemFinder(std::move(finder))
    , mSupportListPath(QVVeltrioURLStrip::defaultPath())
{
}

QVPreviewURLDownloadSheet::~QVPreviewURLDownloadSheet()
{
    // The observer's handler captures this object, so it must not stay registered beyond it. The
    // dialog belongs to the main window and may already have gone with it; the guarded pointer is
    // then null and the delete does nothing.
    if (mNetworkObserver != 0)
        NotificationCenter::defaultCenter().removeObserver(mNetworkObserver);
    delete mPreviewURLDownloadWindow.data();
}

void QVPreviewURLDownloadSheet::buildSheet(QWidget* mainWindow)
{
    // A sheet built for another window goes first, along with its child widgets. The plain
    // pointers to the field, buttons and label are all set anew below.
    delete mPreviewURLDownloadWindow.data();
    mMainWindow = mainWindow;
    mPreviewURLDownloadWindow = new QDialog(mainWindow);
    mPreviewURLDownloadWindow->setObjectName(QStringLiteral("PreviewURLDownloadSheet"));
    mPreviewURLDownloadWindow->setWindowTitle(Localization::string(QStringLiteral("Download_From_Link_Menu_Title")));
    auto* prompt = new QLabel(Localization::string(kPromptKey));
    mPreviewURLField = new QLineEdit;
    mPreviewURLField->setMinimumWidth(420);
    // One character more than the limit lets an overlong paste be noticed: 3000 characters without
    // blanks are cut to 2049, still above 2048, and refused. A maximum of exactly 2048 would
    // shorten the link silently and could let it pass.
    mPreviewURLField->setMaxLength(QVVeltrioURLStrip::kMaxLinkLength + 1);
    mReasonLabel = new QLabel;
    mReasonLabel->setObjectName(QStringLiteral("PreviewURLRefusalReason"));
    mReasonLabel->setWordWrap(true);
    mReasonLabel->hide();
    auto* buttons = new QDialogButtonBox;
    mCancelButton = buttons->addButton(Localization::string(kCancelKey), QDialogButtonBox::RejectRole);
    mPreviewURLDownloadButton = buttons->addButton(Localization::string(kDownloadKey), QDialogButtonBox::AcceptRole);
    mPreviewURLDownloadButton->setDefault(true);
    // Return with Download off must not fall to Cancel and close the sheet without a word.
    mCancelButton->setAutoDefault(false);
    auto* layout = new QVBoxLayout(mPreviewURLDownloadWindow);
    // The sheet grows and shrinks with the reason below the field. Its size is the layout's hint, which (unlike
    // its minimum) counts the lines the reason wraps into at the sheet's width.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The prompt, field and label were created without a parent; adding them to the dialog's
    // layout makes them its children, so they are deleted with it.
    layout->addWidget(prompt);
    layout->addWidget(mPreviewURLField);
    layout->addWidget(mReasonLabel);
    layout->addWidget(buttons);

    connect(mPreviewURLField, &QLineEdit::textChanged, this, [this] { controlTextDidChange(); });
    // Return with Download off still answers: with the reason the link cannot go.
    connect(mPreviewURLField, &QLineEdit::returnPressed, this, [this] { previewURLDownloadAction(); });
    connect(mPreviewURLDownloadButton, &QPushButton::clicked, this, [this] { previewURLDownloadAction(); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { previewURLCancelAction(); });
    // Escape and the window's close box cancel too.
    connect(mPreviewURLDownloadWindow, &QDialog::rejected, this, [this] { closeSheet(); });
}

void QVPreviewURLDownloadSheet::downloadMediaItemFromPreviewURL(QWidget* mainWindow)
{
    mLookup->orderOutErrorWindow();
    if (!mPreviewURLDownloadWindow || mMainWindow != mainWindow)
        buildSheet(mainWindow);
    // Clearing a field that held text runs controlTextDidChange with the network state of the
    // previous opening. The button and the reason are therefore set explicitly further down, after
    // the clear.
    mPreviewURLField->clear();
    // The command is offered only while the network is reachable; changes arrive while the sheet is open.
    mNetworkReachable = true;
    if (mNetworkObserver == 0) {
        mNetworkObserver = NotificationCenter::defaultCenter().addObserver(
            QString(kNetworkStatusChangedNotification), {},
            [this](const QVNotification& notification) { validatePreviewURLDownload(notification.object.toBool()); },
            this);
    }
    mPreviewURLDownloadButton->setEnabled(false);
    showReason({});
    mPreviewURLField->setFocus();
    AlertPresenter::shared().openDialog(mPreviewURLDownloadWindow, {});
}

void QVPreviewURLDownloadSheet::controlTextDidChange()
{
    const QString link = mPreviewURLField->text();
    showReason(refusalReason(link));
    // An empty field gives no reason yet keeps Download off, so the button cannot be derived from
    // the reason being empty.
    mPreviewURLDownloadButton->setEnabled(mNetworkReachable && isPreviewURLValid(link));
}

QString QVPreviewURLDownloadSheet::refusalReason(const QString& link) const
{
    // The network comes first, so its absence is reported even while the field is empty.
    if (!mNetworkReachable)
        return Localization::string(kNoNetworkKey);
    if (link.trimmed().isEmpty() || isPreviewURLValid(link))
        return {};
    return Localization::string(kNotAcceptedKey).arg(QVVeltrioURLStrip::siteDomain(mLookup->siteIdentifier()));
}

void QVPreviewURLDownloadSheet::showReason(const QString& reason)
{
    mReasonLabel->setText(reason);
    mReasonLabel->setVisible(!reason.isEmpty());
}

void QVPreviewURLDownloadSheet::validatePreviewURLDownload(bool reachable)
{
    // Stored before the re-check, which reads it for both the reason and the button. The text
    // already typed is judged again, so Download comes back by itself when the network does.
    mNetworkReachable = reachable;
    controlTextDidChange();
}

bool QVPreviewURLDownloadSheet::isPreviewURLValid(const QString& link) const
{
    // A fresh rule object for each call means that an edited list or a newly set path counts from
    // the next check on.
    return QVVeltrioURLStrip(mSupportListPath, mLookup->siteIdentifier()).isPreviewURLValid(link);
}

QString QVPreviewURLDownloadSheet::getVeltrioIDfromPreviewURL(const QString& link) const
{
    return QVVeltrioURLStrip(mSupportListPath, mLookup->siteIdentifier()).getVeltrioIDfromPreviewURL(link);
}

QString QVPreviewURLDownloadSheet::feedItemKey(const QString& videoID) const
{
    return QStringLiteral("http://gdata.") + QVVeltrioURLStrip::siteDomain(mLookup->siteIdentifier()) + kVideoFeedPath
        + videoID;
}

bool QVPreviewURLDownloadSheet::validateMenuItem(bool mainWindowIsKey, bool networkReachable) const
{
    return mainWindowIsKey && networkReachable && mLookup->isDisplayMenu() && !isSheetOpen();
}

bool QVPreviewURLDownloadSheet::isSheetOpen() const
{
    return mNetworkObserver != 0;
}

void QVPreviewURLDownloadSheet::previewURLDownloadAction()
{
    // One press of Return can arrive twice, from the field and as a click on the default button.
    // The first run closes the sheet, so the second stops here instead of starting another
    // download.
    if (!isSheetOpen())
        return;
    const QString link = mPreviewURLField->text().trimmed();
    // Return in the field reaches here too: the link is checked again, not trusted from the button's state. A link
    // that cannot go keeps the sheet open, saying why, so that it can be mended.
    if (!mNetworkReachable || !isPreviewURLValid(link)) {
        // refusalReason stays silent about a blank link while the network is there, which suits
        // typing but not submitting; the empty-link text fills that gap.
        const QString reason = refusalReason(link);
        showReason(reason.isEmpty() ? Localization::string(kEmptyLinkKey) : reason);
        return;
    }
    closeSheet();
    const QString videoID = getVeltrioIDfromPreviewURL(link);
    // An accepted link can still lack an identifier, because validation only looks for the list's
    // accepted strings, while extraction needs the marker and a well-formed remainder.
    if (videoID.isEmpty()) {
        showInvalidLink(link);
        return;
    }
    const std::shared_ptr<QVMediaItem> existing
        = mItemFinder ? mItemFinder(feedItemKey(videoID), QVMediaItem::kVideoItem) : nullptr;
    // No item counts as not downloaded. Only the downloading, downloaded and viewed states stop
    // the request; an item in another state is looked up again.
    const int state = existing ? existing->state() : QVMediaItem::kNotDownloaded;
    if (state == QVMediaItem::kDownloading) {
        refuse(kDownloadingTitleKey, kDownloadingMessageKey);
        return;
    }
    if (state == QVMediaItem::kDownloaded || state == QVMediaItem::kViewed) {
        refuse(kDownloadedTitleKey, kDownloadedMessageKey);
        return;
    }
    mLookup->setDisplayItem(false);
    mLookup->downloadPreviewURL(link, videoID);
}

void QVPreviewURLDownloadSheet::previewURLCancelAction()
{
    closeSheet();
}

void QVPreviewURLDownloadSheet::closeSheet()
{
    // Resetting the token is what makes isSheetOpen false, so every way of closing has to pass
    // through here.
    if (mNetworkObserver != 0) {
        NotificationCenter::defaultCenter().removeObserver(mNetworkObserver);
        mNetworkObserver = 0;
    }
    // Finishing with Accepted keeps the rejected signal, which is connected to this method, from
    // firing. After Escape the dialog is already hidden when that signal arrives, so only the
    // observer is left to remove.
    if (mPreviewURLDownloadWindow && mPreviewURLDownloadWindow->isVisible())
        mPreviewURLDownloadWindow->done(QDialog::Accepted);
}

void QVPreviewURLDownloadSheet::refuse(const QString& titleKey, const QString& messageKey)
{
    AlertPresenter::shared().showAlert(Alert::fromKeys(titleKey, messageKey, { kOKKey }), mMainWindow, {});
}

void QVPreviewURLDownloadSheet::showInvalidLink(const QString& link)
{
    // The lookup's own panel shows why nothing starts, as it does when the site finds no video.
    const QString format = Localization::string(kInvalidPreviewURLKey);
    // Calling arg on a text without a placeholder would only log a warning, so a translation
    // lacking %1 is shown as it is.
    mLookup->displayErrorWindow(format.contains(QStringLiteral("%1")) ? format.arg(link) : format);
}
