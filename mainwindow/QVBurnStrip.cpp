/*
 * Links the content pane to the disc burner for the burn strip. burnCD has the registry make a
 * burn collection of the selected downloaded items; changeUIForBurn then hands the strip's buttons
 * and status label to the burner, and burnDisc passes it the pane's items. Control comes back
 * through two notifications: the start disables the cancel button and marks the pane as burning,
 * the end undoes this and reports in a sheet whose OK takes the pane out of burn mode. The burner
 * pointer may be null, so it is tested before use.
 */
#include "mainwindow/QVBurnStrip.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAppStatus.h"
#include "core/QVMediaItem.h"
#include "export/QVBurnNotifications.h"
#include "mainwindow/QVBurnService.h"
#include "mainwindow/QVContentItemCommands.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVOutlineViewController.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "views/Controls/QVButton.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/List/QVListViewClass.h"
#include "views/QVViewType.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

const QString kBurnCollectionName = QStringLiteral("Burn Collection");
constexpr int kYesButton = 0;
constexpr int kNoButton = 1;
constexpr int kEndSheetButton = 0;

} // namespace

// The pane is also the QObject parent and so deletes the strip; the reference in mPane relies on
// the strip not outliving it.
QVBurnStrip::QVBurnStrip(QVContentPaneController& pane)
    : QObject(&pane)
    , mPane(pane)
{
    mBurnButton = new QVButton(Localization::string(QStringLiteral("Burn")));
    mBurnButton->setObjectName(QStringLiteral("BurnButton"));
    mBurnCancelButton = new QVButton(Localization::string(QStringLiteral("Cancel")));
    mBurnCancelButton->setObjectName(QStringLiteral("BurnCancelButton"));
    mBurnIndicatorView = new QProgressBar;
    mBurnIndicatorView->setObjectName(QStringLiteral("BurnIndicator"));
    mBurnIndicatorView->setRange(0, 0); // runs without a measure while the burner works
    mBurnIndicatorView->setMaximumWidth(80);
    mBurnIndicatorView->setTextVisible(false);
    // Comes after all three widgets are made, because showControls touches each of them.
    showControls(false);
    connect(mBurnButton, &QPushButton::clicked, this, [this] { burnDisc(); });
    connect(mBurnCancelButton, &QPushButton::clicked, this, [this] { removeBurnUI(); });
    // Binds one member function to one notification name and keeps the token, which the destructor
    // needs to take the observer off again.
    const auto observe = [this](const QString& name, void (QVBurnStrip::*handler)(const QVNotification&)) {
        mObservers.push_back(NotificationCenter::defaultCenter().addObserver(
            name, {}, [this, handler](const QVNotification& notification) { (this->*handler)(notification); }, this));
    };
    observe(kBurningDidStart, &QVBurnStrip::burningStarted);
    observe(kBurningDidEnd, &QVBurnStrip::burningFinish);
}

QVBurnStrip::~QVBurnStrip()
{
    for (const std::uint64_t token : mObservers)
        NotificationCenter::defaultCenter().removeObserver(token);
}

bool QVBurnStrip::isBurning() const
{
    // Asks the burner itself, while isBurnInProgress reads the pane's flag, which the start and
    // end notifications set and clear.
    return mBurnService != nullptr && mBurnService->getBurning();
}

bool QVBurnStrip::isBurnInProgress() const
{
    return mPane.isBurnInProgress();
}

void QVBurnStrip::showControls(bool shown)
{
    mBurnButton->setVisible(shown);
    mBurnCancelButton->setVisible(shown);
    // Needs both conditions, so a redraw during a burn keeps the bar and a redraw before one does
    // not bring it up.
    mBurnIndicatorView->setVisible(shown && isBurning());
}

// ---- the burn collection ----

