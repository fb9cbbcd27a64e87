/*
 * Shows one item of a list at a time in a dialog and lets the user edit the descriptions.
 * showForItems keeps one window for reuse, gives it the list and the starting item, and
 * loadItemInfoAndMakeWindowModal fills the fields, copies the descriptions into mDescriptionList
 * and opens it. Previous and Next store the edited text in that copy and refill the window; OK
 * writes the copies to the items, while Cancel leaves the items' descriptions as they were.
 * mDescriptionList runs parallel to mItemList, and the position of mCurrentItem is the index into
 * both. OK and Cancel both end in finish, which saves the sections and lets go of the current
 * item.
 */
#include "views/Info/QVItemInfoController.h"

#include "core/QVAggregateRegistryInterface.h"
#include "core/QVItemPage.h"
#include "core/QVMediaItem.h"
#include "core/QVSharedHelpers.h"
#include "core/QVThumbnailImageReceiver.h"
#include "core/QVVideoItem.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "views/Commands/QVDesktopOpen.h"
#include "views/Info/QVItemImageInfo.h"
#include "views/Info/QVItemInfoSection.h"
#include "views/WebPreview/QVWebAddress.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kFieldWidth = 260; // value column of the General and Where sections
constexpr int kDescriptionHeight = 90;
const QString kLinkColour = QStringLiteral("rgb(25, 25, 255)"); // red 0.1, green 0.1, blue 1.0

QString nonEmptyOr(const QString& text, const QString& fallback)
{
    return text.isEmpty() ? fallback : text;
}

QLabel* valueLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Long values are cut, never widen the window.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The Ignored policy takes the text's width out of the layout, so this minimum is what keeps
    // the column wide enough to read.
    label->setMinimumWidth(kFieldWidth);
    return label;
}

QLabel* titleLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QFont smallFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(11);
    return font;
}

// Hears thumbnail arrivals for the window; the item holds it weakly, the window owns it.
class ThumbnailReceiver : public QVThumbnailImageReceiver {
public:
    explicit ThumbnailReceiver(QVItemInfoController* window)
        : mWindow(window)
    {
    }
    void didReceiveThumbnailImageForItem(const std::shared_ptr<QVMediaItem>& item) override
    {
        if (mWindow)
            mWindow->didReceiveThumbnailImageForItem(item);
    }

private:
    // Turns null when the window is destroyed, so a thumbnail that arrives while someone else
    // still holds the receiver is dropped.
    QPointer<QVItemInfoController> mWindow;
};

} // namespace

// buildWindow must come first: the connection and setUpSections both use widgets that it creates.
QVItemInfoController::QVItemInfoController(QWidget* parent)
    : QDialog(parent)
    , mUrlOpener([this](const QUrl& address) { QVDesktopOpen::openOrTell(address, this); })
    , mThumbnailReceiver(std::make_shared<ThumbnailReceiver>(this))
{
    setObjectName(QStringLiteral("ItemInfo"));
    buildWindow();
    connect(mItemDescriptionField, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText emits textChanged as typing does. mFilling tells the two apart, so that
        // showing an item does not count as an edit.
        if (!mFilling)
            mUpdate = true;
    });
    setUpSections();
}

QVItemInfoController::~QVItemInfoController() = default;

void QVItemInfoController::showForItems(const QList<ItemPtr>& itemList, QWidget* parent, const ItemPtr& currentItem)
{
    // A parent deletes its child windows; the QPointer then turns null and the next call builds a
    // new window instead of using a dead one.
    static QPointer<QVItemInfoController> sWindow;
    // While the window is open a further request is ignored, so the edits in progress are not
    // replaced by another list.
    if (itemList.isEmpty() || (sWindow && sWindow->isVisible()))
        return;
    if (!sWindow || sWindow->parentWidget() != parent) {
        delete sWindow;
        sWindow = new QVItemInfoController(parent);
    }
    sWindow->setItemList(itemList);
    // A starting item that is null or not in the list gives way to the first one. The current item
    // therefore has a position in the list, which the description and the buttons depend on.
    sWindow->setCurrentItem(currentItem && itemList.contains(currentItem) ? currentItem : itemList.first());
    sWindow->loadItemInfoAndMakeWindowModal(true);
}

// ---- building the window ----

