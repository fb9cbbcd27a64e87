#pragma once

#include <QList>
#include <QString>

#include <memory>

class QAbstractButton;
class QLabel;
class QVMediaItem;

// What the main window asks of the disc burner: whether a burn runs, the burn strip's controls to drive, the
// items to burn, and cancelling and ejecting. The burner posts "QVBurningDidStartNotification" and
// "QVBurningDidEndNotification" itself. Main thread only.
class QVBurnService {
public:
    using Items = QList<std::shared_ptr<QVMediaItem>>;

    virtual ~QVBurnService() = default;

    virtual bool getBurning() const = 0;
    // The burner's own sheet saying that the burn collection cannot go while a burn runs.
    virtual void putSheetForBurnCollectionCancel() = 0;
    virtual void setToBurnitem(int count) = 0;
    virtual void setCancelButton(QAbstractButton* button) = 0;
    virtual void setBurnButton(QAbstractButton* button) = 0;
    virtual void setStatusField(QLabel* field) = 0;
    // Checks the items to burn and sets the strip's status text.
    virtual void checkForNoItemAndnotAvailable(const Items& items) = 0;
    virtual void burnCDForItems(const Items& items) = 0;
    virtual void ejectCD() = 0;
    // A drive to eject is there (a burner that does not tell is taken to have one).
    virtual bool hasDrive() const { return true; }
    virtual QString getBurningStatus() const = 0;
    virtual void cancelBurn() = 0;
};
