/*
 * Turns drive reports into a ready or not-ready burn strip, and a list of items into one disc.
 * Drive reports set mReadyToburning and mCDSize; burnCDForItems measures the files against them
 * and hands over to doBurn, which starts the backend and stops following the drive. From then on
 * progress reports pick the status text until completedBurn resets the strip and posts the end.
 * mBurnCollection says whether drive reports are heeded, mBurning whether progress reports are.
 * Setting a status field makes the controller follow the drive again.
 */
#include "mainwindow/QVBurnController.h"

#include "core/QVAppStatus.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "export/QVXorrisoBackend.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <mutex>
#include <optional>

namespace {

// Keys handed to Localization::string, not text to show; the spelling, as in NotAvilable, is part
// of the key.
inline const QString kStatusReadyToBurn = QStringLiteral("ReadyToBurn");
inline const QString kStatusInsertDisc = QStringLiteral("InsertDisc");
inline const QString kStatusCheckDisc = QStringLiteral("CheckDisc");
inline const QString kStatusCDRW = QStringLiteral("CDRW");
inline const QString kStatusNoData = QStringLiteral("NoData");
inline const QString kStatusNotAvailable = QStringLiteral("NotAvilable");
inline const QString kStatusSizeExceed = QStringLiteral("CDSizeExceed");
inline const QString kStatusProcessCD = QStringLiteral("ProcessCD");
inline const QString kStatusFileBurnt = QStringLiteral("FileBurnt");
inline const QString kStatusBurnFinish = QStringLiteral("BurnFinish");
inline const QString kStatusTrack = QStringLiteral("Track");
inline const QString kStatusDevice = QStringLiteral("Device");
inline const QString kStatusNoDrive = QStringLiteral("NoDrive");
inline const QString kDiscLabelKey = QStringLiteral("CDLable");
inline const QString kOkButtonTitle = QStringLiteral("OK_Button_Title");

constexpr std::uint64_t kBlockBytes = 2048;

// The size of an item's file (links followed); nothing when it has none or it does not exist.
std::optional<std::uint64_t> fileSize(const QVBurnController::ItemPtr& item)
{
    if (!item)
        return std::nullopt;
    const QString path = item->filePath();
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    return static_cast<std::uint64_t>(info.size());
}

// The file's name on the disc: two files of the same name (from different folders) would otherwise be written
// to one place on the disc and only the last would be kept, so later ones get " 2", " 3"... before the extension.
QString uniqueDiscName(const QString& path, QSet<QString>& taken)
{
    // The last extension stays at the end: a second "trip.tar.gz" becomes "trip.tar 2.gz".
    // Invented names are recorded too, so a file really called "a 2.jpg" that comes after an
    // invented "a 2.jpg" is written as "a 2 2.jpg".
    const QFileInfo file(path);
    const QString base = file.completeBaseName();
    const QString extension = file.suffix().isEmpty() ? QString() : u'.' + file.suffix();
    QString name = file.fileName();
    for (int n = 2; taken.contains(name); ++n)
        name = base + u' ' + QString::number(n) + extension;
    taken.insert(name);
    return name;
}

} // namespace

// The first call creates the controller and its backend, and as QObjects both belong to the thread
// that makes it, so that call must come from the main thread.
QVBurnController* QVBurnController::sharedBurnController()
{
    static std::once_flag once;
    static QVBurnController* shared = nullptr;
    std::call_once(once, [] {
        // Never freed: the controller lives as long as the program, like the drives it watches.
        shared = new QVBurnController(std::make_unique<QVXorrisoBackend>());
    });
    return shared;
}