void QVItemInfoController::buildWindow()
{
    mItemImageView = new QVItemImageInfo(this);
    mItemImageView->setObjectName(QStringLiteral("mItemImageView"));
    mItemImageView->setFixedSize(100, 100);
    mItemTitleField = new QLabel(this);
    mItemTitleField->setObjectName(QStringLiteral("mItemTitleField"));
    mItemTitleField->setWordWrap(true);
    mItemTitleField->setFixedWidth(kFieldWidth + 40);
    mItemTitleField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont titleFont = mItemTitleField->font();
    titleFont.setBold(true);
    mItemTitleField->setFont(titleFont);
    mItemURLField = new QPushButton(this);
    mItemURLField->setObjectName(QStringLiteral("mItemURLField"));
    mItemURLField->setFlat(true);
    mItemURLField->setCursor(Qt::PointingHandCursor);
    mItemURLField->setFont(smallFont(font()));
    mItemURLField->setFixedWidth(kFieldWidth + 40);
    mItemURLField->setStyleSheet(QStringLiteral("QPushButton { color: blue; text-decoration: underline; border: none;"
                                                " text-align: left; padding: 0; }"));
    // The button's text may be shortened with an ellipsis, so showPreview takes the address from
    // the item and not from the button.
    connect(mItemURLField, &QPushButton::clicked, this, &QVItemInfoController::showPreview);

    auto* top = new QHBoxLayout;
    top->addWidget(mItemImageView);
    auto* titleColumn = new QVBoxLayout;
    titleColumn->addStretch(1);
    titleColumn->addWidget(mItemTitleField);
    titleColumn->addWidget(mItemURLField);
    titleColumn->addStretch(1);
    top->addLayout(titleColumn);

    auto* general = new QWidget;
    auto* generalForm = new QFormLayout(general);
    mItemInfoFirstTitle = titleLabel("mItemInfoFirstTitle", general);
    mItemInfoFirstField = valueLabel("mItemInfoFirstField", general);
    mItemInfoSecondTitle = titleLabel("mItemInfoSecondTitle", general);
    mItemInfoSecondField = valueLabel("mItemInfoSecondField", general);
    mItemSizeField = valueLabel("mItemSizeField", general);
    mItemDownloadDateField = valueLabel("mItemDownloadDateField", general);
    mItemInfoThirdTitle = titleLabel("mItemInfoThirdTitle", general);
    mCategoryField = valueLabel("mCategoryField", general);
    mItemLicenseField = valueLabel("mItemLicenseField", general);
    // Rich text is needed for the link after the licence, and is the reason why fillLicence
    // escapes the text it inserts.
    mItemLicenseField->setTextFormat(Qt::RichText);
    mItemLicenseField->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::TextSelectableByMouse);
    // The label hands its link over instead of opening it itself, so the licence link passes the
    // same web page check as the preview link.
    connect(mItemLicenseField, &QLabel::linkActivated, this,
        [this](const QString& link) { openLink(QUrl(link, QUrl::StrictMode)); });
    generalForm->addRow(mItemInfoFirstTitle, mItemInfoFirstField);
    generalForm->addRow(mItemInfoSecondTitle, mItemInfoSecondField);
    generalForm->addRow(Localization::string(QStringLiteral("Item_Info_Size")), mItemSizeField);
    generalForm->addRow(Localization::string(QStringLiteral("Item_Info_Downloaded")), mItemDownloadDateField);
    generalForm->addRow(mItemInfoThirdTitle, mCategoryField);
    generalForm->addRow(Localization::string(QStringLiteral("Item_Info_License")), mItemLicenseField);

    auto* where = new QWidget;
    auto* whereForm = new QFormLayout(where);
    mItemLocationField = valueLabel("mItemLocationField", where);
    whereForm->addRow(Localization::string(QStringLiteral("Item_Info_Folder")), mItemLocationField);

    auto* desc = new QWidget;
    auto* descLayout = new QVBoxLayout(desc);
    mItemDescriptionField = new QPlainTextEdit(desc);
    mItemDescriptionField->setObjectName(QStringLiteral("mItemDescriptionField"));
    mItemDescriptionField->setFixedHeight(kDescriptionHeight);
    // Tab moves on to the next control instead of typing a tab into the description.
    mItemDescriptionField->setTabChangesFocus(true);
    mItemDescriptionField->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // lines wrap at the edge
    descLayout->addWidget(mItemDescriptionField);

    mGeneralBaseView = new QVItemInfoSection(
        Localization::string(QStringLiteral("Item_Info_General")), kGeneralSectionState, general, this);
    mWhereBaseView = new QVItemInfoSection(
        Localization::string(QStringLiteral("Item_Info_Where")), kWhereSectionState, where, this);
    mDescBaseView = new QVItemInfoSection(
        Localization::string(QStringLiteral("Item_Info_Description")), kDescriptionSectionState, desc, this);

    mPreviousItemButton = new QPushButton(Localization::string(QStringLiteral("Previous_Item_Menu_Title")), this);
    mPreviousItemButton->setObjectName(QStringLiteral("mPreviousItemButton"));
    mNextItemButton = new QPushButton(Localization::string(QStringLiteral("Next_Item_Menu_Title")), this);
    mNextItemButton->setObjectName(QStringLiteral("mNextItemButton"));
    auto* cancel = new QPushButton(Localization::string(QStringLiteral("Cancel")), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* ok = new QPushButton(Localization::string(QStringLiteral("OK")), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // whichever has the focus. With this off, Enter on Cancel, Previous or Next still means OK.
    for (QPushButton* button : { mPreviousItemButton, mNextItemButton, cancel, ok })
        button->setAutoDefault(false);
    ok->setDefault(true);
    connect(mPreviousItemButton, &QPushButton::clicked, this, &QVItemInfoController::previousItemInfo);
    connect(mNextItemButton, &QPushButton::clicked, this, &QVItemInfoController::nextItemInfo);
    connect(cancel, &QPushButton::clicked, this, &QVItemInfoController::cancelItemInfo);
    connect(ok, &QPushButton::clicked, this, &QVItemInfoController::okItemInfo);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mPreviousItemButton);
    buttons->addWidget(mNextItemButton);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    // The window always has its contents' size: opening or closing a section moves its bottom edge at once.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(top);
    layout->addWidget(mGeneralBaseView);
    layout->addWidget(mWhereBaseView);
    layout->addWidget(mDescBaseView);
    layout->addLayout(buttons);
}