bool QVBurnStrip::validateBurnCD() const
{
    const std::shared_ptr<QVAggregateController> registry = mPane.registry();
    const QWidget* window = mPane.getMainWindow();
    const int type = mPane.aggregateTypeShown();
    // A burn collection that already exists refuses a second one.
    if (mBurnService == nullptr || !registry || registry->isBurnAggregatePresent() || window == nullptr
        || !window->isActiveWindow())
        return false;
    if (type != QVAggregate::kDefaultAggregate && type != QVAggregate::kUserAggregate)
        return false;
    if (QVAppStatus::appStatus().appMode() == QVAppStatus::kModeMainWindow)
        return false;
    // A selected downloaded item whose file is there, in the view that has the selection.
    for (const int index : mPane.getDownloadedSelectedItemIndices()) {
        // One file on disk is enough: with three items selected and two files gone, the command is
        // still enabled. burnCD filters by state alone, so all three can enter the collection, and
        // the burner's check sorts out missing files.
        const auto item = mPane.itemAtIndex(index);
        if (item && QFileInfo(item->filePath()).isFile())
            return true;
    }
    return false;
}

bool QVBurnStrip::validateEjectDisc() const
{
    return mBurnService != nullptr && mBurnService->hasDrive() && !isBurnInProgress();
}

void QVBurnStrip::burnCD()
{
    // Besides repeating the menu's check, this makes sure that the registry used further down is
    // not null.
    if (!validateBurnCD())
        return;
    const int category
        = mPane.getAggregate() ? mPane.getAggregate()->aggregateCategoryType() : mPane.aggregateCategoryType();
    const QList<int> rows = mPane.listView()->selectedRows();
    QList<std::shared_ptr<QVMediaItem>> items;
    // Selected rows count only in the two list views; with no row selected, the grid's selection
    // is used even there.
    const bool listSelection
        = (mPane.viewType() == QVViewType::kListView || mPane.viewType() == QVViewType::kListAndCoverFlowView)
        && !rows.isEmpty();
    if (listSelection) {
        for (const int index : rows) {
            const auto item = mPane.itemAtIndex(index);
            if (item && (item->state() == QVMediaItem::kDownloaded || item->state() == QVMediaItem::kViewed))
                items.append(item);
        }
    } else {
        // The grid path takes one kind only, photos for a photo category and videos for any other,
        // whereas the rows above are taken whatever their kind.
        items = mPane.itemCommands().getArrayFromSelectedIndexes(mPane.views().gridSelection(),
            category == QVAggregate::kPhotoCategory ? QVMediaItem::kPhotoItem : QVMediaItem::kVideoItem);
    }
    if (items.isEmpty())
        return;
    QVariantList itemList;
    for (const auto& item : std::as_const(items))
        itemList.append(QVariant::fromValue(item));
    auto request = std::make_shared<QVariantMap>();
    request->insert(kAggrItemList, itemList);
    request->insert(kAggrType, QVAggregate::kBurnAggregate);
    request->insert(kAggrName, kBurnCollectionName);
    request->insert(kAggrCategory, QVAggregate::kMixedCategory);
    request->insert(kAggrDelegate, QVAggregateController::requestDelegate(&mPane));
    // The flag is up only while the registry handles the request, so the pane can tell during that
    // call that the collection comes from here.
    mPane.setMakingBurnCollection(true);
    const std::shared_ptr<QVAggregate> made = mPane.registry()->requestForAggregateOfType(request);
    mPane.setMakingBurnCollection(false);
    // Null means that no collection was made; one the pane already shows needs no second
    // announcement.
    if (made && made != mPane.getAggregate())
        mPane.aggregateDidCreate(made);
}

void QVBurnStrip::changeUIForBurn()
{
    mPane.setForBurn(true);
    mBurnButton->setText(Localization::string(QStringLiteral("Burn")));
    // A finished burn leaves the button with the OK title and tag 1, so title and tag are both put
    // back for the next burn.
    mBurnButton->setProperty("tag", 0);
    showControls(true);
    // Only a starting value from the item count; once setBurnButton has run, the burner enables
    // the button according to the disc.
    mBurnButton->setEnabled(mBurnService != nullptr && !isBurning() && mPane.itemCount() > 0);
    mBurnCancelButton->setEnabled(!isBurnInProgress());
    if (mBurnService == nullptr) {
        // No burner will write to the label, so text from an earlier collection must not stay.
        mPane.strip().burnStatusField()->clear();
        return;
    }
    mBurnService->setToBurnitem(mPane.itemCount());
    mBurnService->setCancelButton(mBurnCancelButton);
    mBurnService->setBurnButton(mBurnButton);
    mBurnService->setStatusField(mPane.strip().burnStatusField());
    // Comes last because its verdict is written to the status field bound just above.
    mBurnService->checkForNoItemAndnotAvailable(mPane.itemArray());
}