QVBurnController::QVBurnController(std::unique_ptr<QVBurnBackend> backend, QObject* parent)
    : QObject(parent)
    , mBackend(std::move(backend))
{
    connect(mBackend.get(), &QVBurnBackend::deviceAppeared, this,
        [this](const QVBurnDevice& device) { devieCouldBeTarget(device); });
    connect(mBackend.get(), &QVBurnBackend::deviceStatusChanged, this,
        [this](const QVBurnDevice& device, const QVBurnMediaStatus& status) {
            // Answers for another drive, or that arrive while the strip does not follow the drive,
            // are dropped here; the connection itself stays in place.
            if (mBurnCollection && device == mDeviceBurn)
                deviceStateChanged(device, status);
        });
    connect(mBackend.get(), &QVBurnBackend::burnProgress, this,
        [this](const QVBurnProgress& progress) { burnNotification(progress); });
    NotificationCenter::defaultCenter().addObserver(
        QString(kQVItemsAreDeletedFromBurnCollectionNotification), {},
        [this](const QVNotification& notification) {
            // The registry may post from a worker; the strip's controls live on the main thread.
            if (MainThread::isMainThread()) {
                emptyBurnCollection(notification);
                return;
            }
            // The posted call may run after the controller is gone; the guard then turns it into
            // nothing.
            QPointer<QVBurnController> guard(this);
            MainThread::post([guard, notification] {
                if (guard)
                    guard->emptyBurnCollection(notification);
            });
        },
        this);
    // Comes after the connections, so that a drive announced during the start is not missed.
    mBackend->startWatchingDevices();
}

QVBurnController::~QVBurnController() = default;

// ---- the burn strip ----

void QVBurnController::setToBurnitem(int count)
{
    mBurnItems = count;
}

void QVBurnController::setCancelButton(QAbstractButton* button)
{
    mCancelButton = button;
}

void QVBurnController::setBurnButton(QAbstractButton* button)
{
    mBurnBttn = button;
    validateCancelButton();
}

void QVBurnController::setStatusField(QLabel* field)
{
    mStatusField = field;
    // Follow the drive again (a burn stops following it), and ask what it holds now.
    if (!mBurnCollection && !mBurning) {
        // Must be set before the probe: without xorriso the backend answers from inside
        // probeDevice, and the handler drops answers while this flag is off.
        mBurnCollection = true;
        if (mDeviceBurn.isValid())
            mBackend->probeDevice(mDeviceBurn);
    }
    if (!mBurning && !mDeviceBurn.isValid()) {
        // Burn stays off: the strip says why rather than nothing.
        mReadyToburning = false;
        mBurnStatus = Localization::string(kStatusNoDrive);
        validateCancelButton();
    }
    // The size message is never stored in mBurnStatus, so a new field has to get it from
    // mSizExceed.
    if (!mBurning && !mBurnStatus.isEmpty())
        showText(mSizExceed ? Localization::string(kStatusSizeExceed) : mBurnStatus);
    mMenuItem = true;
}

void QVBurnController::checkForNoItemAndnotAvailable(const QList<ItemPtr>& items)
{
    if (items.isEmpty()) {
        disableBurnCollection();
        return;
    }
    // One existing file is enough to clear mZeroByte. While it is set, deviceStateChanged shows
    // the not-available text in place of the drive's own state.
    const bool anyAvailable = std::any_of(items.begin(), items.end(),
        [](const ItemPtr& item) { return item && !item->filePath().isEmpty() && QFileInfo::exists(item->filePath()); });
    if (!anyAvailable)
        setNotAvailable();
    else
        mZeroByte = false;
}