// ---- sections ----

void QVItemInfoController::setUpSections()
{
    // Runs once for a window, from the constructor. A window that is shown again keeps the
    // sections as they were left.
    for (QVItemInfoSection* section : { mGeneralBaseView, mDescBaseView, mWhereBaseView })
        section->restoreState();
}

void QVItemInfoController::saveSections() const
{
    for (const QVItemInfoSection* section : { mGeneralBaseView, mWhereBaseView, mDescBaseView })
        section->saveState();
}

void QVItemInfoController::toggleGeneralSection()
{
    mGeneralBaseView->setState(mGeneralBaseView->state() == 1 ? 0 : 1);
}

void QVItemInfoController::toggleWhereSection()
{
    mWhereBaseView->setState(mWhereBaseView->state() == 1 ? 0 : 1);
}

void QVItemInfoController::toggleDescSection()
{
    mDescBaseView->setState(mDescBaseView->state() == 1 ? 0 : 1);
}

// ---- filling ----

void QVItemInfoController::loadItemInfoAndMakeWindowModal(bool modal)
{
    if (!mCurrentItem)
        return;
    fillWindow();
    if (!modal) {
        showDescription();
        return;
    }
    mDescriptionList.clear();
    // A null item still adds an empty string, since leaving it out would shift the descriptions
    // behind it to the wrong items.
    for (const ItemPtr& item : std::as_const(mItemList))
        mDescriptionList.append(item ? item->description() : QString());
    showDescription();
    // exec() returns only when the window has closed, open() returns at once. Everything must be
    // filled in before either call.
    if (mRunsModalLoop)
        exec();
    else
        open();
}

void QVItemInfoController::fillWindow()
{
    // Needs a current item; loadItemInfoAndMakeWindowModal has checked for one before calling.
    const QVMediaItem& item = *mCurrentItem;
    setWindowTitle(item.titleForDisplay());
    // Shows the image the item returns now. The receiver passed along hears of a later arrival,
    // and didReceiveThumbnailImageForItem then asks again.
    mItemImageView->setDisplayImage(mCurrentItem->getThumbnailImageForDelegate(mThumbnailReceiver));

    const QString preview = QVItemPage::pageAddress(item.previewURL());
    mItemURLField->setText(mItemURLField->fontMetrics().elidedText(preview, Qt::ElideMiddle, mItemURLField->width()));
    mItemURLField->setToolTip(preview);

    fillLicence();
    fillFolderAndSize();
    mItemTitleField->setText(item.titleForDisplay());
    mItemDownloadDateField->setText(systemFormatForDate(item.dateDownloaded()));
    mCategoryField->setText(nonEmptyOr(item.category(), Localization::string(QStringLiteral("N_A"))));
    fillTypeRows();

    // In a list of three, index 0 enables only Next, index 1 both and index 2 only Previous. An
    // item that is not found gives -1 and disables both.
    const qsizetype index = mItemList.indexOf(mCurrentItem);
    mPreviousItemButton->setEnabled(index > 0);
    mNextItemButton->setEnabled(index >= 0 && index < mItemList.size() - 1);
}

