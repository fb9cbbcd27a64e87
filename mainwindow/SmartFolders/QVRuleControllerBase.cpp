/*
 * Builds the widgets shared by the rule rows and keeps pop-up, options page and rule ID together.
 * A derived constructor adds its pages through addOptionsPage; showRule then sets the row from
 * stored data, even before the editor has filled the pop-up, and selectedRuleID reads the choice
 * back. mSelectedFilter carries the ID over the time when the pop-up is empty.
 */
#include "mainwindow/SmartFolders/QVRuleControllerBase.h"

#include "platform/Localization.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>

namespace {

constexpr int kPopupWidth = 150;
constexpr int kButtonWidth = 26;

QToolButton* makeButton(QWidget* parent, const QString& text, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFixedWidth(kButtonWidth);
    return button;
}

} // namespace

QVRuleControllerBase::QVRuleControllerBase()
    : mView(new QWidget)
    , mRulesPopup(new QComboBox(mView))
    , mAddButton(makeButton(mView, QStringLiteral("+"), Localization::string(QStringLiteral("Rule_Add"))))
    , mDeleteButton(makeButton(mView, QStringLiteral("\u2212"), Localization::string(QStringLiteral("Rule_Remove"))))
    , mTabView(new QStackedWidget(mView))
{
    mRulesPopup->setFixedWidth(kPopupWidth);
    auto* layout = new QHBoxLayout(mView);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->setSpacing(6);
    layout->addWidget(mRulesPopup);
    layout->addWidget(mTabView, 1);
    layout->addWidget(mDeleteButton);
    layout->addWidget(mAddButton);
    mView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QVRuleControllerBase::~QVRuleControllerBase()
{
    // The QPointer is null here if the parent widget has already deleted the view.
    if (!mView)
        return;
    // A shown row may be going away from inside its own "-" button's click: its view goes at the next pass.
    if (mView->parent())
        mView->deleteLater();
    else
        delete mView.data();
}

QAbstractButton* QVRuleControllerBase::addButton() const
{
    return mAddButton;
}

QAbstractButton* QVRuleControllerBase::removeButton() const
{
    return mDeleteButton;
}

QHBoxLayout* QVRuleControllerBase::addOptionsPage()
{
    auto* page = new QWidget(mTabView);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The first page added becomes the current one, so a new row starts on page 0.
    mTabView->addWidget(page);
    return layout;
}

void QVRuleControllerBase::showRule(int ruleID)
{
    // Before the row is set up its pop-up is empty: the entry is found once the editor fills it.
    const int index = mRulesPopup->findData(ruleID);
    // With an editor connected, a changed index runs its selectRule, which has to find the old ID
    // in mSelectedFilter; so the new one is stored last.
    if (index >= 0)
        mRulesPopup->setCurrentIndex(index);
    // An ID without a page, such as -1, leaves the visible page as it is.
    if (ruleID >= 0 && ruleID < mTabView->count())
        mTabView->setCurrentIndex(ruleID);
    mSelectedFilter = ruleID;
}

int QVRuleControllerBase::selectedRuleID() const
{
    // An empty pop-up gives an invalid QVariant, and then the stored ID counts.
    const QVariant tag = mRulesPopup->currentData();
    return tag.isValid() ? tag.toInt() : mSelectedFilter;
}