void QVBurnController::burnCDForItems(const QList<ItemPtr>& items)
{
    // Total, list and offset start afresh together, since percentToByte later walks this list
    // against this total. Items without a readable file size are left out of both.
    mTotalBurnt = 0;
    mBurnSize = 0;
    mFileInfoArray.clear();
    for (const ItemPtr& item : items) {
        const std::optional<std::uint64_t> size = fileSize(item);
        if (!size)
            continue;
        mFileInfoArray.append(QVFileInfo(item->filePath(), *size));
        mBurnSize += *size;
    }
    // A zero total also covers a list that holds nothing but empty files.
    if (mBurnSize == 0 || mFileInfoArray.isEmpty()) {
        // Set here as well, because setNotAvailable returns before setting it when a control is
        // missing.
        mZeroByte = true;
        setNotAvailable();
        return;
    }
    if (!mReadyToburning)
        return;
    if (mBurnSize > mCDSize) {
        setBurnButtonEnabled(false);
        mSizExceed = true;
        // Shown without being stored: mBurnStatus keeps the disc's message, which
        // emptyBurnCollection puts back once enough has been removed.
        showText(Localization::string(kStatusSizeExceed));
        mReadyToburning = false;
        mZeroByte = false;
        return;
    }
    doBurn();
    // The attempt uses up the readiness; the next report of a blank rewritable disc sets it again.
    mReadyToburning = false;
    mZeroByte = false;
}

QString QVBurnController::getBurningStatus() const
{
    return Localization::string(mBurning ? QStringLiteral("StopBurn") : QStringLiteral("CancelBurn"));
}

// The empty list makes percentToByte ignore writing reports still to come. mBurning stays set
// until the backend's closing report reaches burnNotification, which then ends the burn the usual
// way.
void QVBurnController::cancelBurn()
{
    mFileInfoArray.clear();
    // The strip asks "stop the burn?" before it calls this, and deletes the burn collection afterwards: a burn
    // left running would write a disc the user chose not to have.
    if (mBurning)
        mBackend->cancelBurn();
}

void QVBurnController::ejectCD()
{
    // The backend chooses between loading and ejecting, and does nothing while it burns.
    if (mDeviceBurn.isValid())
        mBackend->ejectOrCloseTray(mDeviceBurn);
}

void QVBurnController::putSheetForBurnCollectionCancel()
{
    AlertPresenter::shared().showAlert(
        Alert::fromKeys(QStringLiteral("BurnProcess"), QStringLiteral("BurnCollectionDelete"), { kOkButtonTitle }),
        QApplication::activeWindow(), [](int) {});
}

bool QVBurnController::validateMenuItem() const
{
    return !mBurning && !mMenuItem;
}

void QVBurnController::disableBurnCollection()
{
    if (!mStatusField || !mBurnBttn)
        return;
    setBurnButtonEnabled(false);
    showText(Localization::string(kStatusNoData));
}

// Has no effect at all, mZeroByte included, until both the status field and the burn button are
// set.
void QVBurnController::setNotAvailable()
{
    if (!mStatusField || !mBurnBttn)
        return;
    mZeroByte = true;
    showText(Localization::string(kStatusNotAvailable));
}

// Applies mReadyToburning to the burn button; the cancel button is not touched.
void QVBurnController::validateCancelButton()
{
    setBurnButtonEnabled(mReadyToburning);
}

// Reads mBurning, so callers must change that flag first: the button goes off when a burn starts
// and on when it ends.
void QVBurnController::burningCarried()
{
    setBurnButtonEnabled(!mBurning);
}

void QVBurnController::removeDRDeviceStatusChangedNotification()
{
    mBurnCollection = false;
}

// ---- the drive ----

void QVBurnController::devieCouldBeTarget(const QVBurnDevice& device)
{
    // The target cannot change during a burn, and external drives are passed over. Otherwise the
    // latest drive to appear wins; it is remembered even while the strip does not follow, for
    // setStatusField to probe later.
    if (mBurning || device.external)
        return;
    mDeviceBurn = device;
    if (mBurnCollection)
        mBackend->probeDevice(mDeviceBurn);
}