void QVItemInfoController::fillLicence()
{
    const QString licence = nonEmptyOr(mCurrentItem->itemLicenseInfo(), Localization::string(QStringLiteral("N_A")));
    const QString whatsThis = Localization::string(QStringLiteral("(Whats this?)"));
    // The values go in through a single arg() call, which replaces the markers in one pass. With
    // chained calls, a licence text containing "%2" would itself be filled in.
    mItemLicenseField->setText(
        QStringLiteral("%1 <a href=\"%2\" style=\"color: %3; text-decoration: underline;"
                       " font-size: 11px;\">%4</a>")
            .arg(licence.toHtmlEscaped(), kLicencesPage, kLinkColour, whatsThis.toHtmlEscaped()));
}

void QVItemInfoController::fillFolderAndSize()
{
    const QString path = mCurrentItem->filePath();
    const QFileInfo file(path);
    const int state = mCurrentItem->state();
    QString folder;
    // An empty path leaves the folder blank. A file that should be there but is gone shows
    // kNotAvailable; in other states the folder is shown even if the file does not exist yet.
    if (!path.isEmpty()) {
        const bool downloaded = state == QVMediaItem::kDownloaded || state == QVMediaItem::kViewed;
        folder = downloaded && !file.exists() ? kNotAvailable : file.absolutePath();
    }
    // The minimum width is set when the label is made, while width() is not settled until the
    // layout has run, which is after the first filling.
    mItemLocationField->setText(
        mItemLocationField->fontMetrics().elidedText(folder, Qt::ElideMiddle, mItemLocationField->minimumWidth()));
    mItemLocationField->setToolTip(folder);
    mItemSizeField->setText(!path.isEmpty() && file.exists() ? sizeTextForBytes(file.size()) : QString());
}

void QVItemInfoController::fillTypeRows()
{
    QVMediaItem& item = *mCurrentItem;
    const QString path = item.filePath();
    if (!item.isPhoto()) {
        // The cast gives null for an item that is neither a photo nor a QVVideoItem; its duration
        // then stays blank.
        const auto video = std::dynamic_pointer_cast<QVVideoItem>(mCurrentItem);
        mItemInfoFirstTitle->setText(QStringLiteral("Duration:"));
        mItemInfoFirstField->setText(video ? video->playTime() : QString());
        mItemInfoSecondTitle->setText(QStringLiteral("Kind:"));
        // suffix() is the part after the last dot, so "clip.part.mp4" shows "mp4".
        mItemInfoSecondField->setText(path.isEmpty() ? QString() : QFileInfo(path).suffix());
        mItemInfoThirdTitle->setText(QStringLiteral("Categories:"));
        return;
    }
    // A photo's kind and pixel size are read from its file once and kept in the item.
    if (item.format().isEmpty() && !path.isEmpty())
        item.setFormat(getImageKind(path));
    if (item.dimension().isEmpty() && !path.isEmpty()) {
        const QSizeF size = getDimensionsForImageAtPath(path);
        // The casts drop any fraction: 1920.0 by 1080.0 is kept as "1920x1080". Once set, the text
        // is no longer empty and the file is not read for it again.
        item.setDimension(QStringLiteral("%1x%2").arg(qint64(size.width())).arg(qint64(size.height())));
    }
    mItemInfoFirstTitle->setText(QStringLiteral("Kind:"));
    mItemInfoFirstField->setText(item.format());
    mItemInfoSecondTitle->setText(QStringLiteral("Dimensions:"));
    mItemInfoSecondField->setText(item.dimension());
    mItemInfoThirdTitle->setText(QStringLiteral("Tags:"));
}

void QVItemInfoController::showDescription()
{
    const qsizetype index = mItemList.indexOf(mCurrentItem);
    // Reads the session's copy and not the item, so going back to an item shows the text edited
    // earlier, even before OK.
    const QString text = index >= 0 && index < mDescriptionList.size() ? mDescriptionList.at(index) : QString();
    mFilling = true;
    mItemDescriptionField->setPlainText(text);
    mFilling = false;
}

// Picks the largest unit that gives at least 1 and rounds down: 1536 gives "1 KB", 1048575 gives
// "1023 KB" and 1048576 gives "1 MB". Zero and negative sizes give an empty text.
QString QVItemInfoController::sizeTextForBytes(qint64 bytes)
{
    constexpr qint64 kKilo = 1024;
    constexpr qint64 kMega = kKilo * 1024;
    constexpr qint64 kGiga = kMega * 1024;
    if (bytes <= 0)
        return {};
    if (bytes < kKilo)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < kMega)
        return QStringLiteral("%1 KB").arg(bytes / kKilo);
    if (bytes < kGiga)
        return QStringLiteral("%1 MB").arg(bytes / kMega);
    return QStringLiteral("%1 GB").arg(bytes / kGiga);
}

