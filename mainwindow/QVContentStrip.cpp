/*
 * Chooses which row of controls the strip under the items shows and lays those controls out. One
 * set of widgets is made once and shared by the rows, so changing rows only hides, shows, relabels
 * and enables them. A caller turns the collection's state into a row with rowFor, then hands that
 * row and the button states to apply. The burn controls and the account pop-up are made elsewhere
 * and join the layout later, so the code works without them until then.
 */
#include "mainwindow/QVContentStrip.h"

#include "mainwindow/QVBurnStrip.h"
#include "platform/Localization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <utility>

// The order of the tests is the priority, and the first fact that holds wins. With noResults and
// smartFolderWaiting both true the answer is kSearchStrip, not kDownloadNowStrip.
QVContentStrip::StripRow QVContentStrip::rowFor(const Facts& facts)
{
    if (facts.burnCollection)
        return kBurnStrip;
    if (facts.siteSearch || facts.noResults)
        return kSearchStrip;
    if (facts.accountSite)
        return kAccountStrip;
    if (facts.smartFolderDownloading)
        return kCancelStrip;
    if (facts.smartFolderWaiting)
        return kDownloadNowStrip;
    return kNoStrip;
}

// The buttons and the label are children of mStrip, so they are destroyed with it, and the plain
// pointers to them are valid only as long as it lives.
QVContentStrip::QVContentStrip(QWidget* parent)
    : mStrip(new QWidget(parent))
{
    mStrip->setObjectName(QStringLiteral("Strip"));
    auto* layout = new QHBoxLayout(mStrip);
    layout->setContentsMargins(8, 4, 8, 4);
    mPreviousButton = new QPushButton(QStringLiteral("\u25c0"), mStrip);
    mPreviousButton->setObjectName(QStringLiteral("PreviousPageButton"));
    mNextButton = new QPushButton(QStringLiteral("\u25b6"), mStrip);
    mNextButton->setObjectName(QStringLiteral("NextPageButton"));
    // The page buttons show only an arrow: their tooltips say which page, and a screen reader reads the same.
    for (const auto& [button, key] :
        { std::pair { mPreviousButton, "Previous_Page_Name" }, std::pair { mNextButton, "Next_Page_Name" } }) {
        button->setToolTip(Localization::string(QString::fromLatin1(key)));
        button->setAccessibleName(button->toolTip());
    }
    mBurnStatusField = new QLabel(mStrip);
    mBurnStatusField->setObjectName(QStringLiteral("BurnStatusField"));
    mMainButton = new QVButton({}, mStrip);
    mMainButton->setObjectName(QStringLiteral("StripMainButton"));
    mEditButton = new QVButton(Localization::string(QStringLiteral("Edit")), mStrip);
    mEditButton->setObjectName(QStringLiteral("StripEditButton"));
    // A child not hidden explicitly would appear together with its parent; apply shows this button
    // for the Download Now row alone.
    mEditButton->hide();
    layout->addWidget(mPreviousButton);
    layout->addWidget(mNextButton);
    layout->addWidget(mBurnStatusField, 1);
    // Takes up the free width while the status field is hidden, which keeps the buttons after it
    // at the right edge.
    layout->addStretch(1);
    layout->addWidget(mEditButton);
    layout->addWidget(mMainButton);
}

// Keeps a plain pointer that apply uses later, so burnStrip must outlive its use here.
void QVContentStrip::placeBurnControls(QVBurnStrip& burnStrip)
{
    mBurnStrip = &burnStrip;
    auto* layout = qobject_cast<QHBoxLayout*>(mStrip->layout());
    layout->insertWidget(0, burnStrip.burnIndicator());
    layout->addWidget(burnStrip.burnButton());
    layout->addWidget(burnStrip.cancelButton());
}

void QVContentStrip::setAccountChooser(QWidget* chooser, StripRow shownRow)
{
    mAccountChooser = chooser;
    if (!chooser)
        return;
    auto* layout = qobject_cast<QHBoxLayout*>(mStrip->layout());
    // Inserting at the main button's index puts the pop-up directly to its left.
    layout->insertWidget(layout->indexOf(mMainButton), chooser);
    // Set here because apply may already have run for the row on show.
    chooser->setVisible(shownRow == kAccountStrip);
}

QList<QWidget*> QVContentStrip::tabControls() const
{
    QList<QWidget*> controls;
    const QLayout* layout = mStrip->layout();
    for (int index = 0; index < layout->count(); ++index) {
        QWidget* each = layout->itemAt(index)->widget();
        // The layout's stretch item has no widget, hence the null test; hidden buttons are still
        // listed.
        if (each != nullptr && each != mAccountChooser && (each->focusPolicy() & Qt::TabFocus) != 0)
            controls << each;
    }
    return controls;
}

void QVContentStrip::apply(StripRow row, const Pages& pages)
{
    if (row == kNoStrip)
        return; // the strip is not on show: its controls keep their state
    // Every row starts from these hidden controls, so a case below shows just what it needs and
    // nothing lingers from the row before.
    mPreviousButton->hide();
    mNextButton->hide();
    mEditButton->hide();
    mPreviousButton->setEnabled(false);
    if (mAccountChooser)
        mAccountChooser->setVisible(row == kAccountStrip);
    if (row != kBurnStrip) {
        if (mBurnStrip)
            mBurnStrip->showControls(false);
        mBurnStatusField->hide();
        mMainButton->show();
        // The search row leaves the main button's enabled state as it was.
        if (row != kSearchStrip)
            mMainButton->setEnabled(true);
    }
    switch (row) {
    case kBurnStrip:
        mMainButton->hide();
        mBurnStatusField->show();
        if (mBurnStrip)
            mBurnStrip->changeUIForBurn();
        break;
    case kSearchStrip:
        mMainButton->setText(Localization::string(QStringLiteral("Save Search")));
        mPreviousButton->show();
        mNextButton->show();
        mPreviousButton->setEnabled(pages.previous);
        mNextButton->setEnabled(pages.next);
        break;
    case kAccountStrip:
        mMainButton->hide();
        break;
    case kCancelStrip:
        mMainButton->setText(Localization::string(QStringLiteral("Cancel")));
        break;
    case kDownloadNowStrip:
        mMainButton->setText(Localization::string(QStringLiteral("Download Now")));
        mMainButton->setEnabled(pages.downloadNow);
        mEditButton->show();
        mEditButton->setEnabled(pages.downloadNow);
        break;
    case kNoStrip:
        break;
    }
}