// A reported problem outranks the medium's state. With no items to burn the strip shows the
// no-data text, but mBurnStatus still keeps what the drive said.
void QVBurnController::deviceStateChanged(const QVBurnDevice&, const QVBurnMediaStatus& status)
{
    QString key;
    bool followReady = false;
    if (!status.problem.isEmpty()) {
        // The drive cannot be used at all: the burner's own words say why Burn is off.
        mReadyToburning = false;
        mBurnStatus = status.problem;
        if (mBurnItems == 0) {
            disableBurnCollection();
            return;
        }
        showText(mBurnStatus);
        validateCancelButton();
        return;
    }
    switch (status.state) {
    case QVBurnMediaStatus::kInTransition:
        mReadyToburning = false;
        mBurnStatus = Localization::string(kStatusCheckDisc);
        showText(mBurnStatus);
        return;
    case QVBurnMediaStatus::kNoMedia:
        mReadyToburning = false;
        key = kStatusInsertDisc;
        followReady = true;
        break;
    case QVBurnMediaStatus::kMediaPresent:
        // Tested before blankness, so a blank write-once disc is refused too.
        if (!status.rewritable) {
            mReadyToburning = false;
            key = kStatusCDRW;
        } else if (status.blank) {
            mReadyToburning = true;
            // Free space comes in blocks and file sizes in bytes: 1000 free blocks make 2,048,000
            // bytes.
            mCDSize = status.freeBlocks * kBlockBytes;
            key = kStatusReadyToBurn;
            followReady = true;
        } else {
            key = kStatusInsertDisc;
        }
        break;
    }
    mBurnStatus = Localization::string(key);
    if (mBurnItems == 0) {
        disableBurnCollection();
        return;
    }
    showText(mZeroByte ? Localization::string(kStatusNotAvailable) : mBurnStatus);
    if (followReady)
        validateCancelButton();
}

// ---- burning ----

void QVBurnController::doBurn()
{
    if (!mDeviceBurn.isValid()) {
        showStatus(kStatusDevice);
        return;
    }
    QList<QVBurnFile> files;
    const QString label = Localization::string(kDiscLabelKey);
    QSet<QString> taken;
    // getFileName() serves as the full source path, and only its last part is used on the disc:
    // with the label "Disc", "/home/a/x.jpg" goes to "/Disc/x.jpg". The order matches
    // mFileInfoArray, on which percentToByte bases the name it shows.
    for (const QVFileInfo& info : std::as_const(mFileInfoArray))
        files.append({ info.getFileName(), u'/' + label + u'/' + uniqueDiscName(info.getFileName(), taken) });
    if (files.isEmpty()) {
        showStatus(kStatusTrack);
        return;
    }
    // A refusal leaves the application status and mBurning untouched, so there is nothing to undo.
    if (!mBackend->burn(mDeviceBurn, label, files)) {
        showStatus(kStatusDevice);
        return;
    }
    NotificationCenter::defaultCenter().post(kBurningDidStart);
    removeDRDeviceStatusChangedNotification();
    QVAppStatus::appStatus().setAppStatus(QVAppStatus::kBurning);
    // The backend delays its preparing report until control returns to the event loop, so this
    // flag is already set when burnNotification tests it.
    mBurning = true;
    burningCarried();
}

// The closing report clears mBurning through completedBurn, so anything after it is ignored.
void QVBurnController::burnNotification(const QVBurnProgress& progress)
{
    if (!mBurning)
        return;
    switch (progress.state) {
    case QVBurnProgress::kFailed:
        completedBurn(
            progress.errorText.isEmpty() ? Localization::string(QStringLiteral("BurnErr")) : progress.errorText);
        return;
    case QVBurnProgress::kDone:
        completedBurn({});
        return;
    case QVBurnProgress::kPreparing:
    case QVBurnProgress::kSessionOpen:
        showStatus(kStatusProcessCD);
        return;
    case QVBurnProgress::kWriting:
    case QVBurnProgress::kVerifying:
        percentToByte(progress.percent, progress.state);
        return;
    }
}