QString QVItemInfoController::systemFormatForDate(const QDateTime& date)
{
    if (!date.isValid())
        return QStringLiteral(" ");
    // The date is turned into local time first, so the user sees the day and hour of their own
    // time zone.
    return QLocale().toString(date.toLocalTime(), QLocale::ShortFormat);
}

// ---- navigation, OK and Cancel ----

void QVItemInfoController::storeEditedDescription()
{
    const qsizetype index = mItemList.indexOf(mCurrentItem);
    // Until the user has typed something the copies stay exactly as read, without being trimmed or
    // cut.
    if (!mUpdate || index < 0 || index >= mDescriptionList.size())
        return;
    // The same limit as a site's descriptions, so that an edit can never make the library unsavable.
    mDescriptionList[index] = QVMediaItem::cappedText(
        mItemDescriptionField->toPlainText().trimmed(), QVMediaItem::kMaxSiteDescriptionLength);
}

void QVItemInfoController::moveBy(int step)
{
    const qsizetype index = mItemList.indexOf(mCurrentItem);
    if (index < 0)
        return;
    // Must run before mCurrentItem changes, because the text is stored at the current item's
    // position. It also runs when the step leads nowhere: at the last of three items, a step of 1
    // gives target 3 and returns with the edit kept.
    storeEditedDescription();
    const qsizetype target = index + step;
    if (target < 0 || target >= mItemList.size())
        return;
    mCurrentItem = mItemList.at(target);
    loadItemInfoAndMakeWindowModal(false);
}

void QVItemInfoController::previousItemInfo()
{
    moveBy(-1);
}

void QVItemInfoController::nextItemInfo()
{
    moveBy(1);
}

void QVItemInfoController::okItemInfo()
{
    // A hidden window has no session to confirm, so a second OK after closing neither writes the
    // descriptions nor posts the notification again.
    if (!isVisible())
        return;
    storeEditedDescription();
    // The shorter length bounds the loop, so neither list is read past its end.
    const qsizetype count = std::min(mDescriptionList.size(), mItemList.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (const ItemPtr& item = mItemList.at(i))
            item->setDescription(mDescriptionList.at(i));
    }
    // Counted once for the whole list, not for each item. Without a registry this step is skipped
    // and the descriptions are still set.
    if (const auto registry = QVAggregateRegistryInterface::aggregateRegistry())
        registry->incrementAutoSaveCount();
    // Posted after the loop, so a receiver that reads the items finds the new descriptions in all
    // of them.
    NotificationCenter::defaultCenter().post(
        kItemsDescriptionChangedNotification, QVariant::fromValue(static_cast<QObject*>(this)));
    finish(true);
}

void QVItemInfoController::cancelItemInfo()
{
    if (isVisible())
        finish(false);
}

// Qt calls reject() for Escape and for the window's close button. Sending it through
// cancelItemInfo makes those ways out save the sections too.
void QVItemInfoController::reject()
{
    cancelItemInfo();
}

void QVItemInfoController::finish(bool accepted)
{
    saveSections();
    // With no current item, a thumbnail that arrives after closing is ignored and showPreview does
    // nothing.
    mCurrentItem.reset();
    if (accepted)
        QDialog::accept();
    else
        QDialog::reject();
}

// ---- links and thumbnails ----

void QVItemInfoController::showPreview()
{
    // Strict mode turns a malformed address into an invalid URL instead of repairing it into
    // something else.
    if (mCurrentItem)
        openLink(QUrl(QVItemPage::pageAddress(mCurrentItem->previewURL()), QUrl::StrictMode));
}

void QVItemInfoController::openLink(const QUrl& address) const
{
    // The addresses come from the sites: only web pages go to the browser, never files or other programs.
    if (QVWebAddress::isWebPage(address) && mUrlOpener)
        mUrlOpener(address);
}

void QVItemInfoController::didReceiveThumbnailImageForItem(const ItemPtr& item)
{
    // The user may have moved on while the thumbnail was loading; an image for an earlier item
    // must not replace the current one.
    if (!item || item != mCurrentItem)
        return;
    mItemImageView->setDisplayImage(item->getThumbnailImageForDelegate(mThumbnailReceiver));
}