// ---- burning ----

void QVBurnStrip::burnDisc()
{
    if (mBurnService != nullptr && !isBurning())
        mBurnService->burnCDForItems(mPane.itemArray());
}

void QVBurnStrip::ejectDisc()
{
    if (validateEjectDisc())
        mBurnService->ejectCD();
}

void QVBurnStrip::burningStarted(const QVNotification&)
{
    // A burn can start while the pane is not in burn mode, and the bar must then stay hidden.
    mBurnIndicatorView->setVisible(mPane.isForBurn());
    mBurnCancelButton->setEnabled(false);
    mPane.setBurnInProgress(true);
}

void QVBurnStrip::burningFinish(const QVNotification& notification)
{
    // The sheet below is attached to the main window, so full screen is left first.
    mPane.leaveFullScreen();
    mBurnIndicatorView->hide();
    mBurnCancelButton->setEnabled(true);
    mPane.setBurnInProgress(false);
    // Any user info means failure, even without a reason: an empty map gives "Burn Completed",
    // while a map lacking kBurnErrorStatus gives the failure text with the general media/hardware
    // sentence filled in.
    const bool failed = !notification.userInfo.isEmpty();
    const QString reason = notification.userInfo.value(kBurnErrorStatus).toString();
    Alert alert;
    alert.key = failed ? QStringLiteral("BurnErr") : QStringLiteral("Burn Completed");
    alert.title = failed ? Localization::string(QStringLiteral("BurnErr")) : QStringLiteral("Burn Completed");
    // The burner's own reason, so that a person can act on it; the collection stays for another try.
    if (!failed)
        alert.message = QStringLiteral("Please eject the disc if it is not done automatically");
    else if (reason == kBurnCancelledError)
        alert.message = Localization::string(QStringLiteral("Burn_Stopped_Msg"));
    else
        alert.message = Localization::string(QStringLiteral("Burn_Failed_Msg"))
                            .arg(reason.isEmpty() ? QStringLiteral("Encountered an error in media/hardware.") : reason);
    alert.buttons = QStringList { QStringLiteral("OK") };
    AlertPresenter::shared().showAlert(
        alert, mPane.getMainWindow(), [this](int button) { sheetDidEndForBurn(button); });
}

void QVBurnStrip::sheetDidEndForBurn(int button)
{
    if (button != kEndSheetButton)
        return;
    mPane.setForBurn(false);
    mPane.setBurnInProgress(false);
    // Another collection may be on show by the time OK is pressed; its view needs no redraw for
    // the burn.
    if (mPane.aggregateTypeShown() == QVAggregate::kBurnAggregate)
        mPane.modifyViewDrawingFromToolbarhandlr(false);
}

// ---- cancelling ----

void QVBurnStrip::removeBurnUI()
{
    Alert alert;
    alert.key = QStringLiteral("Cancel_Burn_Title");
    alert.title = Localization::string(QStringLiteral("Cancel_Burn_Title"));
    alert.message = mBurnService != nullptr ? mBurnService->getBurningStatus() : QString();
    alert.buttons = QStringList { Localization::string(QStringLiteral("Yes_Button_Title")),
        Localization::string(QStringLiteral("No_Button_Title")) };
    // Return stops the burn the person asked to stop; Escape lets it go on.
    alert.cancelButton = kNoButton;
    // Read before the sheet opens and captured by value, so the removal names the collection the
    // question was about even if the pane shows another by then.
    const QString key = mPane.getAggregate() ? mPane.getAggregate()->aggregateKey() : QString();
    AlertPresenter::shared().showAlert(alert, mPane.getMainWindow(), [this, key](int button) {
        if (button != kYesButton)
            return;
        mPane.setForBurn(false);
        mPane.setBurnInProgress(false);
        mBurnIndicatorView->hide();
        // The burner drops its files before the notification below asks for the collection to be
        // removed.
        if (mBurnService != nullptr)
            mBurnService->cancelBurn();
        NotificationCenter::defaultCenter().post(
            kRemoveBurnAggregateNotification, QVariant::fromValue<QObject*>(&mPane), { { kAggrKey, key } });
    });
}