// Finds the file being written by turning the share into bytes and dropping the files that end
// before that point. With files of 100, 200 and 300 bytes, 0.25 gives 150: the first ends at 100
// and is removed, the second ends at 300 and is named. Removed files do not come back, so a later,
// lower share cannot name them again.
void QVBurnController::percentToByte(double percent, QVBurnProgress::State state)
{
    if (percent < 0.0 || mFileInfoArray.isEmpty())
        return;
    // Double precision: single precision loses whole megabytes on a full DVD and names the wrong file.
    const auto written = static_cast<std::uint64_t>(static_cast<double>(mBurnSize) * percent);
    // A whole write names the last file, however few reports came before it.
    const bool whole = percent >= 1.0 && state != QVBurnProgress::kVerifying;
    QString current;
    while (!mFileInfoArray.isEmpty()) {
        const QVFileInfo& first = mFileInfoArray.first();
        const std::uint64_t end = mTotalBurnt + first.getFileSize();
        // A whole write goes by position in the list, not by bytes. Otherwise a point exactly on a
        // file's end still names that file.
        if (whole ? mFileInfoArray.size() == 1 : written <= end) {
            current = first.getFileName();
            break;
        }
        mTotalBurnt = end;
        mFileInfoArray.removeFirst();
    }
    if (current.isEmpty())
        return;
    mBurnStatus = Localization::string(kStatusFileBurnt) + QFileInfo(current).fileName();
    showText(mBurnStatus);
}

// Success and failure both end here; listeners tell them apart by kBurnErrorStatus, which is
// present only when there is an error text.
void QVBurnController::completedBurn(const QString& errorText)
{
    QVAppStatus::appStatus().resetAppStatus(QVAppStatus::kBurning);
    showStatus(kStatusBurnFinish);
    mFileInfoArray.clear();
    mBurning = false;
    burningCarried();
    if (mCancelButton)
        mCancelButton->hide();
    if (mBurnBttn) {
        mBurnBttn->setText(Localization::string(kOkButtonTitle));
        mBurnBttn->setProperty("tag", 1);
    }
    QVariantMap userInfo;
    if (!errorText.isEmpty())
        userInfo.insert(kBurnErrorStatus, errorText);
    // Posted last, when mBurning is off and the controls are reset, so that an observer calling
    // back finds no burn running.
    NotificationCenter::defaultCenter().post(kBurningDidEnd, {}, userInfo);
}

// Takes over the new item count, and after a size refusal also subtracts the deleted item's file.
// With 900 bytes for a disc of 800, deleting 150 leaves 750 and turns Burn on again. A file
// already gone from the disk has no size, so the total then stays as it was.
void QVBurnController::emptyBurnCollection(const QVNotification& notification)
{
    mBurnItems = notification.userInfo.value(QString(kBurnItems)).toInt();
    if (mBurnItems == 0) {
        disableBurnCollection();
        return;
    }
    if (!mSizExceed)
        return;
    const std::optional<std::uint64_t> size = fileSize(notification.object.value<ItemPtr>());
    // The total is unsigned: without the limit, subtracting more than is left would wrap to a huge
    // number.
    if (size)
        mBurnSize -= std::min(*size, mBurnSize);
    if (mBurnSize < mCDSize) {
        mReadyToburning = true;
        mSizExceed = false;
        setBurnButtonEnabled(true);
        showText(mBurnStatus);
    }
}

// ---- helpers ----

void QVBurnController::showStatus(const QString& key)
{
    // Stores the text as well, so that a status field set later can show it; showText alone only
    // displays.
    mBurnStatus = Localization::string(key);
    showText(mBurnStatus);
}

void QVBurnController::showText(const QString& text)
{
    if (mStatusField)
        mStatusField->setText(text);
    // Sent even when there is no field, so listeners follow the text without one.
    Q_EMIT statusTextChanged(text);
}

void QVBurnController::setBurnButtonEnabled(bool enabled)
{
    if (mBurnBttn)
        mBurnBttn->setEnabled(enabled);
}
